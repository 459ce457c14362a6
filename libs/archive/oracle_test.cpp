// The readers against lsar (and zipinfo for ZIP's DOS dates) on real
// archives: the fixtures, archives made now by zip, tar, arj, arc and lha,
// and generated ZOO archives that lsar -t accepts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "archive/recorder.h"
#include "archive/zoo_writer.h"
#include "platform/utf8.h"

namespace zvx::test {
namespace {

// The few JSON values lsar -j writes: objects, arrays, strings, numbers.
struct Json {
  std::string text;  // strings (code points as UTF-32 units below 256 kept as bytes)
  bool wide = false;  // a string with a code point above 255
  double number = 0;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  Json value() {
    space();
    Json j;
    if (at('{')) {
      ++p_;
      while (space(), !at('}')) {
        const std::string key = value().text;
        space(), ++p_;  // ':'
        j.fields[key] = value();
        space();
        if (at(',')) ++p_;
      }
      ++p_;
    } else if (at('[')) {
      ++p_;
      while (space(), !at(']')) {
        j.items.push_back(value());
        space();
        if (at(',')) ++p_;
      }
      ++p_;
    } else if (at('"')) {
      for (++p_; p_ < s_.size() && s_[p_] != '"'; ++p_) {
        if (s_[p_] != '\\') {
          // lsar writes text as UTF-8; with -e iso-8859-1 each stored byte
          // is one code point below 256.
          const os::Utf8Char c = os::decode_utf8(s_, p_);
          if (c.length == 0) continue;
          if (c.code > 0xFF) j.wide = true;
          j.text.push_back(static_cast<char>(c.code & 0xFF));
          p_ += c.length - 1;
          continue;
        }
        const char e = s_[++p_];
        if (e == 'u') {
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(p_ + 1, 4), nullptr, 16));
          p_ += 4;
          if (code > 0xFF) j.wide = true;
          j.text.push_back(static_cast<char>(code & 0xFF));
        } else {
          j.text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        }
      }
      ++p_;
    } else {
      std::size_t used = 0;
      j.number = std::stod(s_.substr(p_), &used);
      p_ += used;
    }
    return j;
  }

 private:
  bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }
  void space() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  const std::string& s_;
  std::size_t p_ = 0;
};

// "2024-01-02 03:04:05 +0000" in the directory-entry words, clamped as ours.
void lsar_time(const std::string& text, std::uint16_t& date, std::uint16_t& time) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  // Days from the civil date.
  const int yy = y - (mo <= 2);
  const long era = (yy >= 0 ? yy : yy - 399) / 400;
  const long yoe = yy - era * 400;
  const long doy = (153 * (mo > 2 ? mo - 3 : mo + 9) + 2) / 5 + d - 1;
  const long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  os::pack_time(static_cast<std::int64_t>(days) * 86400 + h * 3600 + mi * 60 + s, date, time);
}

std::int64_t seconds(std::uint16_t date, std::uint16_t time) { return os::unpack_time(date, time); }

// ZIP's DOS dates as zipinfo -v shows them, member by member.
std::vector<std::pair<std::uint16_t, std::uint16_t>> zipinfo_dates(const std::string& path) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::pair<std::uint16_t, std::uint16_t>> dates;
  std::istringstream lines(run_command({"zipinfo", "-v", path}).out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("file last modified on (DOS date/time):");
    if (at == std::string::npos) continue;
    int y = 0, d = 0, h = 0, mi = 0, s = 0;
    char month[4] = {};
    std::sscanf(line.c_str() + at + 39, "%d %3s %d %d:%d:%d", &y, month, &d, &h, &mi, &s);
    int mo = 1;
    while (mo <= 12 && std::string(months[mo - 1]) != month) ++mo;
    dates.emplace_back(static_cast<std::uint16_t>((y - 1980) << 9 | mo << 5 | d),
                       static_cast<std::uint16_t>(h << 11 | mi << 5 | s / 2));
  }
  return dates;
}

// tar's member times as GNU tar shows them in full.
std::vector<std::pair<std::uint16_t, std::uint16_t>> tar_dates(const std::string& path) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> dates;
  std::istringstream lines(run_command({"tar", "--full-time", "-tvf", path}, {.env = {"TZ=UTC"}}).out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mode, owner, size, day, time;
    fields >> mode >> owner >> size >> day >> time;
    std::uint16_t d = 0, t = 0;
    lsar_time(day + " " + time, d, t);
    dates.emplace_back(d, t);
  }
  return dates;
}

