# Hotkey registration, matching, the tap's decisions and the worker, driven
# by event scripts on the fake key source.
talvero_add_test(hotkeys_tap_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_matching_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_manager_test.cpp
  LIBS talvero_hotkeys talvero_fake_key_tap
)
