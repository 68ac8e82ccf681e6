# The frontmost application: the X11 implementation used by the application
# and the fake used by tests.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

add_library(talvero_frontmost_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/x11_frontmost_app.cpp
)
target_include_directories(talvero_frontmost_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_frontmost_app PRIVATE talvero_xlib talvero_key_events PkgConfig::X11)
talvero_warnings(talvero_frontmost_app)

add_library(talvero_fake_frontmost_app INTERFACE)
target_include_directories(talvero_fake_frontmost_app INTERFACE ${PROJECT_SOURCE_DIR}/src)