// Our listing of `path` agrees with lsar's on names, sizes, dates (within
// two seconds) and attributes.
void expect_agreement(ArchiveKind kind, const std::string& path) {
  SCOPED_TRACE(path);
  const std::vector<Member> ours = read_path(kind, path);
  const RunResult lsar = run_command({"lsar", "-j", "-e", "iso-8859-1", path}, {.env = {"TZ=UTC"}});
  const Json listing = JsonReader(lsar.out).value();
  const std::vector<Json>& theirs = listing.fields.at("lsarContents").items;
  ASSERT_EQ(ours.size(), theirs.size());
  // lsar reads ZIP's extended times and tar times as 32-bit values; the DOS
  // dates of zipinfo and the full times of GNU tar say what is stored.
  const auto dates = kind == ArchiveKind::zip   ? zipinfo_dates(path)
                     : kind == ArchiveKind::tar ? tar_dates(path)
                                                : decltype(zipinfo_dates(path))();
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const Member& m = ours[i];
    const auto& f = theirs[i].fields;
    SCOPED_TRACE(m.name);
    const auto has = [&](const char* key) { return f.count(key) != 0; };
    const auto num = [&](const char* key) { return has(key) ? f.at(key).number : 0.0; };
    // Names: lsar shows "/" for every separator and no trailing one.
    std::string name = m.name;
    for (char& ch : name) {
      if (ch == '\\' && kind != ArchiveKind::tar && kind != ArchiveKind::zip) ch = '/';
    }
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (!f.at("XADFileName").wide) {
      EXPECT_EQ(name, f.at("XADFileName").text);
    }
    EXPECT_EQ(m.unpacked, static_cast<std::uint64_t>(num("XADFileSize")));
    // lsar counts a tar member's header block in its compressed size.
    if (kind != ArchiveKind::tar && has("XADCompressedSize")) {
      EXPECT_EQ(m.packed, static_cast<std::uint64_t>(num("XADCompressedSize")));
    }
    std::uint16_t date = 0, time = 0;
    if (kind == ArchiveKind::zip || kind == ArchiveKind::tar) {
      ASSERT_LT(i, dates.size());
      std::tie(date, time) = dates[i];
    } else if (has("XADLastModificationDate")) {
      lsar_time(f.at("XADLastModificationDate").text, date, time);
    }
    // lsar reads the Windows times of that LZH fixture as years past 20000.
    if (date != 0 && path.find("utf16") == std::string::npos) {
      EXPECT_LE(std::abs(seconds(m.date, m.time) - seconds(date, time)), 2);
    }
    // Attributes: DOS bits where the archive keeps them, else what a Unix
    // mode says (read-only, folder).
    const bool folder = num("XADIsDirectory") != 0;
    std::uint32_t expected = folder ? 0x10 : 0, mask = 0x11;
    if (has("ZipFileAttributes")) {
      expected = static_cast<std::uint32_t>(static_cast<std::int64_t>(num("ZipFileAttributes"))) & 0xFFFF;
      mask = 0xFFFF;
    } else if (has("XADPosixPermissions") || num("ARJOS") == 2 || (has("RAR5OS") && num("RAR5OS") == 1)) {
      const auto mode = static_cast<std::uint32_t>(has("XADPosixPermissions") ? num("XADPosixPermissions")
                                                   : has("RAR5OS")             ? num("RAR5Attributes")
                                                                               : num("XADDOSFileAttributes"));
      if (!(mode & 0200)) expected |= 0x01;
    } else if (has("XADDOSFileAttributes")) {
      expected |= static_cast<std::uint32_t>(num("XADDOSFileAttributes")) & 0xFFFF;
      mask = 0xFFFF;
    } else if (has("RAR5Attributes")) {
      expected |= static_cast<std::uint32_t>(num("RAR5Attributes")) & 0x37;
      mask = 0x37;
    }
    // LZH keeps DOS bits twice (the header's byte and an extended header);
    // lsar shows the byte, the readers the extended header.
    if (kind == ArchiveKind::lzh) mask = 0x11;
    EXPECT_EQ(m.attributes & mask, expected & mask);
  }
}

