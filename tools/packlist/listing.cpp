/*
 * Builds listing lines for archive members and holds the members of a sorted listing until they
 * are printed. LineWriter assembles a line in one reused buffer, and its write method prints that
 * line between two colour calls. Collection copies members in, charging their size to a byte count
 * checked against a limit, and returns false when that limit or the memory runs out. A path must
 * be given to begin_archive before the first add, and sort must run before write_all, which prints
 * and empties the collection.
 */
#include "listing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "aid/attributes.h"
#include "aid/numbers.h"
#include "con/colours.h"
#include "frame/frame.h"
#include "rtl/strings.h"

namespace zvx::packlist {

// The number is padded to 13 characters first, then grouped within that text. 4294967296 has three
// blanks in front, which its three commas use up. 99999999999 has just two, so it stays ungrouped.
// The buffer has room for 20 digits, six commas and the NUL.
std::string size_field(std::uint64_t value) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "%13" PRIu64, value);
  InsertCommas(text, static_cast<unsigned>(length));
  return text;
}

void append_safe_name(std::string& out, const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) {
      out.push_back('?');
    } else if (*p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {
      out.push_back('?');  // a C1 control character in UTF-8
      ++p;
    } else {
      out.push_back(static_cast<char>(*p));
    }
  }
}

// The result refers to line_, so the next call overwrites it.
const std::string& LineWriter::format(const ArchiveEntry& entry, const std::string& archive_path) {
  line_.clear();
  if (!options_.bare) {
    const std::uint32_t stamp = static_cast<std::uint32_t>(entry.date) << 16 | entry.time;
    // Members with equal stamps reuse the formatted text. The separate flag is needed because a
    // stamp of 0 is possible and equals the initial cached_stamp_.
    if (!cache_valid_ || stamp != cached_stamp_) {
      std::ostringstream text;
      format_file_time(text, entry.date, entry.time, options_.local_format);
      cached_time_ = text.str();
      // Short forms are padded so that the size columns line up; a longer one is kept whole.
      if (cached_time_.size() < 22) cached_time_.resize(22, ' ');
      cached_stamp_ = stamp;
      cache_valid_ = true;
    }
    line_ += cached_time_;
    line_ += ' ';
    line_ += size_field(entry.packed_size);
    line_ += ' ';
    line_ += size_field(entry.unpacked_size);
    line_ += ' ';
    line_ += format_attributes(entry.attributes);
    line_ += ' ';
  }
  if (options_.show_path) {
    line_ += '(';
    if (options_.terminal) {
      append_safe_name(line_, archive_path.c_str());
    } else {
      line_ += archive_path;
    }
    line_ += ") ";
  }
  const char* name = options_.full_names ? entry.name : entry.base_name;
  if (options_.terminal) {
    append_safe_name(line_, name);
  } else {
    line_ += name;
  }
  return line_;
}

void LineWriter::write(const ArchiveEntry& entry, const std::string& archive_path) {
  format(entry, archive_path);
  ChangeColour(entry.attributes, entry.base_name);
  std::cout.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  ResetColour();
  std::cout.put('\n');
}

bool SortKeys::parse(const char* text, int terminator, const char*& end, char& bad) {
  for (Slot& slot : slots) slot = Slot();
  const char* p = text;
  while (*p != '\0' && *p != terminator) {
    int direction = 1;
    if (*p == '+' || *p == '-') direction = *p++ == '-' ? -1 : 1;
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // strchr also finds the closing NUL of its string, so a sign with nothing after it needs the
    // second test. The sign itself, p[-1], is then reported.
    if (!std::strchr("NEDSGA", key) || key == '\0') {
      bad = *p != '\0' ? *p : p[-1];
      end = p;
      return false;
    }
    ++p;
    // Slots fill from the front without gaps. "DND+N-D" leaves D and N, both ascending; a sixth
    // different letter finds no free slot.
    for (Slot& slot : slots) {
      if (slot.key == key) break;  // the first occurrence decides
      if (slot.key == 0) {
        slot = {key, direction};
        break;
      }
    }
  }
  end = p;
  return true;
}

