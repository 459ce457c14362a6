// The readers on memory buffers: hand-made headers for the cases real
// archivers do not make, truncation at every length, damaged pointers.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>

#include "archive/recorder.h"
#include "archive/zoo_writer.h"
#include "aid/crc.h"

namespace zvx::test {
namespace {

// Low byte first: le(0x2821, 2) gives 0x21 then 0x28. Bits above the asked width are dropped, and
// bytes must not exceed 8, since a 64-bit value cannot be shifted by 64.
std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  return out;
}

// A tar header block. magic: "ustar\0" + "00" (POSIX) or "ustar  \0" (GNU).
std::string tar_header(const std::string& name, std::uint64_t size, std::int64_t mtime, char type,
                       const std::string& magic = std::string("ustar\0" "00", 8), const std::string& prefix = "",
                       bool base256_size = false, bool base256_time = false) {
  // Zero filling leaves each field not set below empty. A name longer than 100 bytes is cut to the
  // field.
  std::string h(512, '\0');
  h.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
  h.replace(100, 8, "0000644\0", 8);
  // The marker byte sits at 124 and the value is stored high byte first, ending at 135. For 1 <<
  // 40 the single set byte lands at 135 - 5 = 130.
  if (base256_size) {
    h[124] = static_cast<char>(0x80);
    for (int i = 0; i < 8; ++i) h[135 - i] = static_cast<char>(size >> (8 * i) & 0xFF);
  } else {
    char text[13];
    // Eleven octal digits and the NUL fill the 12-byte field exactly. 5 << 30 is a 5 followed by
    // ten octal zeros, so a size over 4 GiB still fits; 8 GiB would not.
    std::snprintf(text, sizeof text, "%011llo", static_cast<unsigned long long>(size));
    h.replace(124, 12, text, 12);
  }
  if (base256_time) {
    // From the ninth byte on, the top byte of the 64-bit value is repeated, which extends the
    // sign: -86400 fills the front with 0xFF. Byte 136 is then overwritten with the marker for the
    // sign.
    for (int i = 0; i < 12; ++i) h[147 - i] = static_cast<char>(static_cast<std::uint64_t>(mtime) >> (8 * std::min(i, 7)) & 0xFF);
    h[136] = static_cast<char>(mtime < 0 ? 0xFF : 0x80);
  } else {
    char text[13];
    std::snprintf(text, sizeof text, "%011llo", static_cast<unsigned long long>(mtime));
    h.replace(136, 12, text, 12);
  }
  h[156] = type;
  h.replace(257, magic.size(), magic);
  h.replace(345, prefix.size(), prefix);
  // The checksum has to come last because it covers every other field. Its own eight bytes count
  // as blanks; six octal digits and a NUL then replace seven of them. The largest possible sum,
  // 512 * 255 = 130560, fits six digits.
  std::memset(h.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  char text[8];
  std::snprintf(text, sizeof text, "%06o", sum);
  h.replace(148, 7, text, 7);
  return h;
}

// Member data that is neither zero nor a valid header: a reader that failed to skip it would stop
// at a wrong checksum and miss the next member.
std::string blocks(std::size_t n) { return std::string(512 * n, 'd'); }
const std::string tar_end(1024, '\0');

// Packs years since 1980 from bit 9, the month from bit 5 and the day below: 2000-01-01 is 20 *
// 512 + 32 + 1 = 0x2821.
std::uint16_t date_of(int y, int m, int d) { return static_cast<std::uint16_t>((y - 1980) << 9 | m << 5 | d); }

// Keeps the order of delivery, so comparing the result checks the order as well as the names.
std::vector<std::string> names(const std::vector<Member>& members) {
  std::vector<std::string> out;
  for (const Member& m : members) out.push_back(m.name);
  return out;
}

TEST(TarReader, MemberKindsNamesAndNumbers) {
  const std::int64_t y2000 = 946684800;
  // Several members claim gigabytes that the buffer does not hold. They are still listed, because
  // the reader delivers a member before it skips the data, and the skip stops at the end. The pax
  // record lengths count their own digits, the blank and the newline: 17 + 19 = 36. The damaged
  // header has its first letter changed after the checksum was made.
  const struct {
    const char* what;
    std::string archive;
    std::vector<std::string> names;
    std::uint64_t first_size;
  } cases[] = {
      {"a size over 4 GiB in octal", tar_header("big", 5ULL << 30, y2000, '0') + tar_end, {"big"}, 5ULL << 30},
      {"a base-256 size", tar_header("huge", 1ULL << 40, y2000, '0', std::string("ustar\0" "00", 8), "", true) + tar_end,
       {"huge"}, 1ULL << 40},
      {"a GNU long name names the next member",
       tar_header("././@LongLink", 120, 0, 'L', "ustar  \0") + std::string(120, 'n') + std::string(392, '\0') +
           tar_header("short", 3, y2000, '0', "ustar  \0") + blocks(1) + tar_end,
       {std::string(120, 'n')}, 3},
      {"a pax path and size",
       tar_header("PaxHeader", 36, 0, 'x') + "17 path=pax/name\n" + "19 size=1234567890\n" + std::string(512 - 36, '\0') +
           tar_header("ustar-name", 0, y2000, '0') + tar_end,
       {"pax/name"}, 1234567890},
      {"the prefix after the POSIX magic", tar_header("leaf", 0, y2000, '0', std::string("ustar\0" "00", 8), "pre/fix") + tar_end,
       {"pre/fix/leaf"}, 0},
      {"no prefix after the GNU magic", tar_header("leaf", 0, y2000, '0', "ustar  \0", "atime-bytes") + tar_end, {"leaf"}, 0},
      {"a link's size carries no data",
       tar_header("link", 700, y2000, '1') + tar_header("next", 0, y2000, '0') + tar_end, {"link", "next"}, 700},
      {"a contiguous file carries data",
       tar_header("contiguous", 600, y2000, '7') + blocks(2) + tar_header("next", 0, y2000, '0') + tar_end,
       {"contiguous", "next"}, 600},
      {"a damaged checksum ends the listing",
       tar_header("good", 0, y2000, '0') + std::string(1, 'x') + tar_header("bad", 0, y2000, '0').substr(1) + tar_end,
       {"good"}, 0},
  };
  for (const auto& c : cases) {
    const std::vector<Member> members = read_memory(ArchiveKind::tar, c.archive);
    EXPECT_EQ(names(members), c.names) << c.what;
    // An empty listing has already failed the comparison of names; the guard only keeps members[0]
    // valid.
    if (!members.empty()) {
      EXPECT_EQ(members[0].unpacked, c.first_size) << c.what;
    }
  }
}

TEST(TarReader, TimesAndAttributes) {
  // Times count in units of two seconds. 3661 seconds is 01:01:01, whose odd second halves to 0,
  // leaving hour and minute bits only; 23:59:58 ends in 29. The fourth time is the last that the
  // words can hold, and the fifth clamps to it.
  const struct {
    std::int64_t mtime;
    bool base256;
    std::uint16_t date, time;
  } times[] = {
      {0, false, date_of(1980, 1, 1), 0},                 // 1970 clamps to 1980, never wraps
      {-86400, true, date_of(1980, 1, 1), 0},             // before 1970, base-256
      {946684800 + 3661, false, date_of(2000, 1, 1), 1 << 11 | 1 << 5},
      {4354819198, false, date_of(2107, 12, 31), 23 << 11 | 59 << 5 | 29},
      {5000000000, false, date_of(2107, 12, 31), 23 << 11 | 59 << 5 | 29},
  };
  for (const auto& t : times) {
    const auto m = read_memory(ArchiveKind::tar,
                               tar_header("f", 0, t.mtime, '0', std::string("ustar\0" "00", 8), "", false, t.base256) + tar_end);
    ASSERT_EQ(m.size(), 1u) << t.mtime;
    EXPECT_EQ(m[0].date, t.date) << t.mtime;
    EXPECT_EQ(m[0].time, t.time) << t.mtime;
  }
  // Hidden is the member's own name starting with a dot; "./" is no such name.
  const auto m = read_memory(ArchiveKind::tar, tar_header("./", 0, 0, '5') + tar_header("./plain", 0, 0, '0') +
                                                   tar_header("./dir/.hidden", 0, 0, '0') + tar_header("./sym", 0, 0, '2') +
                                                   tar_end);
  // The indexing below needs all four members, so a wrong count ends the test here.
  ASSERT_EQ(m.size(), 4u);
  // The trailing slash belongs to the base name "./" and is dropped before the dot test, which
  // leaves ".", a name that does not count as hidden.
  EXPECT_EQ(m[0].attributes, 0x10);
  // Mode 0644 in the header grants owner write, so the read-only bit stays clear here and in the
  // other members.
  EXPECT_EQ(m[1].attributes, 0);
  EXPECT_EQ(m[2].attributes, 0x02);
  EXPECT_EQ(m[2].base_name, ".hidden");
  // Link and device types get 0x04; type 2 is a symbolic link.
  EXPECT_EQ(m[3].attributes, 0x04);
}

// A ZIP archive whose one member is larger than 4 GiB: its sizes live in
// the ZIP64 extra field, and the end records point through ZIP64 too.
std::string zip64_archive(std::uint64_t unpacked, std::uint64_t packed) {
  const std::string name = "big.bin";
  // Both 32-bit sizes are all ones, which sends the reader to the extra field. That field takes 20
  // bytes: a 2-byte id, a 2-byte length and two 8-byte sizes, unpacked first. The upper half of
  // the external attributes, 0x81A4, is the Unix mode 0100644.
  std::string central = le(0x02014B50, 4) + le(0x031E, 2) + le(45, 2) + le(0, 2) + le(0, 2) + le(0x5A21, 2) +
                        le(0x5821, 2) + le(0, 4) + le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) + le(name.size(), 2) +
                        le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0x81A40000, 4) + le(0, 4) + name +
                        le(1, 2) + le(16, 2) + le(unpacked, 8) + le(packed, 8);
  // No local header or data is written, so the directory opens the file. Its length therefore
  // doubles as the offset of the ZIP64 end record, which the locator stores.
  const std::uint64_t directory_at = 0;
  // The record's size field leaves out the signature and itself: 56 bytes in all, less 12, is 44.
  std::string end64 = le(0x06064B50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) + le(1, 8) +
                      le(1, 8) + le(central.size(), 8) + le(directory_at, 8);
  std::string locator = le(0x07064B50, 4) + le(0, 4) + le(central.size(), 8) + le(1, 4);
  // Counts, size and offset are all ones, so the true values must come from the ZIP64 record. The
  // last two bytes are the comment length, which the test below replaces.
  std::string end = le(0x06054B50, 4) + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2) + le(0xFFFFFFFF, 4) +
                    le(0xFFFFFFFF, 4) + le(0, 2);
  return central + end64 + locator + end;
}

