// WARDEN: keeps one service program running. It reads the service's run
// file, starts the program it describes, starts it again whenever it ends
// while the service is wanted up, and obeys one-byte commands that arrive
// on the control pipe "\PIPE\Service\Control\<ServiceID>".
//
// One event loop waits for everything at once: the control pipe, the one
// client being served, the child's end and the termination request.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/pipes.h"
#include "platform/process.h"
#include "service/control.h"
#include "service/launch.h"
#include "service/runfile.h"

namespace zvx {
namespace {

const char notice[] = "WARDEN (zvx) 1.0 - keeps one service running. Copyright (C) 2026 the zvx developers.";
const char usage[] = "WARDEN [/?] [/BEGINDOWN] [/BEGINONCE] [/BEGINUP] ServiceID RunFile";

enum : std::uint32_t { begin_up = 1, begin_once = 2, begin_down = 3 };
std::uint32_t start_mode = begin_up;

const Switch switches[] = {
    choice_switch("BEGINDOWN", start_mode, begin_down),
    choice_switch("BEGINONCE", start_mode, begin_once),
    choice_switch("BEGINUP", start_mode, begin_up),
};

// A client that connects and sends nothing is given this long; then its
// connection counts as STATUS.
constexpr std::int64_t client_patience_ms = 2000;

// A service that ran for a shorter time than this is started again this
// long after its previous start, not at once, so a program that fails at
// once does not make the loop spin. ZVX_TEST_WARDEN_THROTTLE_MS (for tests
// only) sets another length.
std::int64_t restart_throttle_ms() {
  const char* text = std::getenv("ZVX_TEST_WARDEN_THROTTLE_MS");
  return text && *text ? std::strtoll(text, nullptr, 10) : 1000;
}

class Warden {
 public:
  Warden(std::string id, std::string run_file)
      : id_(std::move(id)), run_file_(std::move(run_file)), environment_(os::process_environment()) {}

  int serve(os::FileHandle termination) {
    if (const os::APIRET rc = os::create_named_pipe(control_pipe_name(id_), pipe_); rc != os::NO_ERROR) {
      print_syserror_message(rc, "");
      return 1;
    }
    want_up_ = start_mode == begin_up;
    if (start_mode != begin_down) start_service();
    while (!(exit_requested_ && !running())) wait_and_handle(termination);
    os::close_named_pipe(pipe_);
    return 0;
  }

 private:
  bool running() const { return child_.pidfd != os::no_handle; }

  void start_service() {
    if (running() || exit_requested_) return;
    LaunchPlan plan;
    if (!interpret_run_file(run_file_, id_, run_file_, environment_, {}, plan)) return;
    last_start_ms_ = os::monotonic_milliseconds();
    launch_plan(plan, LaunchMode::supervised, {}, child_);
  }

  bool send_signal(int signal_number) {
    return running() && os::signal_process(child_, signal_number) == os::NO_ERROR;
  }
  // Terminate, then continue, so that a stopped child sees the request.
  bool kill_child() {
    if (!send_signal(os::signal_terminate)) return false;
    send_signal(os::signal_continue);
    return true;
  }
  // The reload request reaches only a child that handles it: for one that
  // does not, it would be fatal, so it counts as refused.
  bool send_reload() {
    return running() && os::process_catches_signal(child_, os::signal_hangup) && send_signal(os::signal_hangup);
  }

  void request_exit() {
    exit_requested_ = true;
    os::stop_listening(pipe_);
  }

  void obey(std::uint8_t command) {
    switch (command) {
      case command_status: break;
      case command_start: want_up_ = true; start_service(); break;
      case command_restart: if (!send_reload()) kill_child(); want_up_ = true; break;
      case command_once: want_up_ = false; start_service(); break;
      case command_stop: want_up_ = false; kill_child(); break;
      case command_shutdown: want_up_ = false; request_exit(); kill_child(); break;
      case command_exit: request_exit(); break;
      case command_terminate: kill_child(); break;
      case command_interrupt: send_signal(os::signal_interrupt); break;
      case command_break: send_signal(os::signal_break); break;
      case command_reload: send_reload(); break;
      case command_force_reload: if (!send_reload()) kill_child(); break;
      default: break;  // 12 to 255 mean nothing
    }
  }

