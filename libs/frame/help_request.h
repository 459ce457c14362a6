// The help request of a program whose help is more than its help text (the
// window programs, which go on to show their help in the window): the text
// is printed as the console programs print it.
#pragma once

namespace zvx {

// True when the first argument is the switch character followed by "?".
bool is_help_request(int argc, char** argv);

// On a help request, prints help text `number` with the notice and the
// usage line to standard output. Returns whether it was one.
bool print_help_on_request(int argc, char** argv, unsigned number, const char* notice, const char* usage);

}  // namespace zvx
