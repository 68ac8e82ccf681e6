# Screenshot questions: recognising the request, hiding the overlay for the
# capture, compressing the image, and the follow-ups about the kept screenshot.
pkg_check_modules(SCREENSHOT_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screen_grab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/triangle_resize.cpp
)
target_link_libraries(talvero_pipeline PRIVATE talvero_glib_owners PkgConfig::SCREENSHOT_PIXBUF)
