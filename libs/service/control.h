// The control pipe of a service: one command byte per connection.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pipes.h"

namespace zvx {

enum ControlCommand : std::uint8_t {
  command_status = 0,
  command_start = 1,
  command_restart = 2,
  command_once = 3,
  command_stop = 4,
  command_shutdown = 5,
  command_exit = 6,
  command_terminate = 7,
  command_interrupt = 8,
  command_break = 9,
  command_reload = 10,
  command_force_reload = 11,
};

// "\PIPE\Service\Control\" + id, as messages show it.
inline std::string control_pipe_display_name(const std::string& id) { return "\\PIPE\\Service\\Control\\" + id; }
inline os::PipeName control_pipe_name(const std::string& id) { return {"Service", "Control", id}; }

}  // namespace zvx
