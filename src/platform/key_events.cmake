# Posted key events: XTest through XCB used by the application (XCB reports
# errors per request, with no process-wide handler to swap) with the table of
# terminal emulators, and the scriptable fake used by tests.
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest)

# The grab a kept press holds, shared by the key tap and the key sender.
add_library(talvero_held_grab STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/held_grab.cpp)
target_include_directories(talvero_held_grab PUBLIC ${PROJECT_SOURCE_DIR}/src)
talvero_warnings(talvero_held_grab)

add_library(talvero_key_events STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/terminal_emulators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/xcb_key_sender.cpp
)
target_include_directories(talvero_key_events PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_key_events PUBLIC talvero_util talvero_held_grab PRIVATE PkgConfig::XCB_XTEST)
talvero_warnings(talvero_key_events)

add_library(talvero_fake_key_events STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_key_sender.cpp)
target_include_directories(talvero_fake_key_events PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_key_events PUBLIC talvero_util)
talvero_warnings(talvero_fake_key_events)
