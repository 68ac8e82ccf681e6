# The hotkey text format, the parser, the key tables and the display texts.
talvero_add_test(hotkeys_format_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_display_test.cpp
  LIBS talvero_hotkeys
)
