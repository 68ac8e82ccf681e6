#pragma once
// Where the overlay goes: the monitor under the pointer, the pill's place at
// the bottom centre of it and the answer card's place above the pill. All
// positions are in logical points.

#include <optional>
#include <vector>

#include "framework/geometry.h"

namespace talvero::overlay {

inline constexpr framework::LogicalSize kStatePillSize{172, 36};
inline constexpr framework::LogicalSize kErrorPillSize{190, 36};
inline constexpr framework::LogicalSize kMessagePillSize{220, 36};
inline constexpr framework::LogicalSize kAnswerCardSize{520, 336};

// The first monitor whose rectangle (in whole points) holds the pointer, right
// and bottom edges excluded; otherwise `fallback`. The pointer comes in pixels
// and is brought to points with each monitor's own scale (on X11 every
// monitor has the same one).
std::optional<framework::Monitor> monitor_under_point(const std::vector<framework::Monitor>& monitors,
                                                      framework::PhysicalPosition pointer,
                                                      const std::optional<framework::Monitor>& fallback);

// Every pill is placed as if 172 wide, so the wider error and message pills
// stand a little right of centre; 15 points above the bottom edge.
framework::LogicalPosition overlay_pill_position(const framework::Monitor& monitor);

// The card's bottom edge lies 12 points above the top of the pill.
framework::LogicalPosition answer_card_position(const framework::Monitor& monitor);

}  // namespace talvero::overlay