  // Reads the client's one byte (a closed, failed or silent connection is
  // STATUS), acts on it and ends the connection; later bytes are dropped.
  void serve_client(bool timed_out) {
    std::uint8_t byte = command_status;
    std::size_t count = 0;
    const os::APIRET rc = os::read_client_byte(client_, byte, count);
    if (rc == os::ERROR_NO_DATA && !timed_out) return;  // not yet
    if (rc != os::NO_ERROR || count == 0) byte = command_status;
    obey(byte);
    os::close_client(client_);
    client_ = os::no_handle;
  }

  void wait_and_handle(os::FileHandle termination) {
    os::WaitItem items[4] = {{termination}, {pipe_.listener}, {client_}, {child_.pidfd}};
    if (client_ != os::no_handle) items[1].handle = os::no_handle;  // one client at a time
    std::int64_t deadline = -1;
    if (client_ != os::no_handle) deadline = client_deadline_ms_;
    if (restart_due_ms_ >= 0 && (deadline < 0 || restart_due_ms_ < deadline)) deadline = restart_due_ms_;
    int timeout = -1;
    if (deadline >= 0) {
      const std::int64_t left = deadline - os::monotonic_milliseconds();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    if (os::wait_for_handles(items, timeout) != os::NO_ERROR) return;
    const std::int64_t now = os::monotonic_milliseconds();

    if (items[0].ready && os::take_termination_request(termination)) {
      want_up_ = false;
      request_exit();
      kill_child();
    }
    if (items[3].ready) {
      int status = 0;
      if (os::reap_process(child_, false, status) == os::NO_ERROR && want_up_) {
        if (now - last_start_ms_ < throttle_ms_) restart_due_ms_ = last_start_ms_ + throttle_ms_;
        else start_service();
      }
    }
    if (restart_due_ms_ >= 0 && now >= restart_due_ms_) {
      restart_due_ms_ = -1;
      if (want_up_) start_service();
    }
    if (client_ != os::no_handle && (items[2].ready || now >= client_deadline_ms_))
      serve_client(now >= client_deadline_ms_);
    if (items[1].ready && client_ == os::no_handle && pipe_.listener != os::no_handle) {
      bool accepted = false;
      if (os::accept_client(pipe_, client_, accepted) == os::NO_ERROR && accepted) {
        client_deadline_ms_ = now + client_patience_ms;
        serve_client(false);
      }
    }
  }

  const std::string id_;
  const std::string run_file_;
  const Environment environment_;
  const std::int64_t throttle_ms_ = restart_throttle_ms();
  os::PipeServer pipe_;
  os::ChildProcess child_;
  os::FileHandle client_ = os::no_handle;
  std::int64_t client_deadline_ms_ = 0;
  std::int64_t last_start_ms_ = 0;
  std::int64_t restart_due_ms_ = -1;
  bool want_up_ = false;
  bool exit_requested_ = false;
};

int run(int argc, char** argv) {
  // The termination request is held from the very start: one that comes
  // before or during the first start is handled once the child exists.
  os::FileHandle termination = os::no_handle;
  const os::APIRET rc = os::watch_termination_requests(termination);
  os::ignore_broken_pipes();
  os::process_environment();  // the environment as received, for every launch

  const char* operands[2] = {nullptr, nullptr};
  int count = 0;
  const ProgramInfo program{.help_number = 229, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (count == 2) {
      print_error_message(3, operand, usage);
      return false;
    }
    operands[count++] = operand;
    return true;
  });
  if (status != frame_continue) return status;
  if (count < 2) {
    print_error_message(38, usage);
    return 1;
  }
  if (rc != os::NO_ERROR) {
    print_syserror_message(rc, "");
    return 1;
  }
  Warden warden(operands[0], operands[1]);
  return warden.serve(termination);
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