TEST(ZipReader, Zip64SizesAndEndRecords) {
  // Neither size fits in 32 bits, so a reader that ignored the extra field could not report them.
  const auto m = read_memory(ArchiveKind::zip, zip64_archive(6ULL << 30, 5ULL << 30));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].unpacked, 6ULL << 30);
  EXPECT_EQ(m[0].packed, 5ULL << 30);
  EXPECT_EQ(m[0].attributes, 0);
  // A file shorter than an end record is no archive; a 65,535-byte comment
  // still leaves the end record within reach.
  EXPECT_TRUE(read_memory(ArchiveKind::zip, "PK\x05\x06").empty());
  const std::string archive = zip64_archive(1, 1);
  // 65535 is the longest comment that the two-byte length can state. It puts the start of the
  // 22-byte end record 65557 bytes before the end of the file.
  std::string commented = archive.substr(0, archive.size() - 2) + le(65535, 2) + std::string(65535, 'c');
  EXPECT_EQ(read_memory(ArchiveKind::zip, commented).size(), 1u);
}

TEST(ArcReader, ShortHeadersOfMethodOneAndTheMarker) {
  // A method 1 header stops after its last two-byte word, while the method 2 header below has four
  // more bytes for the unpacked size. Reading those four here would swallow "abc" and the start of
  // the next member. The stored size, 3, serves as both sizes.
  const std::string stored1 = std::string("\x1A\x01", 2) + std::string("OLD.TXT\0\0\0\0\0\0", 13) + le(3, 4) + le(0x2821, 2) +
                              le(0, 2) + le(0, 2) + "abc";
  const std::string stored2 = std::string("\x1A\x02", 2) + std::string("NEW.TXT\0\0\0\0\0\0", 13) + le(2, 4) + le(0x2821, 2) +
                              le(0, 2) + le(0, 2) + le(2, 4) + "xy";
  const std::string end("\x1A\x00", 2);
  const auto m = read_memory(ArchiveKind::arc, stored1 + stored2 + end);
  ASSERT_EQ(names(m), (std::vector<std::string>{"OLD.TXT", "NEW.TXT"}));
  EXPECT_EQ(m[0].unpacked, 3u);
  // Only the leading marker byte differs from a good archive, and nothing may be listed.
  EXPECT_TRUE(read_memory(ArchiveKind::arc, "x" + stored2.substr(1) + end).empty());
}

