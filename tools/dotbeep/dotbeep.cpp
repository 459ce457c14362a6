// DOTBEEP: plays Morse text (as DOTDASH writes it) through the speaker and
// echoes each symbol before it sounds. One time unit: a dot, the gap inside
// a character; three: a dash, the gap between characters; seven: the gap
// between words.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/speaker.h"

namespace zvx {
namespace {

const char notice[] = "DOTBEEP (zvx) 1.0 - plays Morse code. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "DOTBEEP [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/FREQ:hertz] [/SPEED:millisecs] [/E/Q/I[+|-]] [Filespecs ...]";

WalkSettings walk{.files = 0x21, .descent = 0x21};
WalkCounters counters;
std::uint32_t frequency = 440;
std::uint32_t unit = 100;  // milliseconds
std::uint32_t quiet = 0;
std::uint32_t ignore_invalid = 0;

// The value of /FREQ or /SPEED: ":" or "=", then a number in the same
// argument, decimal, "0x" hexadecimal or leading-0 octal, at most
// 4294967295.
bool read_word_value(ArgumentCursor& cursor, std::uint32_t& value) {
  const char* p = cursor.rest();
  if (*p == ':' || *p == '=') ++p;
  const auto digit = [](char c, unsigned base) -> int {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < static_cast<int>(base) ? d : -1;
  };
  if (*p == '-') {
    print_error_message(30, cursor.argument(), cursor.usage());
    return false;
  }
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2], 16) >= 0) {
    base = 16, p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  if (digit(*p, base) < 0) {
    print_error_message(35, cursor.argument(), cursor.usage());
    return false;
  }
  std::uint64_t n = 0;
  for (int d; (d = digit(*p, base)) >= 0; ++p) {
    n = n * base + static_cast<unsigned>(d);
    if (n > 0xFFFFFFFFu) {
      print_error_message(30, cursor.argument(), cursor.usage());
      return false;
    }
  }
  value = static_cast<std::uint32_t>(n);
  cursor.set(p);
  return true;
}

const Switch switches[] = {
    action_switch("freq", [](ArgumentCursor& c) { return read_word_value(c, frequency); }),
    action_switch("speed", [](ArgumentCursor& c) { return read_word_value(c, unit); }),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("I", ignore_invalid),
    flag_switch("Q", quiet),
    attribute_switch("S", walk.descent),
};

bool speaker_ready() {
  std::string what;
  const os::APIRET rc = os::open_speaker(what);
  if (rc != os::NO_ERROR) print_file_error(static_cast<int>(rc), what.c_str());
  return rc == os::NO_ERROR;
}

// A byte as message 40 shows it: itself when printable, else \xHH (so a
// control byte never reaches the terminal).
std::string shown_byte(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  return text;
}

enum class Played { all, stopped_at_invalid, failed };

void echo(const char* text) {
  if (quiet) return;
  std::cout << text;
  std::cout.flush();
}

// Plays one input; `name` is null for standard input.
Played play_morse(const char* name, os::FileHandle input, os::APIRET& error) {
  const std::uint64_t u = unit;
  std::uint64_t line = 1;
  char buffer[4096];
  for (;;) {
    std::size_t count = 0;
    if ((error = os::read_file(input, buffer, sizeof buffer, count)) != os::NO_ERROR) return Played::failed;
    if (count == 0) return Played::all;
    for (std::size_t i = 0; i < count; ++i) {
      if (os::interrupted()) return Played::all;
      const unsigned char c = static_cast<unsigned char>(buffer[i]);
      error = os::NO_ERROR;
      switch (c) {
        case '\n':
          if (!quiet) std::cout << '\n';
          ++line;
          break;
        case ' ': case '\t': case '\v': case '\f': case '\r': {
          const char text[3] = {static_cast<char>(c), ' ', 0};
          echo(text);
          error = os::speaker_sleep(4 * u);
          break;
        }
        case '*':
          break;
        case '|':
          echo("|");
          error = os::speaker_sleep(2 * u);
          break;
        case '.':
        case '-': {
          const char text[2] = {static_cast<char>(c), 0};
          echo(text);
          error = os::speaker_beep(frequency, c == '.' ? u : 3 * u);
          if (error == os::NO_ERROR) error = os::speaker_sleep(u);
          break;
        }
        default:
          if (ignore_invalid) break;
          std::cout.flush();
          if (name) std::cerr << name << '(' << line << "):";
          print_error_message(40, shown_byte(c).c_str());
          return Played::stopped_at_invalid;
      }
      if (error != os::NO_ERROR) return Played::failed;
    }
  }
}

// Plays one input; false when the speaker failed (the program then stops).
bool play(const char* name, os::FileHandle input) {
  os::APIRET error = os::NO_ERROR;
  const Played result = play_morse(name, input, error);
  std::cout.flush();
  if (result != Played::failed) return true;
  std::string what;
  os::open_speaker(what);
  // A read error names the input; anything else is the speaker's.
  print_file_error(static_cast<int>(error), name && error != os::ERROR_WRITE_FAULT ? name : what.c_str());
  return false;
}

bool play_file(const WalkEntry& entry) {
  os::FileHandle file = os::no_handle;
  const os::APIRET rc = os::open_file(entry.path.c_str(), os::OpenRequest{}, file);
  if (rc != os::NO_ERROR) {
    std::cout.flush();
    print_file_error(static_cast<int>(rc), entry.path.c_str());
    return true;
  }
  const bool played = play(entry.path.c_str(), file);
  os::close_file(file);
  return played;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 224, .notice = notice, .usage = usage, .switches = switches};
  bool speaker_opened = false;
  const auto open_once = [&] { return speaker_opened || (speaker_opened = speaker_ready()); };
  const WalkActions actions{.file = play_file,
                            .no_operand = [&] { return open_once() && play(nullptr, os::standard_handle(0)); }};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions,
                                       [&](const char*) { return open_once(); });
  return status == frame_continue ? 0 : status;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
