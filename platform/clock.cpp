/*
 * Reads and sets the system time, sleeps, and finds the rule string of a time zone. Two
 * environment variables redirect the clock for runs that must not depend on it: ZVX_FAKE_NOW
 * supplies the readings, and ZVX_CLOCK_FILE receives a time that would otherwise be set. They are
 * independent, so a time written to the file does not change later readings. The sleeps use the
 * system's clocks and ignore both.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace zvx::os {

namespace {

// The fixed time, and the step added at each later reading, that
// ZVX_FAKE_NOW asks for; read once, since the programs never change it.
struct FakeClock {
  bool set = false;
  std::int64_t next = 0;
  std::int64_t step = 0;
};

// "100+5" gives the readings 100, 105, 110. Text that is malformed or out of range returns `clock`
// with set still false, so the real time is used.
FakeClock read_fake_clock() {
  FakeClock clock;
  const char* text = std::getenv("ZVX_FAKE_NOW");
  if (!text || !*text) return clock;
  char* end = nullptr;
  // strtoll reports overflow only through errno, which must be cleared first.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text) return clock;
  long long step = 0;
  if (*end == '+') {
    const char* step_text = end + 1;
    step = std::strtoll(step_text, &end, 10);
    if (errno != 0 || end == step_text) return clock;
  }
  if (*end != '\0') return clock;
  return {true, value, step};
}

bool fake_now(std::int64_t& seconds) {
  static FakeClock clock = read_fake_clock();
  if (!clock.set) return false;
  seconds = clock.next;
  // If the step would overflow, the clock stands still at its last value.
  if (__builtin_add_overflow(clock.next, clock.step, &clock.next)) clock.next = seconds;
  return true;
}

// 9999-12-31 23:59:59 UTC.
constexpr std::int64_t last_settable_time = 253402300799;

}  // namespace

APIRET set_system_time(std::int64_t seconds) {
  if (seconds < 0 || seconds > last_settable_time) return ERROR_INVALID_PARAMETER;
  if (const char* file = std::getenv("ZVX_CLOCK_FILE")) {
    const time_t value = static_cast<time_t>(seconds);
    struct tm parts;
    if (!::gmtime_r(&value, &parts)) return ERROR_INVALID_PARAMETER;
    char line[64];
    // Second 0 becomes "1970-01-01 00:00:00 UTC" and a line end, 24 characters; the range check
    // keeps years to four digits.
    const std::size_t length = ::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S UTC\n", &parts);
    return replace_file(file, line, length);
  }
  const timespec value{static_cast<time_t>(seconds), 0};
  return ::clock_settime(CLOCK_REALTIME, &value) == 0 ? NO_ERROR : last_error();
}

namespace {

constexpr const char zone_folder[] = "/usr/share/zoneinfo/";
// A rule string is short; the tail read holds it and the line end before it.
constexpr std::size_t tail_size = 512;

bool acceptable_zone_name(const std::string& zone) {
  if (zone.empty() || zone.size() > 255 || zone[0] == '/') return false;
  std::size_t start = 0;
  // `<=` gives a trailing slash one more, empty part, so "Europe/" is refused.
  while (start <= zone.size()) {
    std::size_t end = zone.find('/', start);
    if (end == std::string::npos) end = zone.size();
    const std::string part = zone.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  for (char c : zone)
    if (static_cast<unsigned char>(c) < ' ') return false;
  return true;
}

}  // namespace

APIRET current_time(std::int64_t& seconds) {
  if (fake_now(seconds)) return NO_ERROR;
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return last_error();
  seconds = now.tv_sec;
  return NO_ERROR;
}

// `rule` is assigned only on success.
bool zone_rule_string(const std::string& zone, std::string& rule) {
  if (!acceptable_zone_name(zone)) return false;
  // The folder itself may be reached through a link; what counts is that
  // the resolved file lies inside the resolved folder.
  static const std::string folder = [] {
    // realpath returns no trailing slash. Adding one keeps a neighbouring folder whose name merely
    // starts the same from matching the prefix test.
    char* real = ::realpath(zone_folder, nullptr);
    std::string resolved = real ? std::string(real) + "/" : std::string();
    std::free(real);
    return resolved;
  }();
  if (folder.empty()) return false;
  char* real = ::realpath((zone_folder + zone).c_str(), nullptr);
  if (!real) return false;
  const std::string path = real;
  std::free(real);
  if (path.compare(0, folder.size(), folder) != 0) return false;

  FileHandle handle = no_handle;
  if (open_file(path.c_str(), OpenRequest{}, handle) != NO_ERROR) return false;
  char head[5] = {};
  std::size_t count = 0;
  // Version 1 files carry no rule string at the end, hence '2' or later.
  bool ok = read_fully(handle, head, sizeof head, count) == NO_ERROR && count == sizeof head &&
            std::memcmp(head, "TZif", 4) == 0 && head[4] >= '2';
  std::uint64_t size = 0, position = 0;
  char tail[tail_size];
  if (ok) ok = seek_file(handle, 0, SeekFrom::end, size) == NO_ERROR;
  if (ok) {
    // A file of 2000 bytes is read from 1488; one of 300 is read whole.
    const std::uint64_t start = size > tail_size ? size - tail_size : 0;
    ok = seek_file(handle, static_cast<std::int64_t>(start), SeekFrom::begin, position) == NO_ERROR &&
         read_fully(handle, tail, static_cast<std::size_t>(size - start), count) == NO_ERROR;
  }
  close_file(handle);
  // The file ends with "\n" RULE "\n".
  if (!ok || count < 2 || tail[count - 1] != '\n') return false;
  std::size_t begin = count - 1;
  while (begin > 0 && tail[begin - 1] != '\n') --begin;
  // No line end before the rule was found, so it may be cut off.
  if (begin == 0) return false;
  if (begin == count - 1) {
    // A leap-second zone: the same zone outside right/ (once, so a right/
    // folder inside right/ cannot send the lookup round in circles).
    const std::string leap_folder = folder + "right/";
    if (path.compare(0, leap_folder.size(), leap_folder) != 0) return false;
    const std::string plain = path.substr(leap_folder.size());
    return plain.compare(0, 6, "right/") != 0 && zone_rule_string(plain, rule);
  }
  rule.assign(tail + begin, count - 1 - begin);
  return true;
}

}  // namespace zvx::os

#include <cerrno>
#include <ctime>

namespace zvx::os {

// The target is absolute, so an interrupted wait restarts unchanged, and a past time returns at
// once.
APIRET sleep_until(std::int64_t seconds) {
  const timespec target{static_cast<time_t>(seconds), 0};
  for (;;) {
    const int rc = ::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &target, nullptr);
    if (rc == 0) return NO_ERROR;
    // clock_nanosleep returns its error number and does not set errno.
    if (rc != EINTR) return from_errno(rc);
  }
}

APIRET sleep_for_milliseconds(std::int64_t milliseconds) {
  if (milliseconds <= 0) return NO_ERROR;
  // 1500 becomes 1 second and 500000000 nanoseconds.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  for (;;) {
    // An interrupted sleep stores the remainder in `left`, so the next round waits only that long.
    const int rc = ::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left);
    if (rc == 0) return NO_ERROR;
    if (rc != EINTR) return from_errno(rc);
  }
}

}  // namespace zvx::os
