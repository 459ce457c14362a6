// BRAIDER: runs a folder of services. Every subfolder that matches the name
// pattern is one service, kept running by a Warden of its own with the
// subfolder's name and its Service.RUN. Each service has a pipe, held open
// here for as long as the service is listed: its read end is the standard
// input of the service's Warden, and "redirect" lines of another service's
// Braider.CFG send that service's handles into it, so one service's output
// feeds another across restarts of both.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pipes.h"
#include "platform/process.h"
#include "rtl/fnmatch.h"
#include "rtl/strings.h"
#include "service/runfile.h"

namespace zvx {
namespace {

const char notice[] = "BRAIDER (zvx) 1.0 - runs a folder of services. Copyright (C) 2026 the zvx developers.";
const char usage[] = "BRAIDER [/?] [/PIPELENGTH[:n]] Directory/[Namespec]";

std::uint32_t pipe_length = 4096;

// Accepts ':' or '=' before the number. The cursor moves past the number only on success; zero is
// refused with a message.
bool take_pipe_length(ArgumentCursor& cursor) {
  const char* text = cursor.rest();
  if (*text == ':' || *text == '=') ++text;
  const char* end = nullptr;
  if (!read_option_number(text, end, pipe_length, "PIPELENGTH", usage)) return false;
  if (pipe_length == 0) {
    print_error_message(30, "PIPELENGTH", usage);
    return false;
  }
  cursor.set(end);
  return true;
}

const Switch switches[] = {action_switch("PIPELENGTH", take_pipe_length)};

// One cycle a minute; ZVX_TEST_BRAIDER_CYCLE_MS (for tests only) sets another.
std::int64_t cycle_ms() {
  const char* text = std::getenv("ZVX_TEST_BRAIDER_CYCLE_MS");
  return text && *text ? std::strtoll(text, nullptr, 10) : 60000;
}

// The values index mode_switch in start(); 0 stays free for "not a mode" in read_config().
enum StartMode { start_up = 1, start_once = 2, start_down = 3 };

// The pipe handles belong to the entry but have no destructor: rescan_if_changed() closes them
// when it drops the service. A warden.pidfd of no_handle means that cycle() must start one.
struct ServiceEntry {
  std::string name;
  bool seen = true;
  os::FileHandle pipe_read = os::no_handle, pipe_write = os::no_handle;
  os::ChildProcess warden;
  int start_mode = start_up;
};

// target is the handle number in the started service. source is borrowed from the receiving
// service's entry and must not be closed through this.
struct Redirection {
  int target;
  os::FileHandle source;
};

class Braider {
 public:
  Braider(std::string folder, std::string pattern) : folder_(std::move(folder)), pattern_(std::move(pattern)) {}

  [[noreturn]] void run() {
    for (;;) {
      cycle();
      os::sleep_for_milliseconds(cycle_ms());
    }
  }

  // The order matters. The rescan comes first, so a removed service isn't started again and the
  // pipes of new ones exist before any start; a redirect can therefore name a service later in the
  // list. Ended Wardens are collected before the loop that looks for entries without one.
  void cycle() {
    rescan_if_changed();
    collect_ended();
    // Looked up afresh in each cycle, so a Warden that was missing is picked up once it appears.
    const std::string warden = find_warden();
    if (warden.empty()) {
      print_syserror_message(os::ERROR_PROGRAM_NOT_FOUND, "Warden");
      return;
    }
    for (ServiceEntry& entry : services_)
      if (entry.warden.pidfd == os::no_handle) start(entry, warden);
  }

 private:
  // Ignores case. The pointer goes into services_ and is valid only until that vector grows or
  // shrinks.
  ServiceEntry* find(const std::string& name) {
    for (ServiceEntry& e : services_)
      if (stricmp(e.name.c_str(), name.c_str()) == 0) return &e;
    return nullptr;
  }

