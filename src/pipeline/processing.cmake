# The processing pipeline: from a finished recording to the final text.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_replacements.cpp
)
