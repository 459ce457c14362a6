// CAPTIONER's command line and start.
#pragma once

namespace zvx::captioner {

// Runs the whole program; returns its exit status.
int run(int argc, char** argv);

}  // namespace zvx::captioner
