# Screenshot questions: the pure parts, then the flows on the headless application.
pkg_check_modules(SCREENSHOT_TEST_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
talvero_add_test(pipeline_screenshot_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_encoding_test.cpp
  LIBS talvero_pipeline talvero_glib_owners PkgConfig::SCREENSHOT_TEST_PIXBUF
)
talvero_add_test(pipeline_screenshot_run_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_question_test.cpp
  LIBS talvero_pipeline talvero_framework_headless talvero_fake_backend talvero_fake_clipboard
       talvero_fake_key_events talvero_fake_screen_capture
)
