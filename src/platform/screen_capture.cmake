# The screen capture: GDK's root window used by the application, and the
# scriptable fake used by tests.
pkg_check_modules(SCREEN_CAPTURE_GDK REQUIRED IMPORTED_TARGET gdk-3.0)

add_library(talvero_screen_capture STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/gdk_screen_capture.cpp)
target_include_directories(talvero_screen_capture PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_screen_capture PUBLIC talvero_util PRIVATE talvero_glib_owners PkgConfig::SCREEN_CAPTURE_GDK)
talvero_warnings(talvero_screen_capture)

add_library(talvero_fake_screen_capture STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_screen_capture.cpp)
target_include_directories(talvero_fake_screen_capture PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_screen_capture PUBLIC talvero_util)
talvero_warnings(talvero_fake_screen_capture)
