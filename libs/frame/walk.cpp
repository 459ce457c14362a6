#include "frame/walk.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "aid/wildcard.h"
#include "con/colours.h"
#include "con/messages.h"
#include "frame/frame.h"
#include "platform/process.h"
#include "rtl/fnmatch.h"

namespace zvx {

namespace {

bool is_dot_entry(const std::string& name) { return name == "." || name == ".."; }

// The plain wildcard a directory search would be given for the pattern.
std::string plain_wildcard(const std::string& pattern) {
  const std::unique_ptr<char[]> plain(make_real_wild(pattern.c_str()));
  if (!plain) throw std::bad_alloc();
  return plain.get();
}

class Walker {
 public:
  Walker(const std::string& root, const std::string& pattern, const WalkSettings& settings, WalkCounters& counters,
         const WalkActions& actions)
      : pattern_(pattern), searched_pattern_(plain_wildcard(pattern)), settings_(settings), counters_(counters),
        actions_(actions), path_(root), root_length_(root.size()) {}

  bool run() {
    os::DirHandle dir;
    if (os::APIRET rc = os::open_directory(path_.c_str(), dir)) {
      report(rc);
      return true;
    }
    const bool go_on = run(dir);
    os::close_directory(dir);
    return go_on;
  }

  bool run(os::DirHandle dir) {
    os::FileStatus self;
    if (os::query_status(dir, ".", false, self) == os::NO_ERROR) entered_.insert({self.device, self.inode});
    return walk(dir);
  }

 private:
  // The search, as a directory search with the /A mask filters: the
  // must-have bits and the hidden, system and directory may-have bits.
  bool searched(std::uint32_t x) const {
    const std::uint32_t must = (settings_.files >> 8) & 0xFF, may = settings_.files & 0xFF;
    const std::uint32_t searched_bits = os::file_hidden | os::file_system | os::file_directory;
    return (x & must) == must && (x & searched_bits & ~may) == 0;
  }

  // A subdirectory is entered when it has every must-have bit of the /S
  // mask and its hidden and system bits are each clear or allowed;
  // read-only and archived bits never prevent it.
  bool descends(std::uint32_t x) const {
    const std::uint32_t must = (settings_.descent >> 8) & 0xFF, may = settings_.descent & 0xFF;
    if (!(x & os::file_directory) || (x & must) != must) return false;
    return (x & (os::file_hidden | os::file_system) & ~may) == 0;
  }

  os::EntryDetail detail() const {
    if (settings_.ea_sizes) return os::EntryDetail::full_and_ea_size;
    // The read-only bit matters to the /A mask unless it is allowed and
    // not required.
    const bool read_only_matters = !(settings_.files & attr_read_only) || (settings_.files & attr_read_only << 8);
    if (settings_.entry_details || read_only_matters) return os::EntryDetail::full;
    // The stored bits (hidden, system, archived) matter to the /A mask when
    // one of them is required or not allowed; otherwise no entry's are read
    // (directories, which the /S rule examines, are always read whole).
    const std::uint32_t stored = os::file_hidden | os::file_system | os::file_archived;
    const bool stored_matter = (settings_.files >> 8 & stored) || (~settings_.files & stored);
    return stored_matter ? os::EntryDetail::selection : os::EntryDetail::names_and_types;
  }

  void report(os::APIRET rc) const {
    if (settings_.quiet) return;
    if (actions_.search_failed)
      actions_.search_failed(rc, path_, pattern_);
    else
      print_file_error(static_cast<int>(rc), (path_ + pattern_).c_str());
  }

  bool with_dot_entries() const { return (settings_.files & os::file_directory) && !settings_.skip_dot_entries; }

  bool walk(os::DirHandle dir) {
    std::vector<os::DirectoryEntry> entries;
    if (os::APIRET rc = os::read_directory(dir, with_dot_entries(), detail(), entries)) {
      report(rc);
      return true;
    }
    return walk(dir, entries);
  }

  // Subdirectories read ahead of their turn: a few per level, and a bound
  // on all of them (each holds a handle open).
  static constexpr std::size_t ahead_per_level = 8, ahead_in_all = 64;

  // The reads ahead of one level; those not taken are closed with it.
  struct ReadAhead {
    std::size_t& in_all;
    os::DirectoryReadAhead reads;
    ~ReadAhead() { in_all -= reads.pending(); }
  };

