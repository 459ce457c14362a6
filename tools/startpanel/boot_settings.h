// The Boot Manager's settings record (the second sector of its partition)
// and the values its window shows, apart from the window. Only the fields
// below are read or written; every other byte of the record is kept.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zvx::startpanel {

inline constexpr std::size_t record_size = 512;
using BootMgrConfigInfo = std::array<std::uint8_t, record_size>;

// Field offsets in the record (little-endian).
inline constexpr std::size_t timeout_offset = 6;       // 16-bit, ticks of 1/18 s
inline constexpr std::size_t show_details_offset = 9;  // 0 off, else on
inline constexpr std::size_t menu_colour_offset = 11;  // fg 0-2, bright 3, bg 4-6, bright 7
inline constexpr std::size_t option_flags_offset = 12; // 16-bit: 0x1 all volumes, 0x2 50 lines
inline constexpr std::size_t name_offsets[3] = {20, 32, 44};  // 8 bytes each, NUL-padded

inline constexpr std::uint16_t no_timeout = 0;
inline constexpr std::uint16_t wait_forever = 0xFFFF;
inline constexpr std::uint16_t ticks_per_second = 18;
inline constexpr int fewest_seconds = 1, most_seconds = 999;  // the spin button's limits

enum class TimeoutChoice { none, forever, wait };

// One value per control of the window.
struct BootMenuView {
  bool show_details = false;
  bool show_all_volumes = false;
  bool fifty_lines = false;
  int foreground = 0, background = 0;  // colour indexes 0-7
  bool bright_foreground = false, bright_background = false;
  TimeoutChoice timeout = TimeoutChoice::none;
  int wait_seconds = 0;  // shown by the spin button; 0 with the other choices
  std::string names[3];  // the unattended names, shown only
};

// The controls of the window that edit a setting (3001 to 3011), and the
// notification that tells a change: a spin button's value-changed (0x20D)
// for 3005, 3007 and 3011, a click (1) for the check boxes and radio
// buttons. The names and the "Unattended" and "Default" controls edit
// nothing.
inline constexpr unsigned first_setting_control = 3001, last_setting_control = 3011;
bool marks_modified(unsigned control, unsigned notification);

BootMenuView view_of(const BootMgrConfigInfo& record);
// Stores the view's values into the record (the names are not stored).
// "Wait for" keeps the seconds within the spin button's limits, so it never
// stores 0 (which would mean no timeout).
void store_view(const BootMenuView& view, BootMgrConfigInfo& record);

}  // namespace zvx::startpanel
