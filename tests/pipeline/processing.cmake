# The processing pipeline's tests.
talvero_add_test(pipeline_processing_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dictionary_replacements_test.cpp
  LIBS talvero_pipeline
)
