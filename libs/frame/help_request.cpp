#include "frame/help_request.h"

#include <cstring>

namespace zvx {

bool is_help_request(int argc, char** argv) {
  return argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-') && std::strcmp(argv[1] + 1, "?") == 0;
}

}  // namespace zvx
