// Performing a run file's plan.
#pragma once
#include "platform/process.h"
#include "service/runfile.h"

namespace zvx {

enum class LaunchMode {
  // The host waits for the child and signals it: the child gets a pidfd, a
  // process group of its own and ends when the host dies, so a killed host
  // never leaves its service behind.
  supervised,
  // Started and forgotten: no pidfd, nothing kept.
  detached,
};

// Starts the plan's program in the plan's folder with its arguments and
// environment. Nothing happens when the plan names no program. A failed
// step (the folder, the program) is reported with its system message and the
// text concerned. True when a child was started.
bool launch_plan(const LaunchPlan& plan, LaunchMode mode, const RunFileHost& host, os::ChildProcess& child);

}  // namespace zvx
