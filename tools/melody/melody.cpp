// MELODY: plays tunes written in a small note language. Each notes argument
// is read from left to right and played at once; the octave, tempo, default
// length and style carry over from one argument to the next.
#include <cstdint>
#include <iostream>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/speaker.h"

namespace zvx {
namespace {

const char notice[] = "MELODY (zvx) 1.0 - plays tunes. Copyright (C) 2026 the zvx developers.";
const char usage[] = "MELODY [/?] [/I[+|-]] Notes ...";

std::uint32_t ignore_invalid = 0;
std::uint32_t print_only = 0;

const Switch switches[] = {
    flag_switch("I", ignore_invalid),
    flag_switch("Q", print_only),
};

enum class Style { legato, normal, staccato };

struct Player {
  std::uint64_t octave = 3;
  std::uint64_t tempo = 15;  // whole notes per minute
  std::uint64_t length = 8;  // default note value
  Style style = Style::normal;
};

// Octave 3, from A upwards to G sharp.
constexpr std::uint64_t octave_three[12] = {440, 466, 494, 523, 554, 587, 622, 659, 698, 740, 784, 831};
constexpr int letter_index[7] = {0, 2, 3, 5, 7, 8, 10};  // A to G

std::uint64_t frequency(int index, std::uint64_t octave) { return (octave_three[index] << octave) >> 3; }

std::uint64_t duration(std::uint64_t value, int dots, std::uint64_t tempo) {
  const std::uint64_t d = 60000 / (value * tempo);
  return dots == 0 ? d : dots == 1 ? d * 3 / 2 : d * 7 / 4;
}

// Reads a decimal number at text[i]; false without a digit. The value
// saturates far above every range, so a long run of digits never wraps.
bool read_number(const std::string& text, std::size_t& i, std::uint64_t& value) {
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value > 1000000 ? 1000001 : value * 10 + static_cast<unsigned>(text[i] - '0');
  return true;
}

// Dots after a note value: none, one or two; a third is an invalid command.
bool read_dots(const std::string& text, std::size_t& i, int& dots) {
  dots = 0;
  while (i < text.size() && text[i] == '.') {
    if (++dots > 2) return false;
    ++i;
  }
  return true;
}

class Performer {
 public:
  bool start() {
    if (print_only) return true;
    std::string what;
    const os::APIRET rc = os::open_speaker(what);
    if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), what.c_str());
    return rc == os::NO_ERROR;
  }
  bool note(std::uint64_t hertz, std::uint64_t d, Style style) {
    const std::uint64_t silence = style == Style::legato ? 0 : style == Style::normal ? d / 4 : d / 2;
    const std::uint64_t tone = d - silence;
    if (print_only) {
      std::cout << "beep " << hertz << ' ' << tone << "\nbeep 0 " << silence << '\n';
      return true;
    }
    const std::uint32_t sounded = hertz > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(hertz);
    return report(os::speaker_beep(sounded, tone)) && report(os::speaker_sleep(silence));
  }
  bool rest(std::uint64_t d) {
    if (print_only) {
      std::cout << "rest " << d << '\n';
      return true;
    }
    return report(os::speaker_sleep(d));
  }

 private:
  static bool report(os::APIRET rc) {
    if (rc == os::NO_ERROR) return true;
    std::string what;
    os::open_speaker(what);
    std::cout.flush();
    print_file_error(static_cast<int>(rc), what.c_str());
    return false;
  }
};

Player player;
Performer performer;
bool any_tune = false;
bool speaker_started = false;

enum class Outcome { done, invalid, failed };

// Plays one notes argument. On an invalid command `stop` is where reading
// stopped and `resume` where reading goes on under /I.
Outcome play_tune(const std::string& tune, std::size_t& stop) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::size_t i = 0;
  while (i < tune.size()) {
    const char command = upper(tune[i]);
    const std::size_t start = i++;
    std::uint64_t n = 0;
    int dots = 0;
    bool valid = true, played = true;
    stop = start;
    if (command == ' ' || command == '\t') continue;
    if (command >= 'A' && command <= 'G') {
      int index = letter_index[command - 'A'];
      if (i < tune.size() && (tune[i] == '#' || tune[i] == '+')) index = (index + 1) % 12, ++i;
      else if (i < tune.size() && tune[i] == '-') index = (index + 11) % 12, ++i;
      std::uint64_t value = player.length;
      if (read_number(tune, i, n)) valid = n >= 1 && n <= 256, value = n;
      valid = read_dots(tune, i, dots) && valid;
      if (valid) played = performer.note(frequency(index, player.octave), duration(value, dots, player.tempo), player.style);
    } else if (command == 'P' || command == 'R') {
      std::uint64_t value = player.length;
      if (read_number(tune, i, n)) valid = n >= 1 && n <= 256, value = n;
      valid = read_dots(tune, i, dots) && valid;
      if (valid) played = performer.rest(duration(value, dots, player.tempo));
    } else if (command == 'N') {
      valid = read_number(tune, i, n) && n <= 119;
      if (valid)
        played = performer.note(frequency(static_cast<int>(n % 12), n / 12), duration(player.length, 0, player.tempo),
                                player.style);
    } else if (command == 'O' || command == 'T' || command == 'L') {
      const std::uint64_t low = command == 'O' ? 0 : 1, high = command == 'O' ? 9 : command == 'T' ? 59999 : 256;
      valid = read_number(tune, i, n) && n >= low && n <= high;
      if (valid) (command == 'O' ? player.octave : command == 'T' ? player.tempo : player.length) = n;
    } else if (command == '>' || command == '<') {
      if (command == '>' && player.octave < 9) ++player.octave;
      if (command == '<' && player.octave > 0) --player.octave;
    } else if (command == 'M') {
      const char style = i < tune.size() ? upper(tune[i]) : 0;
      valid = style == 'L' || style == 'N' || style == 'S' || style == 'B' || style == 'F';
      if (valid) {
        ++i;
        if (style == 'L') player.style = Style::legato;
        if (style == 'N') player.style = Style::normal;
        if (style == 'S') player.style = Style::staccato;
      } else {
        stop = i < tune.size() ? i : start;
      }
    } else {
      valid = false;
      i = start + 1;
    }
    if (!played) return Outcome::failed;
    if (!valid) {
      if (!ignore_invalid) return Outcome::invalid;
      // Skipped: the invalid command and what it read; an invalid
      // setting leaves the old value.
      if (command == 'M' && stop == start) i = start + 1;
    }
  }
  return Outcome::done;
}

bool notes_argument(const char* argument) {
  any_tune = true;
  if (!speaker_started && !(speaker_started = performer.start())) return false;
  std::size_t stop = 0;
  const std::string tune(argument);
  const Outcome outcome = play_tune(tune, stop);
  std::cout.flush();
  if (outcome == Outcome::invalid) {
    const char shown[2] = {tune[stop], 0};
    print_error_message(26, shown, argument, usage);
  }
  return outcome == Outcome::done;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 225, .notice = notice, .usage = usage, .switches = switches};
  const int status = parse_command_line(argc, argv, program, notes_argument);
  std::cout.flush();
  if (status != frame_continue) return status;
  if (!any_tune) {
    print_error_message(25, usage);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
