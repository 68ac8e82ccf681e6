# The spoken assistant: the wake-phrase routing, the questions, the rewrite of
# the selection.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/assistant_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assistant_routing.cpp
)
