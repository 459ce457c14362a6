// SERVICE: sends one command to the Warden of each named service, through
// its control pipe, in the order given. The first service that cannot be
// reached ends the run with status 1.
#include <cstdint>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/pipes.h"
#include "platform/process.h"
#include "rtl/strings.h"
#include "service/control.h"

namespace zvx {
namespace {

const char notice[] = "SERVICE (zvx) 1.0 - controls services kept by Warden. Copyright (C) 2026 the zvx developers.";
const char usage[] = "SERVICE [/?] Action ServiceIDs ...";

const struct {
  const char* word;
  std::uint8_t byte;
} actions[] = {
    {"STATUS", command_status},       {"START", command_start},         {"STOP", command_stop},
    {"ONCE", command_once},           {"RESTART", command_restart},     {"TERMINATE", command_terminate},
    {"INTERRUPT", command_interrupt}, {"BREAK", command_break},         {"RELOAD", command_reload},
    {"FORCERELOAD", command_force_reload}, {"UP", command_start},       {"DOWN", command_stop},
    {"SHUTDOWN", command_shutdown},   {"EXIT", command_exit},
};

// How long Warden is given to take the command and close the connection.
constexpr int answer_patience_ms = 10000;

int run(int argc, char** argv) {
  os::ignore_broken_pipes();
  bool have_action = false;
  std::uint8_t command = 0;
  unsigned handled = 0;
  const ProgramInfo program{.help_number = 232, .notice = notice, .usage = usage, .switches = {}};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (!have_action) {
      for (const auto& a : actions)
        if (stricmp(operand, a.word) == 0) {
          command = a.byte;
          have_action = true;
          return true;
        }
      print_error_message(3, operand, usage);
      return false;
    }
    const os::APIRET rc = os::send_to_named_pipe(control_pipe_name(operand), &command, 1, answer_patience_ms);
    if (rc != os::NO_ERROR) {
      print_file_error(static_cast<int>(rc), control_pipe_display_name(operand).c_str());
      return false;
    }
    ++handled;
    return true;
  });
  if (status != frame_continue) return status;
  if (handled == 0) {
    print_error_message(38, usage);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
