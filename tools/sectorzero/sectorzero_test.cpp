/*
 * Runs SECTORZERO against disc image files and compares its status, messages and the bytes it
 * leaves behind. The environment variables ZVX_DISC_1 and ZVX_DISC_2 tie disc numbers to images,
 * which the fixture or the single tests build in the scratch folder. Contents are read before a
 * run and compared afterwards, so a test shows both what was replaced and what had to stay. The
 * last test goes further and starts the rewritten image in an emulator.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/discs.h"
#include "support/scratch.h"

namespace zvx::test {
namespace {

// Has to match the program's own usage text character for character, because error output is
// compared whole.
const std::string usage = "SECTORZERO [/?] Disc numbers ...";

// Gives each region of sector 0 its own filler, so that a range copied from the wrong place, or
// not copied, shows up in a comparison.
class Sectorzero : public ProgramTest {
 protected:
  // A partitioned image whose sector 0 carries old boot code (0xCC) and
  // partition name records ("NAMES...") in front of the table.
  std::string disc(const std::string& name, const std::string& script = "label: dos\nlabel-id: 0xDEADBEEF\n"
                                                                          "start=2048, size=2048, type=83, bootable\n"
                                                                          "start=4096, type=7\n") {
    const std::string path = make_disc_image(scratch / name, 8192, script);
    std::string sector = read_image_sector(path, 0);
    for (std::size_t i = 0; i < 394; ++i) sector[i] = '\xCC';
    // The letters depend on the offset (394 % 26 = 4, so the run starts with 'E'), which makes a
    // copy shifted by a byte visible.
    for (std::size_t i = 394; i < 430; ++i) sector[i] = static_cast<char>('A' + i % 26);
    // Offsets 430 to 439 belong to no kept range, so this filler must disappear.
    for (std::size_t i = 430; i < 440; ++i) sector[i] = '\x11';
    // Offset 444 follows the four signature bytes at 440 and precedes the table at 446. The test
    // below expects it back, so the kept signature range must reach beyond those four bytes.
    sector[444] = '\x5A';  // beside the disc signature
    write_image_sector(path, 0, sector);
    return path;
  }
};

TEST_F(Sectorzero, NewCodeInPlaceTableAndDiscSignatureKept) {
  const std::string one = disc("one.img"), two = disc("two.img");
  // One copy serves for both images, since both come from the same script and the same filler.
  const std::string old_sector = read_image_sector(one, 0);
  const std::string tables[] = {sfdisk_dump(one), sfdisk_dump(two)};
  const RunResult r = run("sectorzero", {"1", "2"}, {.env = {"ZVX_DISC_1=" + one, "ZVX_DISC_2=" + two}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Disc 1: sector 0 now holds the new boot code; its partition table and disc signature were kept.\n"
            "Disc 2: sector 0 now holds the new boot code; its partition table and disc signature were kept.\n");
  const std::string image = read_file(BOOT_IMAGE);
  ASSERT_EQ(image.size(), 512u);
  for (int i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? one : two;
    const std::string sector = read_image_sector(path, 0);
    EXPECT_EQ(sector.substr(0, 394), image.substr(0, 394));                 // code, texts
    EXPECT_EQ(sector.substr(394, 36), old_sector.substr(394, 36));          // name records
    EXPECT_EQ(sector.substr(430, 10), std::string(10, '\0'));               // cleared
    // 440 + 72 = 512, so this comparison runs to the end of the sector.
    EXPECT_EQ(sector.substr(440, 72), old_sector.substr(440, 72));          // signature, table, 55 AA
    EXPECT_EQ(sfdisk_dump(path), tables[i]);
    EXPECT_EQ(read_file(path).substr(512), read_file(one).substr(512));  // nothing else touched
  }
  EXPECT_NE(sfdisk_dump(one).find("label-id: 0xdeadbeef"), std::string::npos);
}

// The cases stop rewrite_disc at different steps: the missing image at opening, zero heads at the
// geometry check, the empty image at reading, the zeroed one at the signature, the GPT and volume
// images at the table check, and the read-only one at writing.
TEST_F(Sectorzero, SectorsThatAreNoPartitionTableAreLeftUntouched) {
  const std::string zero = make_disc_image(scratch / "zero.img", 64, "");
  const std::string gpt = make_disc_image(scratch / "gpt.img", 8192, "label: gpt\nstart=2048, type=L\n");
  // The signature is valid here, so only the table check can refuse it: the first entry's boot
  // indicator is 7F, neither 00 nor 80, and is reported as entry 1.
  std::string vbr(512, '\x7F');  // a volume boot record: code where the table would be
  vbr[510] = '\x55';
  vbr[511] = '\xAA';
  const std::string volume = scratch.write("volume.img", vbr + std::string(512, '\0'));
  const std::string empty = scratch.write("empty.img", "");
  const std::string readonly = disc("readonly.img");
  ASSERT_EQ(::chmod(readonly.c_str(), 0444), 0);
  const std::string good = disc("good.img");
  const struct {
    std::string image;
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {zero, {}, "Disc 1: sector 0 has no boot record signature (55 AA); nothing was written.\n"},
      {gpt, {},
       "Disc 1: sector 0 is not a classic partition table (it protects a GUID partition table); writing boot code "
       "there would destroy it, so nothing was written.\n"},
      {volume, {},
       "Disc 1: sector 0 is not a classic partition table (entry 1 has the boot indicator 7F); writing boot code "
       "there would destroy it, so nothing was written.\n"},
      {readonly, {},
       "The disc or file system is write-protected.\nDisc 1: sector 0 could not be read or written.\n"},
      {empty, {}, "The sector was not found on the disc.\nDisc 1: sector 0 could not be read or written.\n"},
      {good, {"ZVX_DISC_1_GEOMETRY=0,63"},
       "Disc 1: reports 0 heads, so SECTORZERO cannot address its sectors. Give the disc a geometry with "
       "ZVX_DISC_n_GEOMETRY=heads,sectors.\n"},
      {scratch / "missing.img", {}, "The file was not found. \"1:\"\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("ZVX_DISC_1=" + c.image);
    env.push_back("ZVX_DISC_2=" + good);
    const std::string before = read_file(c.image), good_before = read_file(good);
    // The first disc fails, so the second is not touched.
    const RunResult r = run("sectorzero", {"1", "2"}, {.env = env});
    EXPECT_EQ(r.status, 1) << c.image;
    // Equality also rules out a message about disc 2, which would follow if the program went on
    // after the failure.
    EXPECT_EQ(r.err, c.err) << c.image;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(c.image), before) << c.image;
    EXPECT_EQ(read_file(good), good_before);
  }
}

TEST_F(Sectorzero, CommandLineErrorsTouchNoDisc) {
  const std::string path = disc("one.img");
  const std::string before = read_file(path);
  // Two cases put a valid "1" before the faulty operand, to show that disc 1 is not written while
  // the line is still being read. "+2" is refused because std::from_chars accepts no plus sign.
  // The case without operands ends in an additional newline, which run() writes itself.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "Nothing to do: at least one operand is required.\nUsage: " + usage + "\n\n"},
      {{"/x"}, "Unknown switch \"x\" in \"/x\".\nUsage: " + usage + "\n"},
      {{"1", "-q"}, "Unknown switch \"q\" in \"-q\".\nUsage: " + usage + "\n"},
      {{"one"}, "Too many operands: \"one\".\nUsage: " + usage + "\n"},
      {{"1", "+2"}, "Too many operands: \"+2\".\nUsage: " + usage + "\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = run("sectorzero", c.args, {.env = {"ZVX_DISC_1=" + path}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // One comparison after the loop is enough, as a write by any of the runs would still show.
  EXPECT_EQ(read_file(path), before);
  const RunResult help = run("sectorzero", {"-?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: " + usage), std::string::npos);
}

// Boots the rewritten disc in an emulated PC: the active partition's boot
// sector writes "OK" to the debug port 0xE9 and ends the emulator through
// its exit port. Opt in with ZVX_TEST_QEMU=1 (needs qemu-system-i386).
TEST_F(Sectorzero, BootsTheActivePartitionInAnEmulator) {
  const char* opt_in = std::getenv("ZVX_TEST_QEMU");
  if (!opt_in || std::string(opt_in) != "1") GTEST_SKIP() << "set ZVX_TEST_QEMU=1 to boot an emulator";
  // The second partition is the active one here, unlike in the fixture's default, so code that
  // simply started the first entry would fail.
  const std::string path = disc("boot.img",
                                "label: dos\nstart=2048, size=2048, type=83\nstart=4096, type=83, bootable\n");
  std::string marker(512, '\xF4');  // hlt, should anything go wrong
  // mov al,'O'; out 0xE9,al; mov al,'K'; out 0xE9,al; mov al,0x10; out 0xF4,al; hlt; jmp $-1
  const std::string code = "\xB0O\xE6\xE9\xB0K\xE6\xE9\xB0\x10\xE6\xF4\xF4\xEB\xFD";
  // Replaces the first 15 bytes only; the closing jump leads back to the hlt before it.
  marker.replace(0, code.size(), code);
  marker[510] = '\x55';
  marker[511] = '\xAA';
  // Sector 4096 is where the script starts the active partition.
  write_image_sector(path, 4096, marker);
  ASSERT_EQ(run("sectorzero", {"1"}, {.env = {"ZVX_DISC_1=" + path}}).status, 0);
  const std::string port = scratch / "port.txt";
  const RunResult r = run_command({"timeout", "120", "qemu-system-i386", "-nodefaults", "-display", "none",
                                   "-machine", "pc", "-drive", "file=" + path + ",format=raw,if=ide",
                                   "-debugcon", "file:" + port, "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"});
  // The exit device ends QEMU with (value << 1) | 1, so 0x10 gives 33. A boot that hangs is ended
  // by timeout with 124 instead.
  EXPECT_EQ(r.status, (0x10 << 1) | 1) << r.err;
  EXPECT_EQ(read_file(port), "OK");
}

}  // namespace
}  // namespace zvx::test
