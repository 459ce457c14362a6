// ROTOR: copies standard input into log folders, as a series of rotated,
// size-limited log files whose oldest are deleted to keep the folder within
// a total size, and into status files that always hold the last record.
// Records are lines, or 512 bytes of a longer line; the data is not changed.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "con/messages.h"
#include "frame/frame.h"
#include "label/label.h"
#include "platform/files.h"
#include "platform/process.h"
#include "sinks.h"

namespace zvx {
namespace {

const char notice[] = "ROTOR (zvx) 1.0 - writes its input into rotated log files. Copyright (C) 2026 the zvx developers.";
const char usage[] = "ROTOR [/?] [/FILESIZE:n] [/TOTALSIZE:n] [/OSFLUSH[-|+]] Directories/ Files ...";

SinkSettings settings;
std::uint32_t os_flush = 1;
std::uint32_t short_names = 0;

// A size after an optional ":" or "=": a number (decimal, "0x" hexadecimal
// or leading-"0" octal) and an optional unit K, KI, M, MI or ME, G, GI, in
// 64 bits. Message 35 without digits, 30 for 0 or a value beyond 64 bits.
bool read_size(ArgumentCursor& cursor, const char* name, std::uint64_t& size) {
  const char* p = cursor.rest();
  if (*p == ':' || *p == '=') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  const auto digit_value = [base](char c) -> int {
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return v < static_cast<int>(base) ? v : -1;
  };
  std::uint64_t value = 0;
  bool overflow = false, any = false;
  for (int d; (d = digit_value(*p)) >= 0; ++p) {
    any = true;
    overflow |= __builtin_mul_overflow(value, base, &value) || __builtin_add_overflow(value, d, &value);
  }
  if (!any) {
    print_error_message(35, name, usage);
    return false;
  }
  std::uint64_t unit = 1;
  const auto next_is = [&](char a, char b = 0) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    return c == a || (b && c == b);
  };
  switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 'K': unit = next_is('I') ? 1024 : 1000; break;
    case 'M': unit = next_is('I', 'E') ? 1048576 : 1000000; break;
    case 'G': unit = next_is('I') ? 1073741824 : 1000000000; break;
    default: break;
  }
  if (unit != 1) p += unit == 1000 || unit == 1000000 || unit == 1000000000 ? 1 : 2;
  overflow |= __builtin_mul_overflow(value, unit, &value);
  if (overflow || negative || value == 0) {
    print_error_message(30, name, usage);
    return false;
  }
  size = value;
  cursor.set(p);
  return true;
}

const Switch switches[] = {
    action_switch("FILESIZE", [](ArgumentCursor& c) { return read_size(c, "FILESIZE", settings.file_size); }),
    action_switch("TOTALSIZE", [](ArgumentCursor& c) { return read_size(c, "TOTALSIZE", settings.total_size); }),
    flag_switch("OSFLUSH", os_flush),
    flag_switch("SHORTNAMES", short_names),
};

// Gathers records from standard input and hands each batch of complete
// ones to every sink. Returns the exit status.
int copy_input(const std::vector<std::unique_ptr<Sink>>& sinks) {
  const auto write_all = [&](const Batch& batch) {
    bool ok = true;
    for (const auto& sink : sinks) ok = sink->write(batch) && ok;
    return ok;
  };
  std::string data;  // the records being gathered; a partial one at the end
  char piece[record_limit];
  Batch batch;
  for (;;) {
    std::size_t count = 0;
    if (const os::APIRET rc = os::read_input(os::standard_handle(0), piece, sizeof piece, count)) {
      write_seconds_label(std::cerr, true);
      print_syserror_message(rc);
      count = 0;  // taken as the end of the input
    }
    if (count == 0) {
      if (!data.empty()) {
        batch.data = data.data();
        batch.ends.assign(1, data.size());
        if (!write_all(batch)) return 1;
      }
      bool ok = true;
      for (const auto& sink : sinks) ok = sink->finish() && ok;
      return ok ? 0 : 1;
    }
    // The partial record at the front of data is shorter than a record:
    // scanning from its start finds every record end.
    data.append(piece, count);
    batch.ends.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '\n' || i + 1 - start == record_limit) {
        start = i + 1;
        batch.ends.push_back(start);
      }
    }
    if (batch.empty()) continue;
    batch.data = data.data();
    if (!write_all(batch)) return 1;
    data.erase(0, start);
  }
}

int run(int argc, char** argv) {
  os::report_write_failures_as_errors();
  std::vector<std::unique_ptr<Sink>> sinks;  // served in reverse order of the command line
  const ProgramInfo program{.help_number = 207, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    settings.short_names = short_names;
    const std::size_t length = std::strlen(operand);
    std::unique_ptr<Sink> sink = length > 0 && operand[length - 1] == '/' ? start_log_folder(operand, settings)
                                                                           : start_status_file(operand, settings);
    if (!sink) return false;
    sinks.insert(sinks.begin(), std::move(sink));
    return true;
  });
  if (status != frame_continue) return status;
  // The flush flag's last setting applies to every sink.
  for (const auto& sink : sinks) sink->commit_each_record(os_flush);
  return copy_input(sinks);
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
