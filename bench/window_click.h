#pragma once
// A pointer click, posted through XTest, at a point of the mapped top-level
// window of a given size (the bench's only window of that size).

namespace talvero::bench {

// Clicks the first button at (x, y) inside the window of `width` × `height`;
// false when no such window is mapped or XTest is missing.
bool click_in_window(int width, int height, int x, int y);

}  // namespace talvero::bench
