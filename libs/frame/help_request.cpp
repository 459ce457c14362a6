#include "frame/help_request.h"

#include <cstring>

#include "con/messages.h"

namespace zvx {

bool is_help_request(int argc, char** argv) {
  return argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-') && std::strcmp(argv[1] + 1, "?") == 0;
}

bool print_help_on_request(int argc, char** argv, unsigned number, const char* notice, const char* usage) {
  if (!is_help_request(argc, argv)) return false;
  print_help_message(number, notice, usage);
  return true;
}

}  // namespace zvx
