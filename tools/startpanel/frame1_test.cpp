// Startpanel's window in-process on the headless window system: the record
// shown in the controls, edits made as a user makes them, the record they
// leave, and whether it is written back.
#include "startpanel/frame1.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "disc/partitions.h"
#include "platform/pm/help/library.h"
#include "platform/pmharness.h"
#include "startpanel/boot_device.h"
#include "startpanel/startpanel_program.h"
#include "support/in_process_program.h"
#include "support/scratch.h"
#include "win/application.h"

namespace zvx {
namespace {

using startpanel::BootMgrConfigInfo;

BootMgrConfigInfo patterned() {
  BootMgrConfigInfo r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 37 + 11);
  r[startpanel::show_details_offset] = 0;
  r[startpanel::option_flags_offset] = 0xF0;  // foreign bits, options off
  r[startpanel::menu_colour_offset] = 0x1F;   // bright white on blue
  return r;
}

void set_timeout(BootMgrConfigInfo& r, std::uint16_t ticks) {
  r[startpanel::timeout_offset] = ticks & 0xFF;
  r[startpanel::timeout_offset + 1] = ticks >> 8;
}
std::uint16_t timeout_of(const BootMgrConfigInfo& r) {
  return std::uint16_t(r[startpanel::timeout_offset] | r[startpanel::timeout_offset + 1] << 8);
}

const bool headless = [] {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  return true;
}();

class StartpanelForm : public ::testing::Test {
 protected:
  HWND control(Frame1_WINDOW& form, ULONG id) { return WinWindowFromID(form._get_handle(), id); }
  ULONG checked(Frame1_WINDOW& form, ULONG id) {
    return LONGFROMMR(WinSendMsg(control(form, id), BM_QUERYCHECK, nullptr, nullptr));
  }
  LONG value(Frame1_WINDOW& form, ULONG id) {
    LONG v = -1;
    WinSendMsg(control(form, id), SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return v;
  }
  GuiApplication application;
};

TEST_F(StartpanelForm, TimeoutsShownAndStoredBack) {
  struct Case {
    std::uint16_t stored;
    ULONG radio;
    LONG seconds;
    std::uint16_t after_an_edit;
  } cases[] = {
      {0, 3008, 1, 0},           // no timeout (the spin button keeps its lowest value)
      {0xFFFF, 3009, 1, 0xFFFF},  // wait forever
      {180, 3010, 10, 180},
      {100, 3010, 5, 90},
  };
  for (const Case& c : cases) {
    BootMgrConfigInfo record = patterned();
    set_timeout(record, c.stored);
    const BootMgrConfigInfo before = record;
    Frame1_WINDOW form(record);
    ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
    harness::pump();
    EXPECT_EQ(checked(form, c.radio), 1u) << c.stored;
    EXPECT_EQ(value(form, 3011), c.seconds) << c.stored;
    EXPECT_EQ(form.modified, 0u) << "loading marks nothing: " << c.stored;
    harness::click(control(form, 3003));  // "Use 50-line mode"
    EXPECT_EQ(form.modified, 1u) << c.stored;
    form.Unload();
    EXPECT_EQ(timeout_of(record), c.after_an_edit) << c.stored;
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i == startpanel::option_flags_offset || i == startpanel::timeout_offset || i == startpanel::timeout_offset + 1)
        continue;
      EXPECT_EQ(record[i], before[i]) << "byte " << i << " of " << c.stored;
    }
    EXPECT_EQ(record[startpanel::option_flags_offset], 0xF2) << "foreign bits kept";
  }
}

TEST_F(StartpanelForm, ColoursEditedThroughTheControls) {
  BootMgrConfigInfo record = patterned();
  set_timeout(record, 180);
  Frame1_WINDOW form(record);
  ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
  harness::pump();
  EXPECT_EQ(value(form, 3005), 7);  // white
  EXPECT_EQ(checked(form, 3004), 1u);
  EXPECT_EQ(value(form, 3007), 1);  // on blue
  EXPECT_EQ(checked(form, 3006), 0u);
  harness::spin(control(form, 3005), -3);  // red
  harness::click(control(form, 3004));     // not bright
  harness::spin(control(form, 3007), -1);  // on black
  EXPECT_EQ(form.modified, 1u);
  form.Unload();
  EXPECT_EQ(record[startpanel::menu_colour_offset], 0x04);
}

