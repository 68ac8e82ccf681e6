# The spoken assistant: phrase tables, the routing, the questions and the
# rewrite of the selection, on the headless application with the fake
# backend, clipboard and key sender.
talvero_add_test(pipeline_assistant_phrase_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trigger_phrases_test.cpp
  LIBS talvero_pipeline
)
talvero_add_test(pipeline_assistant_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/assistant_question_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assistant_routing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_rewrite_test.cpp
  LIBS talvero_pipeline talvero_framework_headless talvero_fake_backend talvero_fake_clipboard
       talvero_fake_key_events talvero_fake_applications talvero_fake_screen_capture
)
