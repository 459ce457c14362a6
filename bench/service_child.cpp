// The service that the supervision benchmarks run. It works in its current
// folder: reads how long to live (milliseconds) from "lifetime", appends
// "start NS" to "times" as soon as it runs and "end NS" just before it
// exits (NS: the real-time clock in nanoseconds).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long now_ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void note(const char* what) {
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%s %lld\n", what, now_ns());
  const int fd = open("times", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t w = write(fd, line, static_cast<size_t>(n));
  close(fd);
}

}  // namespace

int main() {
  note("start");
  char text[32] = {0};
  const int fd = open("lifetime", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    [[maybe_unused]] ssize_t r = read(fd, text, sizeof text - 1);
    close(fd);
  }
  const long ms = std::strtol(text, nullptr, 10);
  if (ms > 0) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
  }
  note("end");
  return 0;
}