// A RAR 4 block with its header CRC.
std::string rar_block(std::uint8_t type, std::uint16_t flags, const std::string& body) {
  // The size field counts the seven fixed bytes (CRC, type, flags and size) plus the body. Data
  // that follows a block is not counted; the caller appends it.
  std::string head = std::string(1, static_cast<char>(type)) + le(flags, 2) + le(7 + body.size(), 2) + body;
  CRC32 crc;
  crc.update(head.data(), head.size());
  // The header CRC is the low half of a CRC-32 over everything after the CRC field itself.
  return le(crc.value() & 0xFFFF, 2) + head;
}

TEST(RarReader, LargeMembersAndSelfExtractors) {
  const std::string marker("Rar!\x1A\x07\x00", 7);
  const std::string main = rar_block(0x73, 0, std::string(6, '\0'));
  const std::string name = "dir\\large.bin";
  // With the large-file flag the high halves of both sizes come before the name.
  const std::string file = rar_block(0x74, 0x8100,
                                     le(4, 4) + le(5, 4) + std::string(1, '\2') + le(0, 4) + le(0x21, 4) + std::string(2, '\0') +
                                         le(name.size(), 2) + le(0x20, 4) + le(1, 4) + le(2, 4) + name);
  const std::string end = rar_block(0x7B, 0, "");
  // Four bytes of data stand in the buffer although the packed size says 4 GiB more, so the test
  // needs no huge input.
  const std::string archive = marker + main + file + "data" + end + "after the end block";
  const auto m = read_memory(ArchiveKind::rar, archive);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].name, name);
  EXPECT_EQ(m[0].base_name, "large.bin");
  // The high halves are 1 and 2, the low halves 4 and 5.
  EXPECT_EQ(m[0].packed, (1ULL << 32) + 4);
  EXPECT_EQ(m[0].unpacked, (2ULL << 32) + 5);
  EXPECT_EQ(m[0].attributes, 0x20);
  // A program in front, holding the marker's bytes without an archive after them.
  const std::string stub = "MZ program " + marker + "not a header at all" + std::string(100, 'x');
  // The search has to go on past the first marker, which has no valid block behind it, to reach
  // the real one.
  EXPECT_EQ(read_memory(ArchiveKind::rar, stub + archive).size(), 1u);
  EXPECT_TRUE(read_memory(ArchiveKind::rar, stub).empty());
}

