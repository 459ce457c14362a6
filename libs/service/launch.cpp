/*
 * Turns a finished plan into one start request, runs it and reports a failed start; the plan's
 * helpers build the argument vector and environment.
 */
#include "service/launch.h"

#include <iostream>

#include "con/messages.h"

namespace zvx {

bool launch_plan(const LaunchPlan& plan, LaunchMode mode, const RunFileHost& host, os::ChildProcess& child) {
  // Cleared first, so a return without a start leaves no earlier child in the caller's hands.
  child = os::ChildProcess{};
  if (!plan.program) return false;
  os::StartRequest request;
  request.program = *plan.program;
  request.arguments = plan_argument_vector(plan);
  request.environment = plan_environment(plan);
  // An empty folder text, as from `cd ""`, means the current folder.
  if (plan.directory) request.directory = plan.directory->empty() ? "." : *plan.directory;
  const bool supervised = mode == LaunchMode::supervised;
  request.own_process_group = supervised;
  request.end_with_parent = supervised;
  request.watch = supervised;
  os::StartStep failed = os::StartStep::none;
  const os::APIRET rc = os::start_process(request, child, failed);
  if (rc == os::NO_ERROR) return true;
  const std::string& insert = failed == os::StartStep::directory ? *plan.directory : *plan.program;
  if (host.before_report) host.before_report();
  print_syserror_message(rc, insert.c_str());
  if (host.quoted_insert_line) std::cerr << " \"" << insert << '"' << std::endl;
  return false;
}

}  // namespace zvx
