# The clipboard: GTK's CLIPBOARD selection used by the application, and the
# scriptable fake used by tests.
pkg_check_modules(CLIPBOARD_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

add_library(talvero_clipboard STATIC ${CMAKE_CURRENT_LIST_DIR}/linux/gtk_clipboard.cpp)
target_include_directories(talvero_clipboard PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_clipboard PUBLIC talvero_util PRIVATE talvero_glib_owners PkgConfig::CLIPBOARD_GTK3)
talvero_warnings(talvero_clipboard)

add_library(talvero_fake_clipboard STATIC ${CMAKE_CURRENT_LIST_DIR}/fake/fake_clipboard.cpp)
target_include_directories(talvero_fake_clipboard PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(talvero_fake_clipboard PUBLIC talvero_util)
talvero_warnings(talvero_fake_clipboard)
