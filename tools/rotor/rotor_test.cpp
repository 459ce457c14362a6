/*
 * Runs the rotor program in a scratch folder and checks its exit status, its error text and the
 * bytes it leaves in its files. Most tests set ZVX_FAKE_NOW, which decides log file names and time
 * labels: a fixed clock holds the output in one file, a moving one lets rotation happen. lines()
 * makes numbered input and joined() reads a folder back as one stream, so lost, repeated or
 * reordered records show in one comparison. Tests that must act while the program runs use Child
 * in place of run().
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

namespace fs = std::filesystem;

const char usage[] = "Usage: ROTOR [/?] [/FILESIZE:n] [/TOTALSIZE:n] [/OSFLUSH[-|+]] Directories/ Files ...\n";
// 2001-09-09 01:46:40 UTC; with "+1" the clock moves one second per reading.
const char fixed_now[] = "ZVX_FAKE_NOW=1000000000";
// Rotation needs a later second than the one in which the current file was started; this clock
// supplies it without real waiting.
const char moving_now[] = "ZVX_FAKE_NOW=1000000000+1";

// Both ends are included and the numbers are not padded: lines(1, 100) is 9 * 7 + 90 * 8 + 9 = 792
// bytes.
std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class Rotor : public ProgramTest {
 protected:
  // The log files of a folder by name, with their contents.
  std::map<std::string, std::string> logs(const std::string& folder = "logs") {
    // The map sorts by name, and the long names are made of date and time digits, so going through
    // it gives those files from oldest to newest.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(scratch / folder)) {
      const std::string name = e.path().filename();
      if (name != "rotor.lck" && e.is_regular_file() && !e.is_symlink()) files[name] = read_file(e.path());
    }
    return files;
  }
  std::string joined(const std::string& folder = "logs") {
    std::string all;
    for (const auto& [name, text] : logs(folder)) all += text;
    return all;
  }
};

TEST_F(Rotor, RecordsAndRotation) {
  scratch.mkdir("logs");
  // 1300 bytes and a line end: records of 512, 512 and 277 bytes; each is
  // checked for rotation, so the first file ends after 1024.
  const std::string long_line = std::string(1300, 'x') + "\n";
  // After the first record 512 + 512 is not over 1024, after the second 1024 + 512 is, so a new
  // file starts there. The remaining 277 + 2 + 1 = 280 bytes leave room and stay together.
  const RunResult r = run("rotor", {"-FILESIZE:1024", "logs/"}, {.input = long_line + "a\nb", .env = {moving_now}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto files = logs();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.begin()->first, "20010909T014640.log");
  EXPECT_EQ(files.begin()->second, long_line.substr(0, 1024));
  EXPECT_EQ(files.rbegin()->second, long_line.substr(1024) + "a\nb");  // the last partial line is a record
}

TEST_F(Rotor, SizeValuesAndUnits) {
  const std::string record = std::string(511, 'r') + "\n";
  // Records are 512 bytes and a file ends once another full record might not fit. With 2K, 1536 +
  // 512 = 2048 is over 2000, so the file ends at 1536; with 2048, written as 2Ki, 0x800 or octal
  // 04000, a fourth record still fits.
  const struct {
    const char* size;
    std::size_t first_file;
  } cases[] = {
      {"-FILESIZE:2Ki", 2048}, {"-FILESIZE:2K", 1536}, {"-FILESIZE=0x800", 2048},
      {"-FILESIZE04000", 2048}, {"-FILESIZE:100", 512},  // below a record: one per file
  };
  for (const auto& c : cases) {
    // The runs start at the same fake second and so at the same file name; without a fresh folder
    // one would append to the file of the case before.
    fs::remove_all(scratch / "logs");
    scratch.mkdir("logs");
    std::string input;
    for (int i = 0; i < 8; ++i) input += record;
    const RunResult r = run("rotor", {c.size, "logs/"}, {.input = input, .env = {moving_now}});
    ASSERT_EQ(r.status, 0) << c.size << r.err;
    EXPECT_EQ(logs().begin()->second.size(), c.first_file) << c.size;
    EXPECT_EQ(joined(), input) << c.size;
  }
}

TEST_F(Rotor, AFileFullWithinItsSecondGoesOn) {
  scratch.mkdir("logs");
  // The input is 4392 bytes, far over the limit, but the clock stands still, so there is no new
  // name to rotate to.
  const RunResult r = run("rotor", {"-FILESIZE:1024", "logs/"}, {.input = lines(1, 500), .env = {fixed_now}});
  EXPECT_EQ(r.status, 0);
  const auto files = logs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->second, lines(1, 500));
  // A start in the same second continues the file; a later one starts anew.
  run("rotor", {"logs/"}, {.input = "again\n", .env = {fixed_now}});
  EXPECT_EQ(logs().size(), 1u);
  run("rotor", {"logs/"}, {.input = "later\n", .env = {"ZVX_FAKE_NOW=1000000001"}});
  EXPECT_EQ(logs().size(), 2u);
  EXPECT_EQ(joined(), lines(1, 500) + "again\nlater\n");
}

TEST_F(Rotor, PruningKeepsTheTotalAndTheNewestFiles) {
  scratch.mkdir("logs");
  // A file is due for replacement once it is past 488 bytes, as 489 + 512 is over 1000. The input
  // is 8893 bytes, so a total of 3000 forces deletions.
  const RunResult r = run("rotor", {"-FILESIZE:1000", "-TOTALSIZE:3000", "logs/"},
                          {.input = lines(1, 1000), .env = {moving_now}});
  EXPECT_EQ(r.status, 0);
  std::size_t total = 0;
  for (const auto& [name, text] : logs()) {
    EXPECT_LE(text.size(), 1000u) << name;
    total += text.size();
  }
  // Cleaned up as each file is started: the newest may have grown since.
  EXPECT_LE(total, 3000u + 1000u);
  const std::string all = lines(1, 1000), kept = joined();
  EXPECT_EQ(all.substr(all.size() - kept.size()), kept);  // the newest lines, whole
  EXPECT_EQ(kept.substr(0, 5), "line ");
  // 1000000000 is 3b9aca00 in hexadecimal; the last two digits are left out because the clock
  // moves.
  EXPECT_NE(r.err.find("@3b9aca"), std::string::npos);
  EXPECT_NE(r.err.find(" Deleting \"logs/20010909T014640.log\" to free up "), std::string::npos) << r.err;
}

TEST_F(Rotor, PrunesOnlyItsOwnFilesOldestFirst) {
  scratch.mkdir("logs");
  const auto plant = [&](const std::string& name, std::size_t size, int age) {
    scratch.write("logs/" + name, std::string(size, 'o'));
    fs::last_write_time(scratch / ("logs/" + name), fs::file_time_type::clock::now() - std::chrono::hours(age));
  };
  plant("20000101T000000.log", 600, 50);
  plant("20000101T000001.log", 600, 40);   // same age as the next: the name decides
  plant("20000101T000002.LOG", 600, 40);
  plant("0ABCDXYZ.log", 600, 30);
  plant("notes.log", 600, 90);             // not one of Rotor's names
  plant(".20000101T000009.log", 600, 90);  // hidden
  fs::create_directory(scratch / "logs/20000101T000003.log");
  fs::create_symlink("20000101T000000.log", scratch / "logs/20000101T000004.log");
  // The file Rotor appends to (same name as now) is never deleted, even when
  // it alone is over the total.
  plant("20010909T014640.log", 5000, 60);
  // The total of 10 is raised to the file size, 100. Even that is less than one planted file, so
  // pruning goes on until the file being appended to is left, although it is older than the four
  // deleted ones.
  const RunResult r = run("rotor", {"-FILESIZE:100", "-TOTALSIZE:10", "logs/"}, {.input = "x\n", .env = {fixed_now}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "@3b9aca00 Deleting \"logs/20000101T000000.log\" to free up 600 bytes.\n"
            "@3b9aca00 Deleting \"logs/20000101T000001.log\" to free up 600 bytes.\n"
            "@3b9aca00 Deleting \"logs/20000101T000002.LOG\" to free up 600 bytes.\n"
            "@3b9aca00 Deleting \"logs/0ABCDXYZ.log\" to free up 600 bytes.\n");
  for (const char* kept : {"notes.log", ".20000101T000009.log", "20000101T000003.log", "20010909T014640.log"})
    EXPECT_TRUE(fs::exists(scratch / (std::string("logs/") + kept))) << kept;
  EXPECT_TRUE(fs::is_symlink(scratch / "logs/20000101T000004.log"));
  EXPECT_EQ(scratch.read("logs/20010909T014640.log"), std::string(5000, 'o') + "x\n");
}

TEST_F(Rotor, TotalsAre64Bit) {
  scratch.mkdir("logs");
  scratch.write("logs/20000101T000000.log", "old\n");
  // 2^32 + 1 bytes: cut to 32 bits this would be 1 and delete the old file.
  RunResult r = run("rotor", {"-FILESIZE:1", "-TOTALSIZE:4294967297", "logs/"}, {.input = "x\n", .env = {fixed_now}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = run("rotor", {"-TOTALSIZE:5G", "logs/"}, {.input = "y\n", .env = {fixed_now}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(scratch / "logs/20000101T000000.log"));
}

TEST_F(Rotor, StatusFilesHoldTheLastRecord) {
  // Longer than the new record, so that bytes left over from the old content would show.
  scratch.write("status", std::string(2000, 'z') + "\n");
  const RunResult r = run("rotor", {"status", "-OSFLUSH-", "nothing-else"}, {.input = "first\nsecond\nthird\n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scratch.read("status"), "third\n");
  EXPECT_EQ(scratch.read("nothing-else"), "third\n");
  // No sink: the input is read and dropped.
  EXPECT_EQ(run("rotor", {}, {.input = lines(1, 100)}).status, 0);
}

TEST_F(Rotor, CommandLineErrors) {
  scratch.mkdir("logs");
  symlink("/dev/full", (scratch / "full").c_str());
  // read_size() takes what it can and leaves the rest to the switch parser: of 1MB it uses 1M, and
  // B is then an unknown switch. 20000000000 fits in 64 bits and overflows only when multiplied by
  // 1073741824. The "--" keeps /dev/full from being read as a switch.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-FILESIZE:1MB", "logs/"}, "Unknown switch \"B\" in \"-FILESIZE:1MB\".\n" + std::string(usage)},
      {{"-TOTALSIZE:0", "logs/"}, "The value of option TOTALSIZE is not acceptable.\n" + std::string(usage)},
      {{"-FILESIZE:99999999999999999999"}, "The value of option FILESIZE is not acceptable.\n" + std::string(usage)},
      {{"-FILESIZE:20000000000Gi"}, "The value of option FILESIZE is not acceptable.\n" + std::string(usage)},
      {{"-FILESIZE:-5"}, "The value of option FILESIZE is not acceptable.\n" + std::string(usage)},
      {{"-FILESIZE"}, "Option FILESIZE needs a number.\n" + std::string(usage)},
      {{"-FILESIZE:k"}, "Option FILESIZE needs a number.\n" + std::string(usage)},
      {{"-OSFLUSH+Q"}, "Unknown switch \"Q\" in \"-OSFLUSH+Q\".\n" + std::string(usage)},
      {{"missing/"}, "@3b9aca00 The path was not found. \"missing/\"\n"},
      {{"--", "/dev/full"}, "@3b9aca00 The name is a directory or a special file, not a regular file. \"/dev/full\"\n"},
      {{"full"}, "@3b9aca00 The name is a symbolic link, which is not followed. \"full\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("rotor", c.args, {.input = "x\n", .env = {fixed_now}});
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  EXPECT_TRUE(logs().empty());
}

TEST_F(Rotor, PlantedLinksAreNeverWrittenThrough) {
  scratch.mkdir("logs");
  // The link's target does not exist, so an open that followed the link would create it and the
  // check for victim would fail.
  fs::create_symlink(scratch / "victim", scratch / "logs/20010909T014640.log");
  RunResult r = run("rotor", {"logs/"}, {.input = "x\n", .env = {fixed_now}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "@3b9aca00 The name is a symbolic link, which is not followed. \"logs/20010909T014640.log\"\n");
  EXPECT_FALSE(fs::exists(scratch / "victim"));
  fs::remove(scratch / "logs/20010909T014640.log");
  fs::remove(scratch / "logs/rotor.lck");
  fs::create_symlink(scratch / "victim", scratch / "logs/rotor.lck");
  r = run("rotor", {"logs/"}, {.input = "x\n", .env = {fixed_now}});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(scratch / "victim"));
  EXPECT_TRUE(logs().empty());
}

TEST_F(Rotor, OneRotorPerFolderAndKillNineLosesNothingAcknowledged) {
  scratch.mkdir("logs");
  Child first("rotor", {"logs/"}, {.env = {fixed_now}, .directory = scratch.path()});
  ASSERT_TRUE(first.write(lines(1, 100)));
  // A record is acknowledged once it is in the file.
  ASSERT_TRUE(eventually([&] { return joined() == lines(1, 100); }));
  // Its clock is five seconds ahead: had it got past the lock, it would have started a second
  // file, which the count below would show.
  const RunResult refused = run("rotor", {"logs/"}, {.input = "intruder\n", .env = {"ZVX_FAKE_NOW=1000000005"}});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "@3b9aca05 The file is in use by another process. \"logs/rotor.lck\"\n");
  EXPECT_EQ(logs().size(), 1u);  // nothing touched
  // Killed in the middle of a stream: what is in the file is whole records,
  // in order, and everything acknowledged.
  first.write(lines(101, 3000) + "partial");
  first.kill(SIGKILL);
  EXPECT_EQ(first.wait(), 128 + SIGKILL);
  const std::string kept = joined();
  // How much was read before the kill varies from run to run, so the content is compared with a
  // beginning of the input of the same length.
  EXPECT_EQ(kept, lines(1, 3000).substr(0, kept.size()));
  EXPECT_EQ(kept.back(), '\n');
  EXPECT_GE(kept.size(), lines(1, 100).size());
  // The lock went with the process.
  const RunResult next = run("rotor", {"logs/"}, {.input = "next\n", .env = {fixed_now}});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(joined(), kept + "next\n");
}

TEST_F(Rotor, NonBlockingInputIsWaitedFor) {
  scratch.mkdir("logs");
  Child child("rotor", {"logs/"}, {.env = {fixed_now}, .directory = scratch.path()}, true);
  ASSERT_TRUE(child.write("one\n"));
  // Waiting for the first line gives the program time to find its input empty but still open;
  // taking that for the end of the input would lose the second line.
  ASSERT_TRUE(eventually([&] { return joined() == "one\n"; }));
  ASSERT_TRUE(child.write("two\n"));
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.err(), "");
  EXPECT_EQ(joined(), "one\ntwo\n");
}

TEST_F(Rotor, AFileTooLargeEndsRotor) {
  scratch.mkdir("logs");
  // ulimit -f counts 512-byte blocks.
  const RunResult r = run_command({"sh", "-c", "ulimit -f 2; exec \"$0\" logs/", bin_dir() + "/rotor"},
                                  {.input = lines(1, 1000), .env = {fixed_now}, .directory = scratch.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "@3b9aca00 The file has reached the largest size allowed for it. \"logs/20010909T014640.log\"\n");
  EXPECT_EQ(joined(), lines(1, 1000).substr(0, 1024));
}

// A full disc: the write is reported once and retried until there is room;
// no record is lost or written twice.
TEST_F(Rotor, AFullDiscIsRetried) {
  const std::string disc = scratch.mkdir("disc");
  if (geteuid() != 0 || mount("zvx-test", disc.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  // The destructor unmounts on every way out, also after a failed ASSERT, which returns from the
  // test. Declared before the child, it runs after the child object is gone; MNT_DETACH detaches
  // the disc even if it is still busy.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disc};
  scratch.mkdir("disc/logs");
  {
    // Fill the disc to its last byte.
    FILE* filler = std::fopen((disc + "/filler").c_str(), "w");
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  Child child("rotor", {"disc/logs/"}, {.env = {fixed_now}, .directory = scratch.path()});
  const std::string input = lines(1, 2000);
  ASSERT_TRUE(child.write(input));
  ASSERT_TRUE(child.read_err_until_contains("There is not enough space on the disc. \"disc/logs/20010909T014640.log\"\n"));
  // Room is made only after the report has been seen, so a write has failed by then. The program
  // pauses ten seconds before it tries again.
  fs::remove(disc + "/filler");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.err(), "@3b9aca00 There is not enough space on the disc. \"disc/logs/20010909T014640.log\"\n");
  EXPECT_EQ(joined("disc/logs"), input);
}

}  // namespace
}  // namespace zvx::test