TEST(ZooReader, NamesAndPointersThatGoBack) {
  // The first member checks that the directory is joined to the name, the second that a long name
  // takes the place of the short one.
  const std::vector<ZooMember> members = {{"readme.txt", "", "docs", "hi", date_of(2000, 1, 1), 0},
                                          {"long.txt", "a long name.txt", "", "x", date_of(1990, 5, 6), 0}};
  const auto m = read_memory(ArchiveKind::zoo, zoo_archive(members));
  ASSERT_EQ(names(m), (std::vector<std::string>{"docs/readme.txt", "a long name.txt"}));
  EXPECT_EQ(m[0].base_name, "readme.txt");
  // The last member's next pointer leads back to the first entry: the
  // listing ends instead of going round.
  const auto looped = read_memory(ArchiveKind::zoo, zoo_archive(members, 42));
  EXPECT_EQ(looped.size(), 2u);
}

TEST(Readers, MembersAreSelectedByTheirBaseNames) {
  const std::string archive = tar_header("dir/Read.Me", 0, 0, '0') + tar_header("dir/x.c", 0, 0, '0') + tar_end;
  // "*.me" has to match "Read.Me", so letter case does not count and the folder is left out of the
  // match. A member that matches no pattern is still delivered, only not selected.
  const auto m = read_memory(ArchiveKind::tar, archive, {"*.me", "none"});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(m[0].selected);
  EXPECT_FALSE(m[1].selected);
}

// Every fixture cut at every length lists a prefix of its full listing.
TEST(Readers, EveryTruncationListsAPrefix) {
  std::vector<std::pair<ArchiveKind, std::string>> inputs;
  DIR* dir = opendir(testdata("").c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir)) {
    const ArchiveKind kind = choose_archive_kind(e->d_name, ArchiveKind::by_extension);
    // A file whose name gives no archive kind is passed over.
    if (kind != ArchiveKind::by_extension) inputs.emplace_back(kind, read_file(testdata(e->d_name)));
  }
  closedir(dir);
  // The date word 33 is 1 << 5 | 1, the first day of 1980.
  inputs.emplace_back(ArchiveKind::zoo, zoo_archive({{"a.txt", "", "d", "abc", 33, 0}, {"b", "bee", "", "", 33, 0}}));
  // The long name is 200 bytes but its data fills a whole block, so cuts also fall in the padding.
  inputs.emplace_back(ArchiveKind::tar, tar_header("././@LongLink", 200, 0, 'L') + std::string(512, 'n') +
                                            tar_header("x", 10, 0, '0') + blocks(1) + tar_header("y", 0, 0, '5') + tar_end);
  inputs.emplace_back(ArchiveKind::zip, zip64_archive(7ULL << 30, 1));
  // Three inputs are built above, so at least 13 must come from the directory. Without this check,
  // missing fixtures would let the test pass unnoticed.
  ASSERT_GT(inputs.size(), 15u);
  for (const auto& [kind, bytes] : inputs) {
    const std::vector<Member> full = read_memory(kind, bytes);
    // Starts with the empty input and stops one byte short of the whole. Each round copies and
    // reads the prefix again, so the cost grows with the square of a fixture's size.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<Member> part = read_memory(kind, bytes.substr(0, n));
      // Checked first so that full[i] stays in range below. A cut may lose members but may not add
      // or alter one, and the comparison covers every field.
      ASSERT_LE(part.size(), full.size()) << n;
      for (std::size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], full[i]) << "cut at " << n;
    }
  }
}

}  // namespace
}  // namespace zvx::test
