// READTIME: copies text to standard output and turns the time label at the
// start of each line (a seconds label, or a TAI64N label) into a readable
// date and time, in local time by TZ or in universal time.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "con/messages.h"
#include "decode.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "label/lines.h"
#include "platform/files.h"
#include "platform/process.h"
#include "rtl/environ.h"

namespace zvx {
namespace {

const char notice[] = "READTIME (zvx) 1.0 - shows time labels as readable times. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "READTIME [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/F[str]] [/TZ=str] [/E[+|-]] [/TAI64N[-|+]] [Filespecs ...]";

constexpr char default_format[] = "%F %T %z";
constexpr char locale_format[] = "%x %X %Z";

WalkSettings walk{.files = 0x21, .descent = 0x21};
DecodeSettings settings;
std::uint32_t local_format = 0;
std::uint32_t tai64n = 0;
std::uint32_t utc = 0;

// The flag suffix rule for an action switch: "+" sets, "-" clears, anything
// else toggles.
void read_flag(ArgumentCursor& cursor, std::uint32_t& flag) {
  const char c = *cursor.rest();
  if (c == '+' || c == '-') cursor.advance(1);
  flag = c == '+' ? 1 : c == '-' ? 0 : !flag;
}

// A value that runs to the end of the argument, after an optional ":" (or
// one of `separators`).
const char* rest_of_argument(ArgumentCursor& cursor, const char* separators) {
  const char* value = cursor.rest();
  if (*value && std::strchr(separators, *value)) ++value;
  cursor.set(value + std::strlen(value));
  return value;
}

const Switch switches[] = {
    action_switch("localformat",
                  [](ArgumentCursor& cursor) {
                    read_flag(cursor, local_format);
                    settings.format = local_format ? locale_format : default_format;
                    return true;
                  }),
    action_switch("tz",
                  [](ArgumentCursor& cursor) {
                    const char* value = rest_of_argument(cursor, ":=");
                    if (*value == '\0') {
                      print_error_message(32, usage);
                      return false;
                    }
                    setenv("TZ", value, 1);
                    return true;
                  }),
    flag_switch("tai64n", tai64n),
    flag_switch("utc", utc),
    attribute_switch("A", walk.files),
    attribute_switch("S", walk.descent),
    flag_switch("E", walk.quiet),
    action_switch("F",
                  [](ArgumentCursor& cursor) {
                    settings.format = rest_of_argument(cursor, ":");
                    return true;
                  }),
};

// Decodes one input; a read error is reported. False when the input could
// not be read to its end.
bool decode_input(os::FileHandle handle, const char* name, LineOutput& out, Decoder& decoder) {
  decoder.begin(name);
  const os::APIRET rc =
      pump_input(handle, out, [&](const char* data, std::size_t size) { decoder.feed(data, size); });
  decoder.end();
  if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), name);
  return rc == os::NO_ERROR;
}

int run(int argc, char** argv) {
  os::report_write_failures_as_errors();
  LineOutput out(os::standard_handle(1));
  // Operands are walked as they are met: each is decoded with the switches
  // seen before it.
  std::unique_ptr<Decoder> decoder;
  const auto make_decoder = [&] {
    settings.tai64n = tai64n;
    settings.utc = utc;
    decoder = std::make_unique<Decoder>(out, settings);
  };
  WalkCounters counters;
  bool any_operand = false;
  const WalkActions actions{.file = [&](const WalkEntry& entry) {
    os::FileHandle handle = os::no_handle;
    if (const os::APIRET rc = os::open_file_at(entry.directory, entry.name, os::OpenRequest{}, handle)) {
      print_file_error(static_cast<int>(rc), entry.path.c_str());
      return true;
    }
    os::advise_sequential(handle);
    decode_input(handle, entry.path.c_str(), out, *decoder);
    os::close_file(handle);
    return out.error() == os::NO_ERROR;
  }};
  const ProgramInfo program{
      .help_number = 247, .notice = notice, .usage = usage, .switches = switches, .uses_time = true};
  int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    any_operand = true;
    make_decoder();
    return walk_operand(operand, walk, counters, actions);
  });
  if (status == frame_continue) {
    status = 0;
    if (!any_operand) {
      make_decoder();
      if (!decode_input(os::standard_handle(0), "", out, *decoder)) status = 1;
    }
  }
  out.flush();
  if (out.error() != os::NO_ERROR) {
    print_file_error(static_cast<int>(out.error()), "standard output");
    return 1;
  }
  return status;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