bool Collection::begin_archive(const std::string& path) {
  try {
    if (used_ + path.size() + sizeof(std::string) > limit_) return false;
    archives_.push_back(path);
    used_ += path.size() + sizeof(std::string);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Collection::reserve_more() {
  const std::size_t next = capacity_ == 0       ? 1
                           : capacity_ < 256    ? capacity_ * 2
                           : capacity_ < 65536  ? capacity_ * 4
                                                : capacity_ + 65536;
  // Charges just the added pointers; the members themselves are charged in add. sizeof does not
  // evaluate entries_[0], so an empty vector is fine here.
  const std::size_t cost = (next - capacity_) * sizeof(entries_[0]);
  if (used_ + cost > limit_) return false;
  try {
    entries_.reserve(next);
  } catch (const std::bad_alloc&) {
    return false;
  }
  used_ += cost;
  capacity_ = next;
  return true;
}

bool Collection::add(const ArchiveEntry& entry, std::uint64_t sequence) {
  if (entries_.size() == capacity_ && !reserve_more()) return false;
  const std::size_t length = std::strlen(entry.name);
  const std::size_t cost = sizeof(Collected) + length + 1;
  if (used_ + cost > limit_ || archives_.empty()) return false;
  try {
    auto c = std::make_unique<Collected>();
    c->date = entry.date;
    c->time = entry.time;
    c->attributes = entry.attributes;
    c->packed = entry.packed_size;
    c->unpacked = entry.unpacked_size;
    c->archive = static_cast<std::uint32_t>(archives_.size() - 1);
    c->name.assign(entry.name, length);
    // base_name must point into the same string as name, because the offset is their difference.
    c->base = static_cast<std::uint32_t>(entry.base_name - entry.name);
    const char* dot = std::strrchr(c->name.c_str(), '.');
    // Without a dot the offset is the name's length, so the extension compares as empty and sorts
    // first.
    c->extension = static_cast<std::uint32_t>(dot ? dot - c->name.c_str() : length);
    c->sequence = sequence;
    entries_.push_back(std::move(c));
  } catch (const std::bad_alloc&) {
    return false;
  }
  used_ += cost;
  return true;
}

namespace {

// Folders get 0 to 3 and other members 4 to 7, so a folder comes first whatever its other bits. A
// plain folder gives 3, a system file 5, a hidden file 6, a plain file 7.
int group(std::uint16_t attributes) {
  return (attributes & 0x10 ? 0 : 4) + (attributes & 0x04 ? 0 : 2) + (attributes & 0x02 ? 0 : 1);
}

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

int compare(const Collected& a, const Collected& b, const SortKeys& keys) {
  for (const SortKeys::Slot& slot : keys.slots) {
    int r = 0;
    switch (slot.key) {
      case 'N': r = stricmp(a.name.c_str() + a.base, b.name.c_str() + b.base); break;
      case 'E': r = stricmp(a.name.c_str() + a.extension, b.name.c_str() + b.extension); break;
      case 'D':
        r = order(static_cast<std::uint32_t>(a.date) << 16 | a.time, static_cast<std::uint32_t>(b.date) << 16 | b.time);
        break;
      case 'S': r = order(a.unpacked, b.unpacked); break;
      case 'G': r = order(group(a.attributes), group(b.attributes)); break;
      case 'A': r = numicmp(a.name.c_str() + a.base, b.name.c_str() + b.base); break;
      default: return order(a.sequence, b.sequence);  // an empty slot
    }
    // The direction turns round this key alone; the sequence number stays ascending, so equal
    // members keep the order found.
    if (r != 0) return r * slot.direction;
  }
  return order(a.sequence, b.sequence);
}

}  // namespace

void Collection::sort(const SortKeys& keys) {
  // std::sort is not stable; the sequence number in compare settles ties.
  std::sort(entries_.begin(), entries_.end(),
            [&](const std::unique_ptr<Collected>& a, const std::unique_ptr<Collected>& b) {
              return compare(*a, *b, keys) < 0;
            });
}

void Collection::write_all(LineWriter& writer) {
  for (std::unique_ptr<Collected>& c : entries_) {
    const ArchiveEntry entry{c->name.c_str(), c->name.c_str() + c->base, c->unpacked, c->packed,
                             c->date,         c->time,                   c->attributes};
    writer.write(entry, archives_[c->archive]);
    // Released only after writing, because entry points into this member's name.
    c.reset();
  }
  entries_.clear();
  entries_.shrink_to_fit();
  archives_.clear();
  // Must follow the emptied vector, so that the next add reserves again from 1.
  capacity_ = 0;
  used_ = 0;
}

}  // namespace zvx::packlist
