/*
 * Runs the tailer program as a child process against log files in a scratch folder and checks what
 * reaches its standard output. Most tests plant files with staggered write times, start the child
 * there, then append or create files while it runs. They wait for the expected text before
 * comparing the whole output, so a lost, repeated or misplaced line shows up. Where no output can
 * mark progress, a watch on the folder tells when a pass has ended.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

namespace fs = std::filesystem;

const char usage[] = "Usage: TAILER [/?] [/ALL] [/LAST] Directory/[Namespec]\n";

// Both ends are included: lines("a", 1, 3) gives "a 1", "a 2" and "a 3", each with its newline.
std::string lines(const std::string& tag, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += tag + " " + std::to_string(i) + "\n";
  return text;
}

void append(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before the caller goes on.
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

// Watches a folder for being listed: each pass of Tailer opens and closes it.
class ListingWatch {
 public:
  // The watch starts here, so the object must exist before the child does, or the first listing
  // could be missed.
  explicit ListingWatch(const std::string& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_NOWRITE);
  }
  ~ListingWatch() { close(fd_); }
  // Waits until the folder itself has been closed after reading.
  bool wait_for_listing() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wanted{fd_, POLLIN, 0};
      // Waiting at most a second at a time lets the loop recheck its 30-second deadline.
      if (poll(&wanted, 1, 1000) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event about a file inside the folder carries a name; one about the watched folder
        // itself has length 0.
        if (event->len == 0 && (event->mask & IN_ISDIR)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

class Tailer : public ProgramTest {
 protected:
  // Log files with increasing write times, oldest first.
  void plant(const std::vector<std::pair<std::string, std::string>>& files) {
    scratch.mkdir("logs");
    // Three files get ages of 3, 2 and 1 minutes, so anything written during the test is newer
    // than all of them.
    int age = static_cast<int>(files.size());
    for (const auto& [name, text] : files) {
      scratch.write("logs/" + name, text);
      fs::last_write_time(scratch / ("logs/" + name), fs::file_time_type::clock::now() - std::chrono::minutes(age--));
    }
  }
  Child start(const std::vector<std::string>& args) { return Child("tailer", args, {.directory = scratch.path()}); }
};

TEST_F(Tailer, AllShowsEverythingOldestFirstThenFollows) {
  plant({{"20240301T120000.log", lines("a", 1, 3)}, {"20240301T120100.log", lines("b", 1, 3)},
         {"notes.txt", "not a log\n"}, {"20240301T120200.LOG", lines("c", 1, 3)}});
  Child tailer = start({"-ALL", "logs/"});
  const std::string existing = lines("a", 1, 3) + lines("b", 1, 3) + lines("c", 1, 3);
  ASSERT_TRUE(tailer.read_until_contains(existing)) << tailer.out();
  append(scratch / "logs/20240301T120200.LOG", "c 4\n");
  ASSERT_TRUE(tailer.read_until_contains("c 4\n"));
  EXPECT_EQ(tailer.out(), existing + "c 4\n");
}

TEST_F(Tailer, LastShowsTheNewestFileWhole) {
  plant({{"1.log", lines("old", 1, 3)}, {"2.log", lines("new", 1, 3)}});
  Child tailer = start({"-LAST", "logs/*.log"});
  // Tailer's first pass only moves to the start of 2.log; the next pass copies it.
  ASSERT_TRUE(tailer.read_until_contains(lines("new", 1, 3)));
  append(scratch / "logs/2.log", "new 4\n");
  ASSERT_TRUE(tailer.read_until_contains("new 4\n"));
  EXPECT_EQ(tailer.out(), lines("new", 1, 4));
}

TEST_F(Tailer, ByDefaultOnlyWhatIsAddedIsShown) {
  plant({{"1.log", lines("old", 1, 10)}});
  ListingWatch watch(scratch / "logs");
  Child tailer = start({"logs/"});
  // The first pass takes the file's current size as its starting point. A line appended before
  // that would count as old and never be shown.
  ASSERT_TRUE(watch.wait_for_listing());
  append(scratch / "logs/1.log", "old 11\n");
  ASSERT_TRUE(tailer.read_until_contains("old 11\n"));
  EXPECT_EQ(tailer.out(), "old 11\n");
}

TEST_F(Tailer, ANewerFileWithASmallerNameIsNotSkipped) {
  plant({{"b.log", "from b\n"}});
  Child tailer = start({"-ALL", "logs/"});
  ASSERT_TRUE(tailer.read_until_contains("from b\n"));
  scratch.write("logs/a.log", "from a\n");  // written now: newer than b.log
  ASSERT_TRUE(tailer.read_until_contains("from a\n"));
  EXPECT_EQ(tailer.out(), "from b\nfrom a\n");
}

TEST_F(Tailer, AReaderThatGoesAwayEndsTailer) {
  plant({{"1.log", "x\n"}});
  Child tailer = start({"-ALL", "logs/"});
  ASSERT_TRUE(tailer.read_until_contains("x\n"));
  tailer.close_output();
  // Tailer writes only when there is something new, so this line is what makes it meet the closed
  // output.
  append(scratch / "logs/1.log", "y\n");
  EXPECT_EQ(tailer.wait(), 1);
  EXPECT_NE(tailer.err().find("\"logs/1.log\""), std::string::npos) << tailer.err();
}

TEST_F(Tailer, Errors) {
  scratch.mkdir("empty");
  scratch.write("empty/readme.txt", "x");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "Nothing to do: at least one operand is required.\n" + std::string(usage)},
      {{"a/", "b/"}, "Too many operands: \"b/\".\n" + std::string(usage)},
      {{"-FIRST", "a/"}, "Unknown switch \"F\" in \"-FIRST\".\n" + std::string(usage)},
      {{"empty/"}, "No more files match. \"empty/*.LOG\"\n"},
      {{"missing/"}, "The path was not found. \"missing/*.LOG\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("tailer", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// Rotor writes a stream into small files while Tailer follows the folder:
// every line comes out once, in order, across the rotations.
TEST_F(Tailer, FollowsRotorAcrossRotations) {
  scratch.mkdir("logs");
  Child rotor("rotor", {"-FILESIZE:1024", "-TOTALSIZE:1G", "logs/"},
              {.env = {"ZVX_FAKE_NOW=1000000000+1"}, .directory = scratch.path()});
  ASSERT_TRUE(rotor.write("start\n"));
  // Tailer ends with status 1 if its first pass finds no matching file, so one must exist before
  // it starts.
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : fs::directory_iterator(scratch / "logs"))
      if (e.path().extension() == ".log" && fs::file_size(e.path()) > 0) return true;
    return false;
  }));
  Child tailer = start({"-ALL", "logs/"});
  std::string all = "start\n";
  for (int chunk = 0; chunk < 40; ++chunk) {
    const std::string text = lines("record", chunk * 100 + 1, chunk * 100 + 100);
    ASSERT_TRUE(rotor.write(text));
    all += text;
    // Tailer is awaited after chunks 0, 10, 20 and 30 only; in between, several rotations can pile
    // up before a pass.
    if (chunk % 10 == 0) {
      ASSERT_TRUE(tailer.read_until_contains(text));  // interleaved with following
    }
  }
  EXPECT_EQ(rotor.wait(), 0);
  // The stream is 46899 bytes, about 46 files of 1024, so more than 30 entries shows that rotation
  // took place.
  EXPECT_GT(std::distance(fs::directory_iterator(scratch / "logs"), fs::directory_iterator()), 30);
  // Waiting for the size rather than the text lets misordered output reach the comparison below.
  ASSERT_TRUE(tailer.read_until([&](const std::string& out) { return out.size() >= all.size(); }));
  EXPECT_TRUE(tailer.out() == all) << "lines lost, repeated or out of order";
}

}  // namespace
}  // namespace zvx::test
