// CHRONEX: starts the programs of run files at the times that calendar
// rules choose. For every run file it computes the next local time that
// satisfies all of its rules, sleeps until the earliest of them, and then
// launches each run file that has come due, without waiting for it. It
// reports on standard error, every line behind a seconds label.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "con/messages.h"
#include "frame/frame.h"
#include "label/label.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "rtl/environ.h"
#include "schedule.h"
#include "service/launch.h"
#include "service/runfile.h"

namespace zvx {
namespace {

const char notice[] = "CHRONEX (zvx) 1.0 - starts run files at chosen times. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "CHRONEX [/?] /YEAR:rule /MONTH:rule /MONTHDAY:rule /4CENTURYWEEK:rule /YEARWEEK:rule /WEEKDAY:rule /HOUR:rule "
    "/MINUTE:rule /SECOND:rule RunFile";

// The clock. With ZVX_FAKE_NOW set (tests), the time it names is the time
// at start-up, and it runs on from there with a clock that never steps.
class Clock {
 public:
  Clock() : fake_(getenv("ZVX_FAKE_NOW") != nullptr) {
    os::current_time(base_);
    start_ms_ = os::monotonic_milliseconds();
  }
  std::int64_t now() const {
    if (fake_) return base_ + (os::monotonic_milliseconds() - start_ms_) / 1000;
    std::int64_t t = 0;
    os::current_time(t);
    return t;
  }
  os::APIRET sleep_until(std::int64_t t) const {
    if (!fake_) return os::sleep_until(t);
    return os::sleep_for_milliseconds(t * 1000 - (base_ * 1000 + os::monotonic_milliseconds() - start_ms_));
  }

 private:
  bool fake_;
  std::int64_t base_ = 0;
  std::int64_t start_ms_ = 0;
};

const Clock& clock() {
  static const Clock c;
  return c;
}

// The label in front of every report line. The one place Chronex writes it.
void write_label() { write_seconds_label(std::cerr, false, clock().now()); }

void report(const std::string& text) {
  write_label();
  std::cerr << text << std::endl;
}

struct Entry {
  std::string run_file;
  Schedule schedule;
  std::optional<std::int64_t> due;
};

std::string rule_texts[unit_count];

// The rule switches, the longer name first where one begins with another.
bool take_rule(ArgumentCursor& cursor, Unit unit) {
  const char* rest = cursor.rest();
  if (*rest == ':' || *rest == '=') ++rest;
  rule_texts[unit] = rest;
  cursor.set(rest + std::char_traits<char>::length(rest));
  return true;
}
const Switch switches[] = {
    action_switch("4CENTURYWEEK", [](ArgumentCursor& c) { return take_rule(c, unit_century_week); }),
    action_switch("MONTHDAY", [](ArgumentCursor& c) { return take_rule(c, unit_monthday); }),
    action_switch("MONTH", [](ArgumentCursor& c) { return take_rule(c, unit_month); }),
    action_switch("YEARWEEK", [](ArgumentCursor& c) { return take_rule(c, unit_yearweek); }),
    action_switch("YEAR", [](ArgumentCursor& c) { return take_rule(c, unit_year); }),
    action_switch("WEEKDAY", [](ArgumentCursor& c) { return take_rule(c, unit_weekday); }),
    action_switch("HOUR", [](ArgumentCursor& c) { return take_rule(c, unit_hour); }),
    action_switch("MINUTE", [](ArgumentCursor& c) { return take_rule(c, unit_minute); }),
    action_switch("SECOND", [](ArgumentCursor& c) { return take_rule(c, unit_second); }),
};

void compute_due(Entry& entry, std::int64_t now) {
  report("Recalculating \"" + entry.run_file + "\"");
  entry.due = next_due(entry.schedule, now + 1);
  if (!entry.due) report("No time within 100 years meets the rules of \"" + entry.run_file + "\"; it is never due.");
}

void invoke(const Entry& entry, const Environment& environment) {
  report("Invoking \"" + entry.run_file + "\"");
  const RunFileHost host{.before_report = write_label, .quoted_insert_line = true};
  LaunchPlan plan;
  if (!interpret_run_file(entry.run_file, std::nullopt, entry.run_file, environment, host, plan)) return;
  os::ChildProcess child;
  launch_plan(plan, LaunchMode::detached, host, child);
}

int run(int argc, char** argv) {
  const Environment environment = os::process_environment();
  std::vector<Entry> entries;
  const ProgramInfo program{.help_number = 230, .notice = notice, .usage = usage, .switches = switches,
                            .uses_time = true};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    Entry entry;
    entry.run_file = operand;
    for (int unit = 0; unit < unit_count; ++unit) {
      std::size_t error_at = 0;
      if (!parse_rule(rule_texts[unit], entry.schedule.rules[unit], error_at)) {
        write_label();
        print_error_message(45, rule_texts[unit].c_str() + error_at);
        return false;
      }
    }
    entries.push_back(std::move(entry));
    return true;
  });
  if (status != frame_continue) return status;
  if (entries.empty()) {
    print_error_message(38, usage);
    return 1;
  }
  // Programs started here are never waited for; the system collects them.
  os::discard_ended_children();

  report("CHRONEX service starting");
  std::int64_t now = clock().now();
  for (Entry& entry : entries) compute_due(entry, now);
  for (;;) {
    std::vector<std::optional<std::int64_t>> dues;
    for (const Entry& entry : entries) dues.push_back(entry.due);
    bool only_waits = false;
    const std::int64_t wait = sleeping_time(dues, now, only_waits);
    report("Sleeping for " + std::to_string(wait) + " seconds.");
    if (const os::APIRET rc = clock().sleep_until(now + wait); rc != os::NO_ERROR) {
      write_label();
      print_syserror_message(rc, usage);
      return 1;
    }
    now = clock().now();
    if (only_waits) continue;
    for (Entry& entry : entries) {
      if (!entry.due || *entry.due > now) continue;
      compute_due(entry, now);
      invoke(entry, environment);
    }
  }
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
