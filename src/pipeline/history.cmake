# The history: entries, their cloud backup and the restore.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/history_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_bounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_merge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_restore.cpp
)
