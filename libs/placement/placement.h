// A window's position and size kept in the user profile between runs: the
// window system's 36-byte position record (flags, cy, cx, y, x,
// insert-behind, handle and two reserved words, each 32-bit) under an
// application name and a key.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/pmwin.h"

namespace zvx {

inline constexpr std::size_t placement_record_size = 36;

// The record of a position. A minimised window is recorded as it will be
// restored: the minimised flag is not kept.
std::string encode_placement(const SWP& position);
// The position of a record; none unless it is exactly one record with a
// width and height above 0.
std::optional<SWP> decode_placement(std::string_view record);

// The position moved (and where it is larger than the screen, shrunk) so
// that the whole window lies on a screen of that size.
SWP fit_on_screen(SWP position, LONG screen_cx, LONG screen_cy);

// The placement kept under application and key, fitted onto the screen;
// none when there is none or it cannot be read as a placement.
std::optional<SWP> read_placement(const std::string& application, const std::string& key);
// Keeps the frame's current position; false (and nothing written) when the
// position cannot be read or the profile cannot be written.
bool write_placement(const std::string& application, const std::string& key, HWND frame);

}  // namespace zvx
