// CHIPINFO: shows, for every processor of the machine, what its CPUID
// instruction reports: vendor, type, family, model, stepping, name, feature
// flags and serial number. The thread moves onto each processor in turn, so
// every processor answers for itself.
#include <iostream>

#include "con/messages.h"
#include "frame/frame.h"
#include "report.h"

namespace zvx {
namespace {

const char notice[] = "CHIPINFO (zvx) 1.0 - shows what each processor says about itself. Copyright (C) 2026 the zvx developers.";
const char usage[] = "CHIPINFO [/?]";

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 206, .notice = notice, .usage = usage, .switches = {}};
  // The program takes no operands.
  const int status = parse_command_line(argc, argv, program, [](const char* operand) {
    print_error_message(3, operand, usage);
    return false;
  });
  if (status != frame_continue) return status;
  return report_processors(std::cout, this_machine());
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
