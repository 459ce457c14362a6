/*
 * Runs the patchpart program on small disc images built for each test, then checks its exit
 * status, its two output streams and the bytes left in the image. The images are handed over
 * through ZVX_DISC_n environment variables, so a disc number on the command line selects a file. A
 * synthetic Boot Manager sector serves both as the starting content and as the expected result
 * once fixes are removed, which is why it is compared as a whole. Refusals such as an invalid
 * signature are expected on standard error with status 0, while command-line errors and discs that
 * cannot be opened, read or written give status 1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/discs.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// Has to stay identical to the usage text in patchpart.cpp, because the command-line tests compare
// standard error as a whole.
const char usage[] = "PATCHPART /[fix number[+|-]] [drive numbers...]";

// Stores the low byte first, as the fields of a boot sector are laid out: 512 (0x0200) becomes 00
// 02. The string must already reach past at + 1, since indexing doesn't extend it.
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The first sector of a Boot Manager partition as a FAT volume would have it.
std::string boot_manager_sector(unsigned char kind, unsigned char extended_signature = 0x29) {
  // Starting from zeros gives each byte not set below a known value, so the sector can be compared
  // in full after a fix is removed.
  std::string s(512, '\0');
  s.replace(0, 3, "\xEB\x3C\x90");
  // Six letters, the kind byte and a zero make exactly the eight bytes being replaced, so the
  // length stays 512 and the kind lands at offset 9.
  s.replace(3, 8, std::string("APJ&WN") + static_cast<char>(kind) + '\0');
  put16(s, 11, 512);
  s[13] = 4;       // sectors per cluster
  put16(s, 14, 1);  // reserved
  s[16] = 2;
  put16(s, 17, 512);  // root entries
  s[21] = '\xF8';
  put16(s, 22, 12);  // sectors per FAT
  put16(s, 24, 63);
  put16(s, 26, 255);
  s[36] = '\x80';
  // Fix 2 turns 0x29 into 0x28 here. The program accepts either value and refuses others, so
  // passing 0x00 produces a sector of a known kind that still can't be patched.
  s[38] = static_cast<char>(extended_signature);
  s.replace(43, 11, "BOOT MGR   ");
  s.replace(54, 8, "FAT     ");
  s[510] = '\x55';
  s[511] = '\xAA';
  return s;
}

// Keeps the discs made during a test and offers them to every run started through patchpart().
// Tests that need other discs, or just some of these, call run() with their own environment
// instead.
class Patchpart : public ProgramTest {
 protected:
  // Disc n of the run: a 16384-sector image with a Boot Manager partition of
  // `bm_size` sectors at sector 63 and a Linux partition behind it.
  std::string disc(int n, unsigned char kind = 0x1C, unsigned bm_size = 1985) {
    // The default size fills the gap exactly: 63 + 1985 = 2048, where the second partition starts.
    // A larger bm_size would overlap it; smaller ones are fine. Type a is what the program looks
    // for in the table.
    const std::string path = make_disc_image(scratch / ("disc" + std::to_string(n) + ".img"), 16384,
                                             "label: dos\nlabel-id: 0x1234abcd\nstart=63, size=" +
                                                 std::to_string(bm_size) +
                                                 ", type=a\nstart=2048, size=14336, type=83, bootable\n");
    write_image_sector(path, 63, boot_manager_sector(kind));
    discs.push_back("ZVX_DISC_" + std::to_string(n) + "=" + path);
    return path;
  }
  RunResult patchpart(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    // The registered discs go after the variables the caller passed in.
    env.insert(env.end(), discs.begin(), discs.end());
    return run("patchpart", args, {.env = env});
  }
  std::vector<std::string> discs;
};

// With no switch the fix number stays 0. The partition is still examined and its kind printed, but
// change_sector refuses the number before the write, and the refusal doesn't count as a failure.
TEST_F(Patchpart, WithoutAFixReportsEachKindAndWritesNothing) {
  const struct {
    unsigned char kind;
    const char* name;
  } kinds[] = {{0x1A, "IBM's old FDISK"}, {0x1C, "IBM's new FDISK"}, {0x1E, "IBM's old LVM"}, {0x1F, "IBM's new LVM"}};
  for (const auto& k : kinds) {
    // Each round makes disc 1 again, and without this the environment would gather several
    // ZVX_DISC_1 entries.
    discs.clear();
    const std::string path = disc(1, k.kind);
    const std::string before = read_file(path);
    const RunResult r = patchpart({"1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(k.name) + " Boot Manager found in primary partition 0 on disc 1\n");
    EXPECT_EQ(r.err, "Cannot apply unknown fix number 0\n");
    EXPECT_EQ(read_file(path), before);
  }
}

// The steps build on each other's sector and must run in this order. After the second, both fixes
// are in place; the third removes fix 2 while the 45 reserved sectors of fix 1 remain. The
// description omits counts that are 0, and a reserved count of 1, so those texts are expected to
// be absent.
TEST_F(Patchpart, FixesAreAppliedAndRemovedAndTheTableIsKept) {
  const std::string path = disc(1);
  const std::string table = sfdisk_dump(path);
  const struct {
    std::vector<std::string> args;
    const char* report;
    std::vector<std::string> present, absent;  // in file(1)'s description of the sector
  } steps[] = {
      {{"/2+", "1"}, "Successfully applied fix 2 to primary partition 0 on disc 1\n",
       {"BootSector (0x28)"}, {"sectors/cluster", "root entries", "sectors/FAT", "reserved sectors"}},
      {{"/1", "1"}, "Successfully applied fix 1 to primary partition 0 on disc 1\n",
       {"reserved sectors 45", "BootSector (0x28)"}, {"root entries"}},
      {{"-2-", "1"}, "Successfully removed fix 2 to primary partition 0 on disc 1\n",
       {"sectors/cluster 4", "root entries 512", "sectors/FAT 12", "reserved sectors 45"}, {"(0x28)"}},
      {{"/1-", "1"}, "Successfully removed fix 1 to primary partition 0 on disc 1\n",
       {"sectors/cluster 4", "root entries 512", "sectors/FAT 12"}, {"reserved sectors", "(0x28)"}},
  };
  for (const auto& step : steps) {
    const RunResult r = patchpart(step.args);
    EXPECT_EQ(r.status, 0) << step.args[0] << r.err;
    EXPECT_EQ(r.out, "IBM's new FDISK Boot Manager found in primary partition 0 on disc 1\n" + std::string(step.report));
    const std::string sector = read_image_sector(path, 63);
    const std::string type = file_type(sector);
    for (const auto& text : step.present) EXPECT_NE(type.find(text), std::string::npos) << step.args[0] << ": " << type;
    for (const auto& text : step.absent) EXPECT_EQ(type.find(text), std::string::npos) << step.args[0] << ": " << type;
    // The fixes belong in sector 63, so the partition table in sector 0 must read the same after
    // every step.
    EXPECT_EQ(sfdisk_dump(path), table);
  }
  // After both fixes were removed the sector is the one a FAT volume has.
  EXPECT_EQ(read_image_sector(path, 63), boot_manager_sector(0x1C));
  EXPECT_EQ(read_image_sector(path, 63).substr(54, 8), "FAT     ");
}

TEST_F(Patchpart, SettingsCarryOverToLaterDiscs) {
  const std::string one = disc(1), two = disc(2), three = disc(3);
  // Each number is queued with the fix in force at that point: discs 1 and 2 get fix 2 applied,
  // disc 3 gets fix 1 removed.
  const RunResult r = patchpart({"/2", "1", "2", "/1-", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_image_sector(one, 63).substr(54, 8), "BOOTMGR ");
  EXPECT_EQ(read_image_sector(two, 63).substr(54, 8), "BOOTMGR ");
  EXPECT_EQ(read_image_sector(three, 63), boot_manager_sector(0x1C));  // fix 1 removed: reserved 1, as it was
  EXPECT_NE(r.out.find("Successfully removed fix 1 to primary partition 0 on disc 3\n"), std::string::npos);

  // Without disc numbers every disc is handled.
  const RunResult all = patchpart({"/2-"});
  EXPECT_EQ(all.status, 0);
  // Disc 3 never had fix 2, so removing it writes back the values already there and the sector
  // still matches.
  for (const auto& path : {one, two, three}) EXPECT_EQ(read_image_sector(path, 63), boot_manager_sector(0x1C));
}

TEST_F(Patchpart, FixOneNeedsRoomForTheReservedSectors) {
  // One sector short of the 45 that applying fix 1 reserves. Removing it needs just 1, so the same
  // partition passes the second run.
  const std::string path = disc(1, 0x1C, 44);
  const RunResult apply = patchpart({"/1+", "1"});
  EXPECT_EQ(apply.status, 0);
  EXPECT_EQ(apply.err, "Partition 0 on disc 1 is too small to apply this fix.\n");
  EXPECT_EQ(read_image_sector(path, 63), boot_manager_sector(0x1C));
  const RunResult remove = patchpart({"/1-", "1"});
  EXPECT_EQ(remove.err, "");
  EXPECT_NE(remove.out.find("Successfully removed fix 1"), std::string::npos);
}

TEST_F(Patchpart, PartitionsThatCannotBePatchedAreReportedAndLeftAlone) {
  const std::string path = disc(1);
  const struct {
    std::string sector;
    const char* out;
    const char* err;
  } cases[] = {
      {boot_manager_sector(0x1B), "The unrecognised Boot Manager found in primary partition 0 on disc 1 is being ignored.\n",
       ""},
      {boot_manager_sector(0x1C, 0x00), "IBM's new FDISK Boot Manager found in primary partition 0 on disc 1\n",
       "The EBPB in primary partition 0 on disc 1 has an incorrect signature.\n"},
      {std::string(512, '\0'), "", "Signature of boot record in block number 63 is invalid\n"},
  };
  for (const auto& c : cases) {
    // The cases fail at different checks, made in the order boot signature, kind, extended
    // signature. The zeroed sector fails the first, so nothing reaches standard output; the wrong
    // extended signature is found after the kind was printed.
    write_image_sector(path, 63, c.sector);
    const std::string before = read_file(path);
    const RunResult r = patchpart({"/2", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(path), before);
  }
}

TEST_F(Patchpart, APartitionPastTheEndFailsOnlyThatEntry) {
  // Made on a larger image, which is then cut short.
  const std::string path = make_disc_image(scratch / "cut.img", 20000,
                                           "label: dos\nstart=63, size=100, type=a\nstart=18000, size=100, type=a\n");
  write_image_sector(path, 63, boot_manager_sector(0x1F));
  // Leaves sectors 0 to 16383, so the table still lists a partition at 18000 that can't be read.
  // The entry at 63 is patched first, and the later read error alone makes the status 1.
  ASSERT_EQ(::truncate(path.c_str(), 16384 * 512), 0);
  const RunResult r = run("patchpart", {"/2", "1"}, {.env = {"ZVX_DISC_1=" + path}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "IBM's new LVM Boot Manager found in primary partition 0 on disc 1\n"
            "Successfully applied fix 2 to primary partition 0 on disc 1\n");
  EXPECT_EQ(r.err, "Physical disc 1: The sector was not found on the disc. reading block number 18000\n");
}

TEST_F(Patchpart, DiscsThatCannotBeUsedAreReportedAndTheOthersHandled) {
  const std::string good = disc(1);
  const std::string zero = make_disc_image(scratch / "zero.img", 64, "");
  const std::string empty = scratch.write("empty.img", "");
  const std::string tiny = scratch.write("tiny.img", std::string(100, 'x'));
  // Disc 9 supplies a valid Boot Manager image; the runs below pass it as disc 2. Its expected
  // output shows that opening and reading succeed and that the write is what fails.
  const std::string readonly = disc(9);
  ASSERT_EQ(::chmod(readonly.c_str(), 0444), 0);
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> env;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"ZVX_DISC_2=" + zero}, 0, "", "Signature of boot record in primary MBR is invalid\n"},
      {{"ZVX_DISC_2=" + empty}, 1, "", "Physical disc 2: The sector was not found on the disc. reading primary MBR\n"},
      {{"ZVX_DISC_2=" + tiny}, 1, "", "Physical disc 2: The sector was not found on the disc. reading primary MBR\n"},
      {{"ZVX_DISC_2=" + fifo}, 1, "", "The name is a directory or a special file, not a regular file. \"2:\"\n"},
      {{"ZVX_DISC_2=" + scratch / "missing.img"}, 1, "", "The file was not found. \"2:\"\n"},
      {{"ZVX_DISC_2=" + good, "ZVX_DISC_2_GEOMETRY=255"}, 1, "", "A parameter is not valid. \"2:\"\n"},
      {{"ZVX_DISC_2=" + good, "ZVX_DISC_2_GEOMETRY=255,0"}, 1, "",
       "Disc 2: reports 0 sectors per track, so PATCHPART cannot address its sectors. Give the disc a geometry with "
       "ZVX_DISC_n_GEOMETRY=heads,sectors.\n\n"},
      {{"ZVX_DISC_2=" + good, "ZVX_DISC_2_GEOMETRY=0,63"}, 1, "\n",
       "Disc 2: reports 0 heads, so PATCHPART cannot address its sectors. Give the disc a geometry with "
       "ZVX_DISC_n_GEOMETRY=heads,sectors.\n\n"},
      {{"ZVX_DISC_2=" + readonly}, 1, "IBM's new FDISK Boot Manager found in primary partition 0 on disc 2\n",
       "Physical disc 2: The disc or file system is write-protected. writing block number 63\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("ZVX_DISC_1=" + good);
    const std::string before = read_file(good), ro_before = read_file(readonly);
    // Disc 2 first, then disc 1, which is still patched.
    const RunResult r = run("patchpart", {"/2", "2", "1"}, {.env = env});
    EXPECT_EQ(r.status, c.status) << c.env[0];
    EXPECT_EQ(r.err, c.err) << c.env[0];
    // Cuts the output where disc 1's report begins, leaving what disc 2 printed: nothing for most
    // cases, an empty line for zero heads, the kind line for the read-only image.
    EXPECT_EQ(r.out.substr(0, r.out.find("IBM's new FDISK Boot Manager found in primary partition 0 on disc 1")),
              c.out)
        << c.env[0];
    EXPECT_NE(r.out.find("Successfully applied fix 2 to primary partition 0 on disc 1\n"), std::string::npos);
    EXPECT_EQ(read_file(readonly), ro_before);
    // Disc 1 was patched by this run, and some cases use the same image as disc 2 as well, so the
    // next case gets a fresh sector.
    write_image_sector(good, 63, boot_manager_sector(0x1C));
  }
  // Just disc 1 is configured, so opening number 3 fails.
  const RunResult missing = run("patchpart", {"/2", "3"}, {.env = {"ZVX_DISC_1=" + good}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "The disc does not exist. \"3:\"\n");
}

TEST_F(Patchpart, ALoopOfExtendedPartitionsIsNotFollowed) {
  const std::string path = make_disc_image(scratch / "loop.img", 16384,
                                           "label: dos\nstart=63, size=1985, type=a\nstart=4096, size=8192, type=5\n");
  write_image_sector(path, 63, boot_manager_sector(0x1C));
  // The extended boot record links back to itself.
  std::string ebr(512, '\0');
  // Table entries start at 446 and take 16 bytes, with the type at byte 4, so this is the second
  // entry's type at offset 466. Its start stays 0, which, counted from the extended partition, is
  // this same sector.
  ebr[446 + 16 + 4] = 0x05;
  ebr[510] = '\x55';
  ebr[511] = '\xAA';
  write_image_sector(path, 4096, ebr);
  // Without a disc number the program counts the discs itself. A walk along the chain would never
  // end, whereas the primary table alone is enough to patch partition 0.
  const RunResult r = run("patchpart", {"/2"}, {.env = {"ZVX_DISC_1=" + path}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Successfully applied fix 2 to primary partition 0 on disc 1\n"), std::string::npos);
  EXPECT_EQ(read_image_sector(path, 4096), ebr);
}

TEST_F(Patchpart, NoBootManagerPartition) {
  const std::string path = make_disc_image(scratch / "plain.img", 4096, "label: dos\nstart=2048, type=83\n");
  const RunResult r = run("patchpart", {"/2"}, {.env = {"ZVX_DISC_1=" + path}});
  // Finding nothing to patch is reported on standard error but isn't a disc failure.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "A Boot Manager partition was not found on disc 1\n");
}

TEST_F(Patchpart, CommandLineErrors) {
  const std::string path = disc(1);
  const std::string before = read_file(path);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"/x"}, "Unknown switch \"x\" in \"/x\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2x", "1"}, "Unknown switch \"x\" in \"/2x\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2", "one"}, "Too many operands: \"one\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2", ""}, "Too many operands: \"\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2", "1x"}, "Too many operands: \"1x\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2", "99999999999"}, "Too many operands: \"99999999999\".\nUsage: " + std::string(usage) + "\n"},
      {{"/2", "1", "/x"}, "Unknown switch \"x\" in \"/x\".\nUsage: " + std::string(usage) + "\n"},
      {{"/99999999999", "1"}, "The value of option /fix number is not acceptable.\nUsage: " + std::string(usage) + "\n"},
  };
  // The case with "1" before "/x" matters most: disc 1 is already queued when the bad switch is
  // met, yet parsing ends the run before any disc is opened.
  for (const auto& c : cases) {
    const RunResult r = patchpart(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, "");
  }
  // One comparison after the loop suffices, as a write by any of the runs would still show.
  EXPECT_EQ(read_file(path), before);
  // Several numbers in one switch: the last is the fix; "0x" numbers read as hexadecimal.
  const RunResult r = patchpart({"/1+/0x2", "1"});
  EXPECT_NE(r.out.find("Successfully applied fix 2"), std::string::npos) << r.err;
  const RunResult help = patchpart({"/?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: " + std::string(usage)), std::string::npos);
}

}  // namespace
}  // namespace zvx::test
