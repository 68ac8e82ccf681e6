# The spoken assistant: the wake-phrase routing, the general question, the
# backend questions and the rewrite of the selection.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/assistant_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assistant_routing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/general_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_rewrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_phrases.cpp
)
