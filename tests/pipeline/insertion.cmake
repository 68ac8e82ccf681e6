# Text insertion on the headless application with the fake clipboard and key sender.
talvero_add_test(pipeline_insertion_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_insertion_test.cpp
  LIBS talvero_pipeline talvero_framework_headless talvero_fake_clipboard talvero_fake_key_events
)
