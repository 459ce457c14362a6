// Captioner opening 10,000 files, in process on the headless window system:
// the folder listed into the window (every description read), the view
// scrolled to the last row and back, the window unloaded; against getfattr
// dumping every file's extended attributes. On ext4 (/var/tmp) and tmpfs
// (/dev/shm); fails when a row is missing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "captioner/frame1.h"
#include "platform/pmharness.h"
#include "timing.h"
#include "win/application.h"

extern char** environ;

namespace {

constexpr int files = 10000;
constexpr int runs = 5;

bool make_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) != 0) return false;
  for (int i = 0; i < files; ++i) {
    // Adding 100000 keeps each number at six digits, so the order of the names is the order of
    // creation: i = 0 gives file100000.txt and i = 9999 gives file109999.txt.
    const std::string path = folder + "/file" + std::to_string(100000 + i) + ".txt";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs("contents\n", f);
    std::fclose(f);
    // Every third file gets the attribute: i = 0, 3, ... 9999, which is 3,334 files of the 10,000.
    // The others are made without one.
    if (i % 3 == 0) {
      const std::string text = "\xFD\xFF\x0C\x00" "Picture " + std::to_string(1000 + i % 1000);
      if (::setxattr(path.c_str(), "user..SUBJECT", text.data(), text.size(), 0) != 0) return false;
    }
  }
  return true;
}

// Lists the folder in the window; the number of rows.
int open_window(zvx::GuiApplication& app, const std::string& folder) {
  zvx::Frame1_WINDOW form(0, {{folder + "/", "*", 0x21, 0x21}});
  // A failed load returns -1, which can never equal the file count, so main reports it as missing
  // rows.
  if (!form.Load(&app.desktop(), nullptr)) return -1;
  zvx::harness::pump();
  int rows = 0;
  // Counts by following the records from the first until the query returns null.
  for (void* r = form.container.QueryRecord(nullptr, zvx::CMA_FIRST, zvx::CMA_ITEMORDER); r;
       r = form.container.QueryRecord(r, zvx::CMA_NEXT, zvx::CMA_ITEMORDER))
    ++rows;
  const zvx::HWND cnr = form.container._get_handle();
  zvx::WinSetFocus(zvx::HWND_DESKTOP, cnr);
  zvx::harness::key(cnr, zvx::VK_END);
  zvx::harness::key(cnr, zvx::VK_HOME);
  // Unloading happens before the return, so its cost is part of the time main measures.
  form.Unload();
  return rows;
}

bool getfattr(const std::string& folder) {
  const char* argv[] = {"getfattr", "-d", "-R", "--absolute-names", folder.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 of the child goes to /dev/null, so the dump does not mix with the report; its
  // error messages still show.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "getfattr", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order matters: pid is set only when the spawn succeeded, and status is meaningful only
  // after waitpid returned that pid.
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  zvx::GuiApplication app;
  if (!app._get_QueueHandle()) {
    std::fprintf(stderr, "captioner: the window system does not start\n");
    return 1;
  }
  int status = 0;
  for (const char* base : {"/var/tmp", "/dev/shm"}) {
    const std::string folder = std::string(base) + "/zvx-bench-captioner-" + std::to_string(::getpid());
    if (!make_folder(folder)) {
      std::fprintf(stderr, "captioner: cannot make %s\n", folder.c_str());
      std::filesystem::remove_all(folder);
      status = 1;
      continue;
    }
    std::vector<double> ours, theirs;
    bool failed = false;
    // The two programs take turns, so a change in the machine's load tends to touch both medians.
    for (int i = 0; i < runs && !failed; ++i) {
      int rows = 0;
      ours.push_back(zvx::bench::time_of([&] { rows = open_window(app, folder); }));
      if (rows != files) {
        std::fprintf(stderr, "captioner: %d rows of %d files in %s\n", rows, files, base);
        failed = true;
      }
      // After a wrong row count the || skips getfattr. The near-zero time pushed then is never
      // reported, because a failed folder leaves before the report.
      theirs.push_back(zvx::bench::time_of([&] { failed = failed || !getfattr(folder); }));
    }
    // Removed before the failure test, so both outcomes clean up.
    std::filesystem::remove_all(folder);
    if (failed) {
      status = 1;
      continue;
    }
    const std::string name = std::string("captioner (") + base + ")";
    zvx::bench::report(name.c_str(), zvx::bench::median(ours), "getfattr -d -R", zvx::bench::median(theirs));
  }
  return status;
}
