// Chippane's window driven in-process on the headless window system, with
// a recorded machine.
#include "chippane/chippane_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chippane/cpu_pages.h"
#include "placement/placement.h"
#include "platform/cpu.h"
#include "platform/pmharness.h"
#include "platform/pmprf.h"
#include "platform/profile.h"
#include "support/recorded_cpu.h"
#include "support/scratch.h"

namespace zvx::chippane {
namespace {

RecordedProcessor amd_k6() {
  return RecordedProcessor()
      .vendor(1, "AuthenticAMD")
      .leaf(1, {0x58C, 0, 0, 0x008021BF})
      .leaf(0x80000000u, {0x80000005u, 0, 0, 0})
      .leaf(0x80000001u, {0x58C, 0, 0, 0x808029BF})
      .name("AMD-K6(tm) 3D processor");
}

// Signature 0x0672 gives family 6, model 7, stepping 2. The serial number depends on leaf 3 being
// within the highest leaf and on its feature bit, bit 18 of 0x0387FBFF. The page joins 00000672
// with EDX and then ECX of leaf 3.
RecordedProcessor with_serial() {
  return RecordedProcessor().vendor(3, "GenuineIntel").leaf(1, {0x0672, 0, 0, 0x0387FBFF}).leaf(3, {0, 0, 0x89ABCDEF, 0x01234567});
}

// Gives each test a headless window system and profiles in its own scratch directory, so positions
// saved by one test do not reach another. Backend and profiles are set before the application
// object is made. app_ is declared after scratch_, so it is destroyed first, while the directory
// still exists.
class ChippaneForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZVX_PM_BACKEND", "headless", 1);
    ASSERT_EQ(os::reset_process_profiles(scratch_ / "user.ini", scratch_ / "system.ini"), os::NO_ERROR);
    app_ = std::make_unique<GuiApplication>();
  }

  test::ScratchDir scratch_;
  std::unique_ptr<GuiApplication> app_;
};

std::string text_of(HWND w) {
  char text[256] = {};
  WinQueryWindowText(w, sizeof text, text);
  return text;
}

TEST_F(ChippaneForm, OnePagePerSelectableProcessor) {
  RecordedMachine machine({amd_k6(), with_serial(), with_serial(), amd_k6()});
  machine.system_mask = os::ProcessorSet();
  // Indexes 0, 2 and 3 are selectable, so the second processor gets no page and the labels go from
  // CPU 1 to CPU 3.
  for (std::uint32_t i : {0u, 2u, 3u}) machine.system_mask.add(i);
  // The form is built with the default access and is not processed; the recorded machine comes in
  // through AddPages.
  Frame1_WINDOW form(0, "");
  ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
  ASSERT_TRUE(form.AddPages(machine.access()));
  harness::pump();
  GuiNotebook& book = form.notebook();
  ASSERT_EQ(book.QueryPageCount(0, 0), 3u);
  std::vector<std::string> tabs, status;
  std::vector<HWND> pages;
  // Walks the pages by id in notebook order; an id of 0 ends the walk.
  for (ULONG page = book.QueryPageID(0, GuiNotebook::first, GuiNotebook::major_tab); page;
       page = book.QueryPageID(page, GuiNotebook::next, GuiNotebook::major_tab)) {
    char text[64] = {};
    book.QueryTabText(page, text, sizeof text);
    tabs.push_back(text);
    book.QueryStatusLineText(page, text, sizeof text);
    status.push_back(text);
    pages.push_back(book.QueryPageWindow(page));
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"CPU 1", "CPU 3", "CPU 4"}));
  EXPECT_EQ(status, (std::vector<std::string>{"Information for CPU 1", "Information for CPU 3", "Information for CPU 4"}));
  // Each page shows its own processor, as Chipinfo would.
  ASSERT_EQ(pages.size(), 3u);
  // The page window is a frame, so a control is looked up by id in that frame's client.
  auto field = [&](std::size_t page, USHORT id) {
    return WinWindowFromID(WinWindowFromID(pages[page], FID_CLIENT), id);
  };
  EXPECT_EQ(text_of(field(0, 3001)), "AuthenticAMD");
  EXPECT_EQ(text_of(field(0, 3003)), "AMD-K6(tm) 3D processor");
  EXPECT_FALSE(WinIsWindowEnabled(field(0, 3013))) << "no serial number";
  EXPECT_EQ(text_of(field(0, 3013)), "");
  EXPECT_EQ(text_of(field(1, 3001)), "GenuineIntel");
  EXPECT_EQ(text_of(field(1, 3003)), "");
  EXPECT_TRUE(WinIsWindowEnabled(field(1, 3013)));
  EXPECT_EQ(text_of(field(1, 3013)), "00000672-01234567-89abcdef");
  EXPECT_EQ(text_of(field(1, 3007)), "6");
  EXPECT_EQ(text_of(field(1, 3009)), "7");
  EXPECT_EQ(text_of(field(1, 3011)), "2");
  EXPECT_EQ(text_of(field(1, 3005)), "Original");
  // Page 2 belongs to the last processor, which is recorded from the same data as this one, so its
  // boxes are compared with the values of a separate probe.
  const PageValues k6 = page_values(probe_processor(RecordedMachine({amd_k6()}).access().read_leaf));
  for (USHORT r = 0; r < 25; ++r)
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field(2, USHORT(3014 + r)), BM_QUERYCHECK, nullptr, nullptr)) != 0, k6.checks[r]) << r;
  // The check boxes show the processor and do not change when clicked.
  const HWND fpu = field(2, 3014);
  // The box starts checked, so one that toggled on a click would now read 0.
  harness::click(fpu);
  EXPECT_NE(LONGFROMMR(WinSendMsg(fpu, BM_QUERYCHECK, nullptr, nullptr)), 0u);
  form.Unload();
}