TEST(Oracle, FixturesAgreeWithLsar) {
  for (const char* name : {"rar.rar", "rar_noeof.rar", "rar_subblock.rar", "rar_compress_best.rar", "rar_windows.rar",
                           "rar_unicode.rar", "rar_multivolume.part0001.rar", "rar5_multiple_files.rar",
                           "rar5_fileattr.rar", "lha_header0.lzh", "lha_header1.lzh", "lha_header2.lzh",
                           "lha_header3.lzh", "lha_lh0.lzh", "lha_withjunk.lzh", "lha_filename_utf16.lzh"}) {
    expect_agreement(choose_archive_kind(name, ArchiveKind::by_extension), testdata(name));
  }
}

void set_time(const std::string& path, std::int64_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree with a folder, a long name, an empty member, a read-only and a
// hidden member, and times in 1980, 2000 and 2107.
class MadeArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.write("src/folder/a.txt", "hello\n");
    scratch.write("src/empty", "");
    scratch.write("src/readonly.txt", "ro\n");
    scratch.write("src/.hidden", "h\n");
    scratch.write("src/ro2.txt", "ro\n");
    chmod((scratch / "src/ro2.txt").c_str(), 0444);
    set_time(scratch / "src/ro2.txt", 961076731);
    scratch.write("src/a rather long member name that goes past twelve characters.txt", "long\n");
    chmod((scratch / "src/readonly.txt").c_str(), 0444);
    set_time(scratch / "src/folder/a.txt", 315532802);     // 1980-01-01 00:00:02
    set_time(scratch / "src/empty", 961076731);            // 2000-06-15 13:45:31
    set_time(scratch / "src/readonly.txt", 4354819198);    // 2107-12-31 23:59:58
    set_time(scratch / "src/folder", 946684800);
  }
  RunResult make(const std::vector<std::string>& argv) {
    RunResult r = run_command(argv, {.env = {"TZ=UTC"}, .directory = scratch / "src"});
    EXPECT_EQ(r.status, 0) << argv[0] << r.out << r.err;
    return r;
  }
  ScratchDir scratch;
};

TEST_F(MadeArchives, AgreeWithLsar) {
  make({"zip", "-qr", "../t.zip", "."});
  for (const char* format : {"gnu", "ustar", "pax"}) make({"tar", std::string("--format=") + format, "-cf", std::string("../t-") + format + ".tar", "."});
  // arj loops on names that start with a dot; arc keeps no folders and
  // short names only.
  make({"arj", "a", "-r", "-x.hidden", "../t.arj", "*"});
  make({"arc", "a", "../t.arc", "empty", "readonly.txt", ".hidden", "folder/a.txt"});
  // lha's headers hold times up to 2106 only.
  make({"lha", "a", "../t.lzh", "folder", "empty", "ro2.txt", ".hidden"});
  const struct {
    const char* name;
    ArchiveKind kind;
  } archives[] = {{"t.zip", ArchiveKind::zip}, {"t-gnu.tar", ArchiveKind::tar}, {"t-ustar.tar", ArchiveKind::tar},
                  {"t-pax.tar", ArchiveKind::tar}, {"t.arj", ArchiveKind::arj}, {"t.arc", ArchiveKind::arc},
                  {"t.lzh", ArchiveKind::lzh}};
  for (const auto& a : archives) {
    EXPECT_GE(read_path(a.kind, scratch / a.name).size(), 4u) << a.name;
    expect_agreement(a.kind, scratch / a.name);
  }
}

TEST(Oracle, GeneratedZooArchivesAgreeWithLsar) {
  ScratchDir scratch;
  const std::string path = scratch.write(
      "t.zoo", zoo_archive({{"readme.txt", "", "", "hello\n", 44 << 9 | 3 << 5 | 9, 13 << 11 | 45 << 5 | 14},
                            {"alongnam.txt", "a long member name.txt", "docs/sub", "long\n", 1 << 5 | 1, 0},
                            {"empty", "", "docs", "", 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29}}));
  const RunResult test = run_command({"lsar", "-t", path});
  ASSERT_EQ(test.status, 0) << test.out << test.err;
  expect_agreement(ArchiveKind::zoo, path);
}

}  // namespace
}  // namespace zvx::test
