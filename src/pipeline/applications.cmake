# Opening an installed application by name.
target_sources(talvero_pipeline PRIVATE ${CMAKE_CURRENT_LIST_DIR}/open_application.cpp)