  bool walk(os::DirHandle dir, const std::vector<os::DirectoryEntry>& entries) {
    const std::size_t length = path_.size();
    if (settings_.descent & os::file_directory) {
      std::vector<const os::DirectoryEntry*> subdirectories;
      for (const os::DirectoryEntry& e : entries)
        if (!is_dot_entry(e.name) && descends(e.status.attributes)) subdirectories.push_back(&e);
      std::unique_ptr<ReadAhead> ahead;
      if (settings_.read_only && subdirectories.size() > 1 && os::DirectoryReadAhead::available())
        ahead.reset(new ReadAhead{reading_ahead_, os::DirectoryReadAhead(with_dot_entries(), detail())});
      std::size_t started = 0;  // subdirectories whose reads were started
      const auto start_more = [&] {
        for (; ahead && started < subdirectories.size() && ahead->reads.pending() < ahead_per_level &&
               reading_ahead_ < ahead_in_all;
             ++started, ++reading_ahead_)
          ahead->reads.start(dir, subdirectories[started]->name);
      };
      for (std::size_t i = 0; i < subdirectories.size(); ++i) {
        start_more();
        const os::DirectoryEntry& e = *subdirectories[i];
        const bool read_ahead = i < started;
        // The read of this one, when it was started, is taken or dropped.
        os::DirHandle sub = -1;
        os::APIRET read_rc = os::NO_ERROR;
        std::vector<os::DirectoryEntry> sub_entries;
        const auto take = [&] {
          --reading_ahead_;
          return ahead->reads.take(sub, read_rc, sub_entries);
        };
        const auto drop = [&] {
          if (read_ahead) --reading_ahead_, ahead->reads.drop();
        };
        if (!entered_.insert({e.status.device, e.status.inode}).second) {
          drop();
          continue;
        }
        if (os::interrupted()) return false;
        path_.append(e.name);
        const WalkEntry entry{path_, root_length_, e.name.c_str(), dir, e.status};
        const Descent descent = actions_.enter_directory ? actions_.enter_directory(entry) : Descent::enter;
        bool go_on = descent != Descent::stop;
        if (descent == Descent::enter) {
          path_.push_back('/');
          if (os::APIRET rc = read_ahead ? take() : os::open_subdirectory(dir, e.name.c_str(), sub)) {
            report(rc);
          } else {
            if (!read_ahead) go_on = walk(sub);
            else if (read_rc != os::NO_ERROR) report(read_rc);
            else go_on = walk(sub, sub_entries);
            os::close_directory(sub);
          }
          path_.resize(length + e.name.size());
          if (go_on && actions_.leave_directory) go_on = actions_.leave_directory(entry);
        } else {
          drop();
        }
        path_.resize(length);
        if (!go_on) return false;
      }
    }
    std::uint32_t matched = 0;
    for (const os::DirectoryEntry& e : entries) {
      const std::uint32_t x = e.status.attributes;
      // Examined: what a directory search for the plain pattern returns.
      if (!searched(x) || fnmatch(searched_pattern_.c_str(), e.name.c_str(), 0) != 0) continue;
      ++counters_.examined;
      if (!passes_mask(x, settings_.files)) continue;
      if (settings_.skip_dot_entries && is_dot_entry(e.name)) continue;
      if (fnmatch(pattern_.c_str(), e.name.c_str(), 0) != 0) continue;
      ++counters_.matched;
      ++matched;
      if (os::interrupted()) return false;
      path_.append(e.name);
      const bool go_on = actions_.file(WalkEntry{path_, root_length_, e.name.c_str(), dir, e.status});
      path_.resize(length);
      if (!go_on) return false;
    }
    if (matched == 0) report(os::ERROR_NO_MORE_FILES);
    return true;
  }

  const std::string& pattern_;
  const std::string searched_pattern_;
  const WalkSettings& settings_;
  WalkCounters& counters_;
  const WalkActions& actions_;
  std::string path_;
  std::size_t root_length_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
  std::size_t reading_ahead_ = 0;  // reads ahead not yet taken, on every level
};

}  // namespace

bool walk_filespec(const std::string& directory, const std::string& pattern, const WalkSettings& settings,
                   WalkCounters& counters, const WalkActions& actions) {
  return Walker(directory, pattern, settings, counters, actions).run();
}

bool walk_directory(os::DirHandle dir, const std::string& directory, const std::string& pattern,
                    const WalkSettings& settings, WalkCounters& counters, const WalkActions& actions) {
  return Walker(directory, pattern, settings, counters, actions).run(dir);
}

bool walk_operand(const char* operand, const WalkSettings& settings, WalkCounters& counters,
                  const WalkActions& actions) {
  // An empty operand names nothing; taken as "every file here" it would act
  // on the current folder whenever a script passes an unset variable.
  if (*operand == '\0') {
    print_file_error(static_cast<int>(os::ERROR_INVALID_NAME), operand);
    return true;
  }
  std::string directory, pattern;
  split_filespec(operand, directory, pattern);
  return walk_filespec(directory, pattern, settings, counters, actions);
}

bool is_regular_file(const WalkEntry& entry) {
  const std::uint8_t kind = os::file_directory | os::file_system;
  if (entry.status.attributes & os::file_directory) return false;
  if (!(entry.status.attributes & os::file_system)) return true;
  os::FileStatus now;  // its system bit comes from the kind of entry alone
  return os::query_kind(entry.directory, entry.name, now) == os::NO_ERROR && !(now.attributes & kind);
}

bool write_entry_line(const WalkEntry& entry, const std::string& text) {
  ChangeColour(entry.status.attributes, entry.name);
  std::cout << text;
  ResetColour();
  std::cout << '\n';
  return static_cast<bool>(std::cout.flush());
}

int walk_command_line(int argc, char** argv, const ProgramInfo& program, WalkSettings& settings,
                      WalkCounters& counters, const WalkActions& actions,
                      const std::function<bool(const char* operand)>& accept) {
  bool any_operand = false;
  os::watch_interruptions();
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (accept && !accept(operand)) return false;
    any_operand = true;
    return walk_operand(operand, settings, counters, actions);
  });
  std::cout.flush();
  if (status != frame_continue) return status;
  if (!any_operand) {
    if (actions.no_operand) {
      const bool done = actions.no_operand();
      std::cout.flush();
      return done ? frame_continue : 1;
    }
    print_error_message(4, program.usage);
    return 1;
  }
  return frame_continue;
}

}  // namespace zvx
