# The hotkey value, its text format and parser, the key and modifier tables,
# the display texts and the hotkey layer's error texts.
target_sources(talvero_hotkeys PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/key_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modifiers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotkey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotkey_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotkey_parser.cpp
)