TEST_F(StartpanelForm, NothingEditedWritesNothing) {
  test::ScratchDir scratch;
  BootMgrConfigInfo record = patterned();
  set_timeout(record, 100);  // would be stored back as 90
  record[startpanel::show_details_offset] = 0x40;  // would be stored back as 1
  Sector first{};
  const auto id = boot_manager_identifier(BootManagerKind::new_fdisk);
  std::copy(id.begin(), id.end(), first.begin() + boot_manager::identifier_offset);
  put16(first, boot_signature_offset, boot_signature);
  std::string image(reinterpret_cast<const char*>(first.data()), 512);
  image.append(reinterpret_cast<const char*>(record.data()), 512);
  const std::string path = scratch.write("bootmgr.img", image);

  startpanel::SectorDevice device;
  ASSERT_EQ(startpanel::open_operand(path, device), startpanel::Outcome{});
  BootMgrConfigInfo before{};
  ASSERT_EQ(startpanel::read_settings(device, path, before), startpanel::Outcome{});
  BootMgrConfigInfo edited = before;
  Frame1_WINDOW form(edited);
  ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
  harness::pump();
  harness::spin(control(form, 3011), 0);  // focus only
  form.Unload();
  bool written = true;
  EXPECT_EQ(startpanel::write_settings(device, form.modified, before, edited, written), startpanel::Outcome{});
  EXPECT_FALSE(written);
  device.disc.close();
  EXPECT_EQ(test::read_file(path), image);
}

// A first disc whose first partition (sectors 1 and 2) is a Boot Manager's.
std::string first_disc(const BootMgrConfigInfo& record) {
  MasterBootRecord mbr;
  PartitionEntry entry;
  entry.type = 0x0A;
  entry.first_sector = 1;
  entry.sector_count = 2;
  mbr.set_entry(0, entry);
  put16(mbr.bytes, boot_signature_offset, boot_signature);
  Sector boot_manager{};
  const auto id = boot_manager_identifier(BootManagerKind::new_lvm);
  std::copy(id.begin(), id.end(), boot_manager.begin() + boot_manager::identifier_offset);
  put16(boot_manager, boot_signature_offset, boot_signature);
  std::string image;
  for (const Sector& s : {mbr.bytes, boot_manager, Sector(record)}) image.append(reinterpret_cast<const char*>(s.data()), 512);
  return image;
}

// Help reads the first disc: an operand after the request is not looked at,
// and closing the window writes nothing.
TEST(StartpanelProgram, HelpRequestShowsItsPanel) {
  test::ScratchDir scratch;
  const std::string image = first_disc(patterned());
  const std::string disc = scratch.write("disc.img", image);
  ::setenv("ZVX_DISC_1", disc.c_str(), 1);
  test::expect_help_request(startpanel::run, "startpanel", {"/?", "missing.img"}, "Boot Manager settings",
                            "Boot Manager settings - The Boot Manager's settings", "Usage: STARTPANEL [/?] [disc|file]");
  ::unsetenv("ZVX_DISC_1");
  EXPECT_EQ(test::read_file(disc), image);
}

// Startpanel has no switch at all: closing never asks.
TEST(StartpanelProgram, ConfirmCloseIsAnUnknownSwitch) {
  harness::MessageBoxSeen seen;
  harness::answer_next_message_box(MBID_OK, &seen);
  std::string name = "startpanel", option = "/CONFIRMCLOSE";
  char* argv[] = {name.data(), option.data(), nullptr};
  EXPECT_EQ(startpanel::run(2, argv), 1);
  EXPECT_EQ(seen.title, "STARTPANEL Error");
  EXPECT_EQ(seen.text, "Unknown switch \"C\" in \"/CONFIRMCLOSE\".\nUsage: STARTPANEL [/?] [disc|file]");
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
}

// The panels the two programs' help tables and menus name are in the help
// library that is installed beside the message files.
TEST(HelpLibrary, HoldsThePanelsTheProgramsShow) {
  // Tests find the built files through ZVX_MSGPATH; the help manager looks
  // in HELP.
  ::setenv("HELP", std::getenv("ZVX_MSGPATH"), 1);
  pm::HelpLibrary library;
  std::string path, error;
  ASSERT_EQ(pm::load_help_library("ZVX21.HLP", library, path, error), 0u) << error;
  for (USHORT panel : {1000, 3003, 3005}) {
    bool found = false;
    for (const pm::HelpPanel& p : library.panels) found = found || (p.id == panel && !p.paragraphs.empty());
    EXPECT_TRUE(found) << "panel " << panel << " in " << path;
  }
}

}  // namespace
}  // namespace zvx
