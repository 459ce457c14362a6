// The help request as the first argument: the switch character followed by
// "?". Programs whose help is more than its text (the window programs, which
// go on to show their help in the window) look for it themselves.
#pragma once

namespace zvx {

// True when the first argument is the switch character followed by "?".
bool is_help_request(int argc, char** argv);

}  // namespace zvx
