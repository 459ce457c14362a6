// An outside program: the sample is compiled against an installed tree only
// (its headers, pkg-config file and libraries), then run under a private X
// server, where it is seen, photographed and closed by the window manager's
// close request, ending with status 0.
#include <gtest/gtest.h>

#include "platform/pmgpi.h"
// After the test framework: the X headers define names it uses.
#include "platform/pm/tests/xvfb_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/scratch.h"

namespace zvx {
namespace {

TEST(InstalledClassLibrary, SampleBuildsAndRunsUnderX) {
  test::ScratchDir scratch;
  const std::string prefix = scratch / "prefix";
  test::RunResult installed = test::run_command({"cmake", "--install", ZVX_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(installed.status, 0) << installed.err;

  // Compiled with what pkg-config says of the installed tree.
  test::RunOptions pc{.env = {"PKG_CONFIG_PATH=" + prefix + "/lib/pkgconfig"}};
  test::RunResult cflags = test::run_command({"pkg-config", "--cflags", "zvxwin"}, pc);
  test::RunResult libs = test::run_command({"pkg-config", "--libs", "zvxwin"}, pc);
  ASSERT_EQ(cflags.status, 0) << cflags.err;
  ASSERT_EQ(libs.status, 0) << libs.err;
  std::vector<std::string> compile{ZVX_CXX, "-std=c++20", prefix + "/share/zvx/examples/winsample.cpp", "-o",
                                   scratch / "winsample"};
  for (const std::string& words : {std::string(ZVX_OUTSIDE_FLAGS), cflags.out, libs.out}) {
    std::size_t at = 0;
    while ((at = words.find_first_not_of(" \n", at)) != std::string::npos) {
      const std::size_t end = words.find_first_of(" \n", at);
      compile.push_back(words.substr(at, end - at));
      at = end;
    }
  }
  test::RunResult built = test::run_command(compile);
  ASSERT_EQ(built.status, 0) << built.err;

  test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const std::string display = "DISPLAY=" + server.display();
  std::vector<std::string> env_strings = test::make_environment({.env = {display, "ZVX_PM_BACKEND=x11"}});
  std::vector<char*> env;
  for (auto& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::string path = scratch / "winsample";
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, env.data()), 0);

  test::XClient user(server.display());
  ASSERT_TRUE(user.ok());
  Window w = user.find("Class library sample");
  EXPECT_NE(w, 0u) << "the form did not appear";
  if (w) {
    // The screenshot, once the form has painted something besides its
    // background.
    pm::Surface shot;
    auto painted = [&] {
      std::size_t dark = 0;
      for (std::uint32_t p : shot.pixels) dark += (p & 0xFF) < 0x40;
      return dark > 50;
    };
    for (int i = 0; i < 250 && !(user.grab(w, shot) && painted()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(painted());
    EXPECT_EQ(pm::write_png(shot, scratch / "winsample.png"), os::NO_ERROR);
    user.close_request(w);
  }
  int status = -1;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = -1;
  }
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zvx