  // The stamp is the folder's modification time and inode, compared for
  // any difference: a clock that goes back must not freeze the list.
  void rescan_if_changed() {
    os::FileStatus status;
    const std::string where = folder_.empty() ? "." : folder_;
    if (os::query_status(os::current_directory, where.c_str(), false, status) != os::NO_ERROR) return;
    // Seconds 100, nanoseconds 5 and inode 7 give "100.5/7". The inode catches a folder replaced
    // by another with the same time.
    const std::string stamp = std::to_string(status.write.seconds) + "." + std::to_string(status.write.nanoseconds) +
                              "/" + std::to_string(status.inode);
    if (stamp == stamp_) return;
    std::vector<std::string> names;
    if (!scan(names)) return;  // kept as it was; tried again next cycle
    // Stored only after a successful scan, but taken before it, so that a change made during the
    // scan can still show as a new stamp in the next cycle.
    stamp_ = stamp;
    // Entries start as unseen, the names found mark theirs, and the loop at the end drops the
    // rest. Services that stay keep their pipe and running Warden.
    for (ServiceEntry& e : services_) e.seen = false;
    for (const std::string& name : names) {
      if (ServiceEntry* e = find(name)) {
        e->seen = true;
        continue;
      }
      ServiceEntry entry;
      entry.name = name;
      if (const os::APIRET rc = os::create_pipe(entry.pipe_read, entry.pipe_write); rc != os::NO_ERROR) {
        print_file_error(static_cast<int>(rc), (folder_ + name).c_str());
        continue;
      }
      os::set_pipe_size(entry.pipe_write, pipe_length);  // a refusal leaves the system's size
      services_.push_back(std::move(entry));
    }
    for (auto it = services_.begin(); it != services_.end();) {
      if (it->seen) {
        ++it;
        continue;
      }
      // The Warden's termination request takes its service down with it.
      if (it->warden.pidfd != os::no_handle) {
        os::signal_process(it->warden, os::signal_terminate);
        // The entry goes away now, but its Warden may take a while to end. This copy lets
        // collect_ended() reap it in a later cycle.
        retired_.push_back(it->warden);
      }
      os::close_file(it->pipe_read);
      os::close_file(it->pipe_write);
      it = services_.erase(it);
    }
  }

  bool scan(std::vector<std::string>& names) {
    os::DirHandle dir;
    os::APIRET rc = os::open_directory(folder_.c_str(), dir);
    std::vector<os::DirectoryEntry> entries;
    if (rc == os::NO_ERROR) {
      rc = os::read_directory(dir, false, os::EntryDetail::selection, entries);
      os::close_directory(dir);
    }
    if (rc != os::NO_ERROR) {
      print_file_error(static_cast<int>(rc), (folder_ + pattern_).c_str());
      return false;
    }
    for (const os::DirectoryEntry& e : entries) {
      // Keeps visible folders only; plain files and hidden folders are not services.
      if (!(e.status.attributes & os::file_directory) || (e.status.attributes & os::file_hidden)) continue;
      if (fnmatch(pattern_.c_str(), e.name.c_str(), 0) != 0) continue;
      names.push_back(e.name);
    }
    return true;
  }

  void collect_ended() {
    for (ServiceEntry& e : services_) {
      int status;
      // Doesn't wait for a Warden that is still running. The status is dropped, because cycle()
      // doesn't make a new start depend on how the last one ended.
      if (e.warden.pidfd != os::no_handle) os::reap_process(e.warden, false, status);
    }
    for (auto it = retired_.begin(); it != retired_.end();) {
      int status;
      // A Warden that hasn't ended stays in the list for the next cycle.
      if (os::reap_process(*it, false, status) == os::NO_ERROR) it = retired_.erase(it);
      else ++it;
    }
  }

  // Warden beside this program first, then along PATH.
  static std::string find_warden() {
    const std::string beside = os::executable_directory() + "/warden";
    if (os::is_program_file(beside)) return beside;
    for (const std::string& folder : os::search_path_folders())
      if (os::is_program_file(folder + "/warden")) return folder + "/warden";
    return {};
  }

