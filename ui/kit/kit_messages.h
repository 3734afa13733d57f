#pragma once
// Messages the kit's controls post to their parent (see platform/messages.h
// for how they travel).
#include <cstdint>

namespace kuvo::msg {

// Sliders: wParam = scroll code | position << 16, lParam = the slider
// (a QObject*), so a parent with two sliders tells them apart.
constexpr uint32_t kHScroll = 0x0114;
constexpr uint32_t kSbThumbPosition = 4;  // once, at release, when the position changed
constexpr uint32_t kSbThumbTrack = 5;     // while the thumb moves

inline uintptr_t MakeScrollParam(uint32_t code, int position) {
  return (static_cast<uintptr_t>(code) & 0xFFFF) | (static_cast<uintptr_t>(position & 0xFFFF) << 16);
}
inline uint32_t ScrollCode(uintptr_t wParam) { return static_cast<uint32_t>(wParam & 0xFFFF); }
inline int ScrollPosition(uintptr_t wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }

// Range slider: wParam = its control id, lParam = what changed.
constexpr uint32_t kRangeSliderChanged = 0x496;
constexpr intptr_t kRangeLowerChanged = 0;
constexpr intptr_t kRangeUpperChanged = 1;
constexpr intptr_t kRangeClicked = 2;

// Seek bar marks: wParam = the mark's index, lParam = what was done to it.
constexpr uint32_t kSliderMark = 0x497;
constexpr intptr_t kMarkClicked = 0;
constexpr intptr_t kMarkMenu = 1;

}  // namespace kuvo::msg
