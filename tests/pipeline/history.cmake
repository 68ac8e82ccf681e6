# The history: entries, backup, restore and the history commands, on the
# headless application against the fake backend.
talvero_add_test(history_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/history_items_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/history_backup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/history_commands_test.cpp
  LIBS talvero_app talvero_framework_headless talvero_fake_keychain talvero_fake_backend
)
