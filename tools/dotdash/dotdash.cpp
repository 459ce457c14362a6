// DOTDASH: writes text as Morse code. Each character with a code becomes its
// dots and dashes followed by "|", white space a blank, a line feed a line
// end, and any other byte "*". The output is what DOTBEEP plays.
#include <cstdint>
#include <iostream>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/files.h"

namespace zvx {
namespace {

const char notice[] = "DOTDASH (zvx) 1.0 - writes text as Morse code. Copyright (C) 2026 the zvx developers.";
const char usage[] = "DOTDASH [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/E[+|-]] [Filespecs ...]";

WalkSettings walk{.files = 0x21, .descent = 0x21};
WalkCounters counters;

const Switch switches[] = {
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    attribute_switch("S", walk.descent),
};

// The code of each byte, or null. Letters of both cases share a code; "!"
// has the comma's code, as the players expect.
struct MorseTable {
  const char* code[256] = {};
  MorseTable() {
    const char* letters[26] = {".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
                               ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
                               "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
    for (int i = 0; i < 26; ++i) code['A' + i] = code['a' + i] = letters[i];
    const char* digits[10] = {"-----", ".----", "..---", "...--", "....-",
                              ".....", "-....", "--...", "---..", "----."};
    for (int i = 0; i < 10; ++i) code['0' + i] = digits[i];
    code['.'] = ".-.-.-";
    code[','] = "--..--";
    code['?'] = "..--..";
    code['\''] = ".----.";
    code['-'] = "-....-";
    code['/'] = "-..-.";
    code['"'] = ".-..-.";
    code['='] = "-...-";
    code['_'] = "..--.-";
    code['!'] = "--..--";
  }
};

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Converts everything readable from `input`; false after a read error.
os::APIRET encode_morse(os::FileHandle input) {
  static const MorseTable table;
  char buffer[65536];
  std::string out;
  for (;;) {
    std::size_t count = 0;
    if (const os::APIRET rc = os::read_file(input, buffer, sizeof buffer, count); rc != os::NO_ERROR) return rc;
    if (count == 0) return os::NO_ERROR;
    out.clear();
    bool line_end = false;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char c = static_cast<unsigned char>(buffer[i]);
      if (c == '\n') {
        out += '\n';
        line_end = true;
      } else if (is_blank(c)) {
        out += ' ';
      } else if (const char* code = table.code[c]) {
        out += code;
        out += '|';
      } else {
        out += '*';
      }
    }
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (line_end) std::cout.flush();
  }
}

bool convert_file(const WalkEntry& entry) {
  os::FileHandle file = os::no_handle;
  os::APIRET rc = os::open_file(entry.path.c_str(), os::OpenRequest{}, file);
  if (rc == os::NO_ERROR) {
    rc = encode_morse(file);
    os::close_file(file);
  }
  if (rc != os::NO_ERROR) {
    std::cout.flush();
    print_file_error(static_cast<int>(rc), entry.path.c_str());
  }
  return true;
}

bool convert_standard_input() {
  const os::APIRET rc = encode_morse(os::standard_handle(0));
  if (rc != os::NO_ERROR) {
    std::cout.flush();
    print_syserror_message(rc);
    return false;
  }
  return true;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 243, .notice = notice, .usage = usage, .switches = switches};
  const WalkActions actions{.file = convert_file, .no_operand = convert_standard_input};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions);
  return status == frame_continue ? 0 : status;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
