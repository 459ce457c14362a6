// STARTPANEL's command line and start.
#pragma once

namespace zvx::startpanel {

// Runs the whole program (the record written back after the window has
// closed); returns its exit status.
int run(int argc, char** argv);

}  // namespace zvx::startpanel