// On this machine: one page for each processor the program may run on.
TEST_F(ChippaneForm, ThisMachine) {
  if (!os::cpuid_available()) GTEST_SKIP() << "no CPUID instruction here";
  const std::uint32_t count = count_processors(this_machine());
  os::ProcessorSet allowed = os::ProcessorSet::only(0);
  os::query_process_processors(allowed);
  // Counted from the set the system allows and not through the visit under test, so that the two
  // can disagree.
  USHORT selectable = 0;
  for (std::uint32_t i = 0; i < count; ++i) selectable += allowed.contains(i);
  Frame1_WINDOW form(0, "");
  ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
  ASSERT_TRUE(form.AddPages(this_machine()));
  EXPECT_EQ(form.notebook().QueryPageCount(0, 0), selectable);
  form.Unload();
}

// Written and read under the same application and key: the instance name.
TEST_F(ChippaneForm, PlacementsPerInstance) {
  RecordedMachine machine({amd_k6()});
  struct Case {
    const char* instance;
    LONG x, y, cx, cy;
  } cases[] = {{"a", 10, 20, 600, 400}, {"b", 100, 40, 640, 420}};
  // Both positions are saved before either is read back by a new form. With a shared key the
  // second would overwrite the first, and the loop below would fail for "a".
  for (const Case& c : cases) {
    Frame1_WINDOW form(0, c.instance, machine.access());
    ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
    form.MoveTo(c.x, c.y, c.cx, c.cy);
    // Unloading is what writes the position, through DestroyEvent.
    form.Unload();
    // The application name is spelled out, so a change of the constant, which would orphan
    // positions already saved, fails here.
    const std::optional<SWP> kept = read_placement("OS2ZVX CPU Information:Position", c.instance);
    ASSERT_TRUE(kept) << c.instance;
  }
  for (const Case& c : cases) {
    Frame1_WINDOW form(0, c.instance, machine.access());
    ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
    SWP p;
    ASSERT_TRUE(WinQueryWindowPos(form.frame()._get_handle(), &p));
    EXPECT_EQ(std::vector<LONG>({p.x, p.y, p.cx, p.cy}), std::vector<LONG>({c.x, c.y, c.cx, c.cy})) << c.instance;
    // The notebook fills the client.
    LONG x, y, cx, cy;
    form.GetClientRect(x, y, cx, cy);
    EXPECT_EQ(form.notebook()._get_width(), cx);
    EXPECT_EQ(form.notebook()._get_height(), cy);
    form.Unload();
  }
}

TEST_F(ChippaneForm, CorruptPlacementIsIgnored) {
  RecordedMachine machine({amd_k6()});
  // An empty entry, 35 and 99 bytes of text, and 36 zero bytes. Zeros applied as a placement would
  // leave the window no width, which the check below would catch.
  for (const std::string& entry : {std::string(), std::string(35, 'x'), std::string(36, '\0'), std::string(99, 'y')}) {
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, placement_application, "c", entry.data(), ULONG(entry.size())));
    Frame1_WINDOW form(0, "c", machine.access());
    ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
    EXPECT_GT(form._get_width(), 0);
    form.Unload();
  }
}

TEST_F(ChippaneForm, NoCpuidInstruction) {
  RecordedMachine machine({amd_k6()});
  machine.has_cpuid = false;
  Frame1_WINDOW form(0, "");
  ASSERT_TRUE(form.Load(&app_->desktop(), nullptr));
  // AddPages reports the lack of the instruction by its result alone; the message comes from
  // Process.
  EXPECT_FALSE(form.AddPages(machine.access()));
  EXPECT_EQ(form.notebook().QueryPageCount(0, 0), 0u);
  form.Unload();
  // Run as the program runs it: message 29, and 1 without processing.
  Frame1_WINDOW program_form(0, "", machine.access());
  ASSERT_TRUE(program_form.Load(&app_->desktop(), nullptr));
  harness::MessageBoxSeen seen;
  // The answer must be queued first: Process shows the box itself and goes on only once it is
  // answered.
  harness::answer_next_message_box(MBID_OK, &seen);
  // This form was given the recorded access when built, because Process passes its stored copy to
  // AddPages.
  EXPECT_EQ(program_form.Process(), 1u);
  EXPECT_EQ(seen.title, "CHIPPANE Error");
  EXPECT_NE(seen.text.find("no CPUID instruction"), std::string::npos) << seen.text;
  program_form.Unload();
}

}  // namespace
}  // namespace zvx::chippane
