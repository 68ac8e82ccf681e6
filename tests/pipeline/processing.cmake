# The processing pipeline's tests.
talvero_add_test(pipeline_processing_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dictionary_replacements_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/silence_gate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_steps_test.cpp
  LIBS talvero_pipeline
)
# Whole runs of the pipeline, on the headless application.
talvero_add_test(pipeline_run_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/process_recording_test.cpp
  LIBS talvero_pipeline talvero_framework_headless talvero_fake_backend talvero_fake_clipboard
       talvero_fake_key_events
)
