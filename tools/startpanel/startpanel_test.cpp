// Startpanel run as a user runs it, under a private X server: the window
// shown and kept as a screenshot, a timeout spun with the mouse, the window
// closed by the window manager, and the image holding exactly that edit;
// command-line errors and refused images end with their message box and
// status 1, the image untouched.
#include <gtest/gtest.h>

#include "disc/partitions.h"
#include "startpanel/boot_settings.h"
#include "support/child.h"
#include "support/scratch.h"
#include "support/window_program.h"

namespace zvx {
namespace {

using startpanel::BootMgrConfigInfo;

std::string image_of(const Sector& first, const BootMgrConfigInfo& record) {
  return std::string(reinterpret_cast<const char*>(first.data()), 512) +
         std::string(reinterpret_cast<const char*>(record.data()), 512);
}

Sector boot_manager_sector() {
  Sector s{};
  const auto id = boot_manager_identifier(BootManagerKind::new_lvm);
  std::copy(id.begin(), id.end(), s.begin() + boot_manager::identifier_offset);
  put16(s, boot_signature_offset, boot_signature);
  return s;
}

BootMgrConfigInfo settings(std::uint16_t timeout) {
  BootMgrConfigInfo r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 13 + 5);
  r[startpanel::timeout_offset] = timeout & 0xFF;
  r[startpanel::timeout_offset + 1] = timeout >> 8;
  r[startpanel::show_details_offset] = 1;
  r[startpanel::menu_colour_offset] = 0x1F;
  return r;
}

class StartpanelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(user.ok());
  }
  test::RunOptions options() const {
    return {.env = {"DISPLAY=" + server.display(), "ZVX_PM_BACKEND=x11", "ZVX_DISC_1"}};
  }
  test::Xvfb server;
  test::XClient user{server.display()};
  test::ScratchDir scratch;
};

TEST_F(StartpanelProgram, ATimeoutSpunAndClosedByTheWindowManager) {
  const BootMgrConfigInfo before = settings(180);
  const std::string path = scratch.write("bootmgr.img", image_of(boot_manager_sector(), before));
  test::Child program("startpanel", {"--", path}, options());
  const Window w = test::find_main_window(user, "Boot Manager settings", "STARTPANEL Error");
  ASSERT_NE(w, 0u) << "the window did not appear";
  EXPECT_TRUE(test::keep_screenshot(user, w, "startpanel"));

  const test::DialogLayout layout(3000);
  ASSERT_TRUE(layout.ok());
  XWindowAttributes a;
  XGetWindowAttributes(user.display(), w, &a);
  EXPECT_EQ(a.width, layout.width());
  EXPECT_EQ(a.height, layout.height());
  // The up arrow of "Wait for ... seconds": 10 becomes 11.
  const test::XPoint up = layout.at(3011, 0.95, 0.8);
  user.click(w, up.x, up.y);
  // Whether the click arrived shows only in the file; the window manager's
  // close comes after it in the same connection, so it is handled after it.
  user.close_request(w);
  EXPECT_EQ(program.wait(), 0) << program.err();

  BootMgrConfigInfo expected = before;
  expected[startpanel::timeout_offset] = 11 * 18;
  EXPECT_EQ(test::read_file(path), image_of(boot_manager_sector(), expected));
}

TEST_F(StartpanelProgram, ClosedWithF3WithoutAnEditWritesNothing) {
  const std::string image = image_of(boot_manager_sector(), settings(100));  // 100 would go back as 90
  const std::string path = scratch.write("bootmgr.img", image);
  test::Child program("startpanel", {"--", path}, options());
  const Window w = test::find_main_window(user, "Boot Manager settings", "STARTPANEL Error");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(test::keep_screenshot(user, w, "startpanel_unedited"));
  user.key(w, XK_F3, 0);
  EXPECT_EQ(program.wait(), 0);
  EXPECT_EQ(test::read_file(path), image);
}

TEST_F(StartpanelProgram, BadCommandLinesAndPlacesEndWithAMessageBox) {
  const std::string good = image_of(boot_manager_sector(), settings(180));
  const std::string not_boot_manager = image_of(Sector{}, settings(180));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string image;
  } cases[] = {
      {"second_operand", {"--", "IMAGE", "other.img"}, good},
      {"switch", {"-X", "IMAGE"}, good},
      {"not_boot_manager", {"--", "IMAGE"}, not_boot_manager},
      {"missing", {"missing.img"}, good},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.write("place.img", c.image);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "IMAGE" ? path : a);
    test::RunOptions o = options();
    o.directory = scratch.path();
    test::Child program("startpanel", args, o);
    const Window box = user.find("STARTPANEL Error");
    ASSERT_NE(box, 0u) << c.name;
    EXPECT_TRUE(test::keep_screenshot(user, box, std::string("startpanel_") + c.name)) << c.name;
    user.close_request(box);
    EXPECT_EQ(program.wait(), 1) << c.name;
    EXPECT_EQ(test::read_file(path), c.image) << c.name;
  }
}

}  // namespace
}  // namespace zvx
