/*
 * Checks the decoding and encoding of the record without a window or a disc. Records are filled
 * with a pattern, a few fields are set, and the view is read and stored back, which shows both the
 * values and which bytes survive. The last test covers the rule for which notifications count as a
 * change.
 */
#include "startpanel/boot_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvx::startpanel {
namespace {

// No two neighbouring bytes are equal, so a store that strays into a foreign byte is likely to
// show.
BootMgrConfigInfo patterned() {
  BootMgrConfigInfo r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return r;
}

void set_timeout(BootMgrConfigInfo& r, std::uint16_t ticks) {
  r[timeout_offset] = ticks & 0xFF;
  r[timeout_offset + 1] = ticks >> 8;
}

// Each row is read and stored back without an edit. 100 ticks become 5 seconds and return as 90;
// 0xFFFE is 65534 ticks, shown as 3640 seconds and cut to 999 when stored.
TEST(BootSettings, Timeouts) {
  struct Case {
    std::uint16_t stored;
    TimeoutChoice choice;
    int seconds;
    std::uint16_t stored_back;
  } cases[] = {
      {0xFFFF, TimeoutChoice::forever, 0, 0xFFFF},
      {0, TimeoutChoice::none, 0, 0},
      {180, TimeoutChoice::wait, 10, 180},
      {100, TimeoutChoice::wait, 5, 90},
      {17, TimeoutChoice::wait, 0, 18},  // shown as 0 seconds, stored as the spin button's lowest
      {0xFFFE, TimeoutChoice::wait, 3640, 999 * 18},
  };
  for (const auto& c : cases) {
    BootMgrConfigInfo r = patterned();
    set_timeout(r, c.stored);
    const BootMenuView v = view_of(r);
    EXPECT_EQ(v.timeout, c.choice) << c.stored;
    EXPECT_EQ(v.wait_seconds, c.seconds) << c.stored;
    store_view(v, r);
    EXPECT_EQ(r[timeout_offset] | r[timeout_offset + 1] << 8, c.stored_back) << c.stored;
  }
}

TEST(BootSettings, ColoursFlagsAndForeignBytes) {
  BootMgrConfigInfo r = patterned();
  r[menu_colour_offset] = 0x1F;
  // Bit 0 is set and bit 1 clear, while the upper four bits and the next byte must come through
  // the store unchanged.
  r[option_flags_offset] = 0xF1;
  r[option_flags_offset + 1] = 0xA5;
  // Any value but 0 reads as on; the store below turns it into 1.
  r[show_details_offset] = 0x40;
  std::memcpy(r.data() + name_offsets[0], "OS2\0\0\0\0\0", 8);
  // Fills the field to its last byte, with no NUL to end it.
  std::memcpy(r.data() + name_offsets[1], "12345678", 8);
  BootMenuView v = view_of(r);
  EXPECT_EQ(v.foreground, 7);
  EXPECT_TRUE(v.bright_foreground);
  EXPECT_EQ(v.background, 1);
  EXPECT_FALSE(v.bright_background);
  EXPECT_TRUE(v.show_all_volumes);
  EXPECT_FALSE(v.fifty_lines);
  EXPECT_TRUE(v.show_details);
  EXPECT_EQ(v.names[0], "OS2");
  EXPECT_EQ(v.names[1], "12345678");
  const BootMgrConfigInfo before = r;
  v.foreground = 4, v.bright_foreground = false, v.background = 0;
  v.fifty_lines = true;
  v.names[0] = "changed";  // names are shown only
  store_view(v, r);
  EXPECT_EQ(r[menu_colour_offset], 0x04);
  EXPECT_EQ(r[option_flags_offset], 0xF3);
  EXPECT_EQ(r[option_flags_offset + 1], 0xA5);
  EXPECT_EQ(r[show_details_offset], 1);
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i == menu_colour_offset || i == option_flags_offset || i == show_details_offset) continue;
    // The timeout changes although nobody edited it: the pattern holds 3817 ticks there, which is
    // 212 seconds and goes back as 3816.
    if (i == timeout_offset || i == timeout_offset + 1) continue;
    EXPECT_EQ(r[i], before[i]) << "byte " << i;
  }
}

TEST(BootSettings, WhichNotificationsMarkTheRecordModified) {
  struct Case {
    unsigned control, notification;
    bool modified;
  } cases[] = {
      {3001, 1, true},      {3004, 1, true},      {3008, 1, true},       {3010, 1, true},
      {3005, 0x20D, true},  {3007, 0x20D, true},  {3011, 0x20D, true},
      {3005, 1, false},     {3011, 0x20C, false},  // another notification of a spin button
      {3002, 0x20D, false},                          // not a click
      {3013, 4, false},     {3018, 4, false},     {3012, 1, false},  // names, "Unattended", "Default"
      {3000, 1, false},
  };
  // Covers both edges of the range, as 3000 and 3012 are refused even with a click.
  for (const Case& c : cases) EXPECT_EQ(marks_modified(c.control, c.notification), c.modified) << c.control;
}

}  // namespace
}  // namespace zvx::startpanel
