# Hotkey registration and the key tap: the manager with its tap thread and
# worker, fed by a key source of the platform layer.
target_sources(talvero_hotkeys PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hotkey_matching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blocked_hotkeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tap_callback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registered_hotkeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotkey_manager.cpp
)
