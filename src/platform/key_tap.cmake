# The session's keys and the accessibility trust check: the interfaces, the
# X11 implementations used by the application (with Xlib's thread set-up and
# the one X error router that every Xlib connection of ours goes through),
# and the fakes used by tests.
pkg_check_modules(KEY_TAP_X11 REQUIRED IMPORTED_TARGET x11 xi xtst)

add_library(talvero_xlib STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/x_error_router.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/xlib_threads.cpp)
target_include_directories(talvero_xlib PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_xlib PUBLIC PkgConfig::KEY_TAP_X11)
talvero_warnings(talvero_xlib)

add_library(talvero_key_tap STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/evdev_key_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/raw_key_translator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/x11_key_grabs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/x11_key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/x11_accessibility_trust.cpp
)
target_include_directories(talvero_key_tap PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_key_tap PUBLIC talvero_util talvero_held_grab PRIVATE talvero_xlib PkgConfig::KEY_TAP_X11)
talvero_warnings(talvero_key_tap)

add_library(talvero_fake_key_tap STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_key_source.cpp)
target_include_directories(talvero_fake_key_tap PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_key_tap PUBLIC talvero_util)
talvero_warnings(talvero_fake_key_tap)
