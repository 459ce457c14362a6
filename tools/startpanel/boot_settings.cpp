/*
 * Translates between the raw bytes of the settings record and the values a window can show.
 * view_of decodes a record, and store_view puts the values back into a record that already holds
 * the other bytes, since it changes only the bits it knows. The round trip is not exact for
 * timeouts, which become whole seconds within limits.
 */
#include "startpanel/boot_settings.h"

#include <algorithm>
#include <cstring>

namespace zvx::startpanel {
namespace {

std::uint16_t word_at(const BootMgrConfigInfo& r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}
void put_word(BootMgrConfigInfo& r, std::size_t at, std::uint16_t value) {
  r[at] = static_cast<std::uint8_t>(value & 0xFF);
  r[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool marks_modified(unsigned control, unsigned notification) {
  if (control < first_setting_control || control > last_setting_control) return false;
  // These three take 0x20D and ignore a click; the other eight take 1 and ignore 0x20D.
  const bool spin_button = control == 3005 || control == 3007 || control == 3011;
  return notification == (spin_button ? 0x20Du : 1u);
}

BootMenuView view_of(const BootMgrConfigInfo& r) {
  BootMenuView v;
  v.show_details = r[show_details_offset] != 0;
  const std::uint16_t flags = word_at(r, option_flags_offset);
  v.show_all_volumes = flags & 0x1;
  v.fifty_lines = flags & 0x2;
  const std::uint8_t colour = r[menu_colour_offset];
  // For example, 0x1F gives foreground 7, bright, on background 1, not bright.
  v.foreground = colour & 7;
  v.bright_foreground = colour & 0x08;
  v.background = colour >> 4 & 7;
  v.bright_background = colour & 0x80;
  const std::uint16_t timeout = word_at(r, timeout_offset);
  v.timeout = timeout == wait_forever ? TimeoutChoice::forever
              : timeout == no_timeout ? TimeoutChoice::none
                                      : TimeoutChoice::wait;
  // The division drops the remainder: 100 ticks show as 5 seconds, and 17 ticks as 0.
  v.wait_seconds = v.timeout == TimeoutChoice::wait ? timeout / ticks_per_second : 0;
  for (int i = 0; i < 3; ++i) {
    const char* name = reinterpret_cast<const char*>(r.data() + name_offsets[i]);
    // A name of eight characters has no NUL, so the length is capped at the field's size.
    v.names[i] = std::string(name, strnlen(name, 8));
  }
  return v;
}

void store_view(const BootMenuView& v, BootMgrConfigInfo& r) {
  r[show_details_offset] = v.show_details ? 1 : 0;
  // Clears just the two known bits; the other fourteen go back as they were.
  std::uint16_t flags = static_cast<std::uint16_t>(word_at(r, option_flags_offset) & ~0x3);
  flags = static_cast<std::uint16_t>(flags | (v.show_all_volumes ? 0x1 : 0) | (v.fifty_lines ? 0x2 : 0));
  put_word(r, option_flags_offset, flags);
  const int foreground = (v.foreground & 7) | (v.bright_foreground ? 8 : 0);
  const int background = (v.background & 7) | (v.bright_background ? 8 : 0);
  r[menu_colour_offset] = static_cast<std::uint8_t>(foreground | background << 4);
  std::uint16_t timeout = no_timeout;
  if (v.timeout == TimeoutChoice::forever) {
    timeout = wait_forever;
  } else if (v.timeout == TimeoutChoice::wait) {
    // The upper limit gives 999 * 18 = 17982 ticks, which fits 16 bits and stays clear of
    // wait_forever.
    timeout = static_cast<std::uint16_t>(std::clamp(v.wait_seconds, fewest_seconds, most_seconds) * ticks_per_second);
  }
  put_word(r, timeout_offset, timeout);
}

}  // namespace zvx::startpanel