  // Called at each start of a Warden, so a changed file takes effect with the next start and not
  // in a running service. A missing file is normal and adds no redirections. A bad line is
  // reported and skipped; the lines after it still count.
  void read_config(ServiceEntry& entry, std::vector<Redirection>& redirections) {
    const std::string path = folder_ + entry.name + "/Braider.CFG";
    os::APIRET rc = os::check_trusted_file(path);
    if (rc == os::ERROR_FILE_NOT_FOUND) return;
    if (rc != os::NO_ERROR) {
      print_file_error(static_cast<int>(rc), path.c_str());
      return;
    }
    read_directive_lines(
        path, rc,
        [&](const std::string& line, unsigned number) {
          std::string word, rest;
          if (!split_directive(line, word, rest)) return;
          const std::string n = std::to_string(number);
          const char* w = word.c_str();
          const int mode = stricmp(w, "beginup") == 0     ? start_up
                           : stricmp(w, "beginonce") == 0 ? start_once
                           : stricmp(w, "begindown") == 0 ? start_down
                                                          : 0;
          if (stricmp(w, "rem") == 0) return;
          if (mode) {
            if (!rest.empty()) return print_error_message(42, path.c_str(), n.c_str(), w, rest.c_str());
            entry.start_mode = mode;
            return;
          }
          if (stricmp(w, "redirect") != 0) return print_error_message(44, path.c_str(), n.c_str(), w);
          std::size_t at = 0;
          // "redirect 1 logger" gives the handle "1" and the service "logger", and ends as {1,
          // logger's pipe_write}. Further text after the service name is an error.
          const std::string handle = next_token(rest, at);
          while (at < rest.size() && is_run_file_space(rest[at])) ++at;
          if (rest.empty() || at == rest.size()) return print_error_message(43, path.c_str(), n.c_str(), w);
          const std::string service = next_token(rest, at);
          while (at < rest.size() && is_run_file_space(rest[at])) ++at;
          if (at != rest.size()) return print_error_message(42, path.c_str(), n.c_str(), w, rest.c_str() + at);
          // Only services listed at this moment can be named, as the handle comes from their
          // entry.
          const ServiceEntry* target = find(service);
          if (!target) return print_error_message(42, path.c_str(), n.c_str(), w, service.c_str());
          char* end = nullptr;
          // Base 0 accepts "0x10" as 16 and "010" as 8. The end check refuses "2x", and "-1" wraps
          // to a huge value that the limit of 1023 refuses.
          const std::uint64_t number_value = strtoull(handle.c_str(), &end, 0);
          if (handle.empty() || *end != '\0' || end == handle.c_str() || number_value > 1023)
            return print_error_message(42, path.c_str(), n.c_str(), w, handle.c_str());
          redirections.push_back({static_cast<int>(number_value), target->pipe_write});
        },
        [&](unsigned number) { print_error_message(16, path.c_str(), std::to_string(number).c_str()); });
  }

  void start(ServiceEntry& entry, const std::string& warden) {
    const std::string run_file = folder_ + entry.name + "/Service.RUN";
    // A missing run file doesn't stop the start: the Warden is still given its path. After another
    // error the entry stays without a Warden, so the next cycle tries again.
    if (const os::APIRET rc = os::check_trusted_file(run_file); rc != os::NO_ERROR && rc != os::ERROR_FILE_NOT_FOUND) {
      print_file_error(static_cast<int>(rc), run_file.c_str());
      return;
    }
    std::vector<Redirection> redirections;
    read_config(entry, redirections);
    static const char* const mode_switch[] = {"", "-BEGINUP", "-BEGINONCE", "-BEGINDOWN"};
    os::StartRequest request;
    request.program = warden;
    request.arguments = {"warden", mode_switch[entry.start_mode], "--", entry.name, run_file};
    request.environment = os::process_environment();
    // Standard input is the service's pipe; then the redirections, the
    // last line first, so that of several lines for a handle the first wins.
    request.grants.push_back({0, entry.pipe_read});
    // "redirect 1 a" followed by "redirect 1 b" gives the grants for b and then a, so a is applied
    // last and holds. A redirect of handle 0 likewise comes after the service's own pipe.
    for (auto it = redirections.rbegin(); it != redirections.rend(); ++it) request.grants.push_back({it->target, it->source});
    os::StartStep failed;
    if (const os::APIRET rc = os::start_process(request, entry.warden, failed); rc != os::NO_ERROR)
      print_syserror_message(rc, "Warden");
  }

  // Names are appended directly, so it must be empty or end in a separator.
  const std::string folder_;
  const std::string pattern_;
  // Empty at first, which no real stamp can equal, so the first cycle scans.
  std::string stamp_;
  std::vector<ServiceEntry> services_;
  std::vector<os::ChildProcess> retired_;
};

int run(int argc, char** argv) {
  os::ignore_broken_pipes();
  os::raise_descriptor_limit();
  os::process_environment();
  const char* operand = nullptr;
  const ProgramInfo program{.help_number = 251, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, [&](const char* o) {
    // Exactly one operand is taken; a second one stops the command line with an error.
    if (operand) {
      print_error_message(3, o, usage);
      return false;
    }
    operand = o;
    return true;
  });
  if (status != frame_continue) return status;
  if (!operand) {
    print_error_message(38, usage);
    return 1;
  }
  std::string folder, pattern;
  split_filespec(operand, folder, pattern);
  os::FileStatus st;
  // A folder that can't be queried at the start ends the program with status 1. Once the cycles
  // run, the same failure just leaves the list as it was.
  if (const os::APIRET rc = os::query_status(os::current_directory, folder.empty() ? "." : folder.c_str(), false, st);
      rc != os::NO_ERROR) {
    print_file_error(static_cast<int>(rc), folder.empty() ? "." : folder.c_str());
    return 1;
  }
  Braider braider(folder, pattern);
  // Doesn't return, so no status follows.
  braider.run();
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
