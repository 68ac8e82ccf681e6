# The clipboard: GTK's CLIPBOARD selection used by the application, and the
# scriptable fake used by tests.
pkg_check_modules(CLIPBOARD_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

add_library(talvero_clipboard STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/gtk_clipboard.cpp)
target_include_directories(talvero_clipboard PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_clipboard PUBLIC talvero_util PRIVATE talvero_glib_owners PkgConfig::CLIPBOARD_GTK3)
talvero_warnings(talvero_clipboard)

# The paste scout: the selections read, and their owners and the keyboard
# focus watched, on an Xlib connection of its own (XFixes reports new owners).
pkg_check_modules(PASTE_SCOUT_X11 REQUIRED IMPORTED_TARGET x11 xfixes)

add_library(talvero_paste_scout STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/x11_paste_scout.cpp)
target_include_directories(talvero_paste_scout PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_paste_scout PUBLIC talvero_util PRIVATE talvero_xlib PkgConfig::PASTE_SCOUT_X11)
talvero_warnings(talvero_paste_scout)

add_library(talvero_fake_clipboard STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake/fake_paste_scout.cpp)
target_include_directories(talvero_fake_clipboard PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_clipboard PUBLIC talvero_util)
talvero_warnings(talvero_fake_clipboard)
