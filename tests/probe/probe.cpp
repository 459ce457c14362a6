// A test program that services and run files start. What it does is chosen
// by its arguments (argv[0] is free, since run files choose it):
//   probe report FILE        writes its arguments, environment, folder,
//                            signal mask, dispositions and open descriptors
//                            to FILE, then ends
//   probe serve LOG [hup] [ignore-term] [no-term]
//                            appends "start PID" to LOG, then logs each
//                            signal it gets ("INT", "QUIT", "HUP", "TERM",
//                            "CONT"); ends after TERM unless ignore-term
//   probe exit N             ends at once with status N
//   probe count FILE         appends one line to FILE, then ends
//   probe cat [OUT]          copies standard input to standard output (or
//                            appends it to OUT) until it ends
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

int log_fd = -1;

void log_line(const char* text) {
  if (log_fd >= 0) {
    std::string line = std::string(text) + "\n";
    [[maybe_unused]] ssize_t n = write(log_fd, line.data(), line.size());
  }
}

volatile sig_atomic_t ending = 0;

extern "C" void on_signal(int s) {
  const char* name = s == SIGINT ? "INT\n" : s == SIGQUIT ? "QUIT\n" : s == SIGHUP ? "HUP\n" : s == SIGTERM ? "TERM\n" : s == SIGCONT ? "CONT\n" : "OTHER\n";
  [[maybe_unused]] ssize_t n = write(log_fd, name, std::strlen(name));
  if (s == SIGTERM) ending = 1;
}

int report(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) return 2;
  // The descriptors first, before this program opens anything else.
  std::string fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd == own || fd == fileno(f)) continue;
      fds += " " + std::to_string(fd);
    }
    closedir(d);
  }
  std::fprintf(f, "fds:%s\n", fds.c_str());
  for (char** a = environ; *a; ++a) std::fprintf(f, "env: %s\n", *a);
  char cwd[4096];
  std::fprintf(f, "cwd: %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  std::string blocked, handled;
  for (int s = 1; s < 32; ++s) {
    if (sigismember(&mask, s)) blocked += " " + std::to_string(s);
    struct sigaction a;
    if (sigaction(s, nullptr, &a) == 0 && a.sa_handler != SIG_DFL) handled += " " + std::to_string(s);
  }
  std::fprintf(f, "blocked:%s\n", blocked.c_str());
  std::fprintf(f, "not default:%s\n", handled.c_str());
  std::fprintf(f, "group leader: %s\n", getpgrp() == getpid() ? "yes" : "no");
  std::fclose(f);
  return 0;
}

int serve(int argc, char** argv) {
  log_fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  bool hup = false, ignore_term = false;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "hup")) hup = true;
    if (!std::strcmp(argv[i], "ignore-term")) ignore_term = true;
  }
  struct sigaction a {};
  a.sa_handler = on_signal;
  sigemptyset(&a.sa_mask);
  for (int s : {SIGINT, SIGQUIT, SIGCONT}) sigaction(s, &a, nullptr);
  if (hup) sigaction(SIGHUP, &a, nullptr);
  if (ignore_term) signal(SIGTERM, SIG_IGN);
  else sigaction(SIGTERM, &a, nullptr);
  log_line(("start " + std::to_string(getpid())).c_str());
  while (!ending) pause();
  return 0;
}

int copy(int argc, char** argv) {
  const int out = argc > 2 ? open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : 1;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w <= 0) return 1;
      done += w;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "report" && argc > 2) return report(argv[2]);
  if (mode == "serve" && argc > 2) return serve(argc, argv);
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "count" && argc > 2) {
    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    [[maybe_unused]] ssize_t n = write(fd, "x\n", 2);
    return 0;
  }
  if (mode == "cat") return copy(argc, argv);
  return 2;
}
