# Screenshot questions: recognising the request, hiding the overlay for the
# capture, compressing the image, and the follow-ups about the kept screenshot.
target_sources(talvero_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screenshot_question.cpp
)
