# Installed applications: the XDG desktop entries launched through GIO used by
# the application, and the scriptable fake used by tests.
pkg_check_modules(APPLICATIONS_GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)

add_library(talvero_applications STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/xdg_application_catalog.cpp)
target_include_directories(talvero_applications PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_applications PUBLIC talvero_util PRIVATE talvero_glib_owners PkgConfig::APPLICATIONS_GIO)
talvero_warnings(talvero_applications)

add_library(talvero_fake_applications STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_application_catalog.cpp)
target_include_directories(talvero_fake_applications PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_applications PUBLIC talvero_util)
talvero_warnings(talvero_fake_applications)
