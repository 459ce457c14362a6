// MARKTIME: copies text to standard output with a seconds label in front of
// every line, from standard input or from the files its file specifications
// select, one after another.
#include <cstdint>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "label/lines.h"
#include "platform/files.h"
#include "platform/process.h"
#include "stamp.h"

namespace zvx {
namespace {

const char notice[] = "MARKTIME (zvx) 1.0 - labels lines with the time they arrive. Copyright (C) 2026 the zvx developers.";
const char usage[] = "MARKTIME [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/E[+|-]] [Filespecs ...]";

WalkSettings walk{.files = 0x21, .descent = 0x21};

const Switch switches[] = {
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    attribute_switch("S", walk.descent),
};

// Copies one input through the stamper; a read error is reported. False
// when the input could not be read to its end.
bool stamp_input(os::FileHandle handle, const char* name, LineOutput& out, Stamper& stamper) {
  const os::APIRET rc =
      pump_input(handle, out, [&](const char* data, std::size_t size) { stamper.stamp(data, size); });
  if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), name);
  return rc == os::NO_ERROR;
}

int run(int argc, char** argv) {
  os::report_write_failures_as_errors();
  LineOutput out(os::standard_handle(1));
  Stamper stamper(out, [] { return time(nullptr); });
  WalkCounters counters;
  bool any_operand = false;
  const WalkActions actions{.file = [&](const WalkEntry& entry) {
    os::FileHandle handle = os::no_handle;
    if (const os::APIRET rc = os::open_file_at(entry.directory, entry.name, os::OpenRequest{}, handle)) {
      print_file_error(static_cast<int>(rc), entry.path.c_str());
      return true;
    }
    os::advise_sequential(handle);
    stamp_input(handle, entry.path.c_str(), out, stamper);
    os::close_file(handle);
    // A file that cannot be read is reported and passed over; output that
    // cannot be written ends the walk.
    return out.error() == os::NO_ERROR;
  }};
  const ProgramInfo program{.help_number = 214, .notice = notice, .usage = usage, .switches = switches};
  int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    any_operand = true;
    return walk_operand(operand, walk, counters, actions);
  });
  if (status == frame_continue) {
    status = 0;
    if (!any_operand && !stamp_input(os::standard_handle(0), "standard input", out, stamper)) status = 1;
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
