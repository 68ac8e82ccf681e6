# Text insertion: the paste with its delayed clipboard restore, plain copying
# and the insertion with fallback.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/paste_restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posted_shortcut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_insertion.cpp
)
