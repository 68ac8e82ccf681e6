# Opening an application by name, against the fake application catalog.
talvero_add_test(pipeline_applications_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_application_test.cpp
  LIBS talvero_pipeline talvero_fake_applications
)
