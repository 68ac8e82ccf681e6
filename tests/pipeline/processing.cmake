# The processing pipeline's tests.
talvero_add_test(pipeline_processing_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dictionary_replacements_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/silence_gate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_steps_test.cpp
  LIBS talvero_pipeline
)
