# The processing pipeline: from a finished recording to the final text.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cleanup_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary_replacements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recognition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/silence_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transcription_summary.cpp
)
target_link_libraries(talvero_pipeline PUBLIC talvero_managers talvero_overlay talvero_speech)
