// PROFCLEAR: makes the user and the system profile writable again (clears
// their read-only attribute, showing the change) and has the profiles read
// afresh from those files. Status 0 after the reset; 1 after a command-line
// error, when the profiles cannot be found or when the reset fails.
#include <cstdint>
#include <iostream>
#include <string>

#include "aid/attributes.h"
#include "con/messages.h"
#include "frame/frame.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "rtl/errors.h"

namespace zvx {
namespace {

const char notice[] = "PROFCLEAR (zvx) 1.0 - resets the profiles. Copyright (C) 2026 the zvx developers.";
const char usage[] = "PROFCLEAR [/?] [/Q]";

std::uint32_t quiet = 0;

const Switch switches[] = {flag_switch("Q", quiet)};

void clear_read_only(const std::string& path) {
  os::FileStatus status;
  os::APIRET rc = os::query_status(os::current_directory, path.c_str(), false, status);
  if (rc != os::NO_ERROR) {
    print_file_error(static_cast<int>(rc), path.c_str());
    return;
  }
  const std::uint8_t changed = status.attributes & ~os::file_read_only;
  if (!quiet) std::cout << format_attributes(status.attributes) << " -> " << format_attributes(changed) << ' ' << path << std::endl;
  rc = os::set_attributes(os::current_directory, path.c_str(), changed);
  if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), path.c_str());
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 228, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    print_error_message(3, operand, usage);
    return false;
  });
  if (status != frame_continue) return status;

  const std::string user = os::process_profile(os::ProfileKind::user).path();
  const std::string system = os::process_profile(os::ProfileKind::system).path();
  if (user.empty() || system.empty()) {
    std::cerr << "The INI files could not be accessed!" << std::endl;
    return 1;
  }
  clear_read_only(user);
  clear_read_only(system);
  std::string failed;
  const os::APIRET rc = os::reset_process_profiles(user, system, &failed);
  if (rc != os::NO_ERROR) {
    std::cout.flush();
    std::cerr << "The profiles could not be reset: " << strerror(static_cast<int>(rc)) << " \"" << failed << '"'
              << std::endl;
    return 1;
  }
  if (!quiet) std::cout << "Profiles have been reset." << std::endl;
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
