/*
 * Turns an argument vector into settings and operands in one pass over a switch table, and adds
 * helpers for file listings and a wrapper for a program's exit status. The pass shares an
 * ArgumentCursor with the switch readers, which move its position on. Values are stored through
 * the table's pointers as they are read, so those stored before an error remain. Errors go to one
 * process-wide reporter or, without one, to the console messages.
 */
#include "frame/frame.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>

#include "aid/numbers.h"

#include "aid/selector.h"
#include "con/messages.h"
#include "frame/help_request.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "rtl/locale.h"
#include "rtl/strings.h"
#include "rtl/time.h"

namespace zvx {

namespace {

// Reads the second byte, so a name needs at least one character: "E" has its terminator there,
// "COLOUR" an "O".
bool is_keyword(const Switch& s) { return s.name[1] != '\0'; }

std::string one_char(char c) { return std::string(1, c); }

// The character at text as messages show it: a whole UTF-8 sequence where
// one starts there, else the one byte.
std::string character_at(const char* text) {
  const os::Utf8Char c = os::decode_utf8(text, 0);
  return std::string(text, c.length ? c.length : 1);
}

// The item at text, keywords first: the matching entry and its length.
const Switch* find_switch(std::span<const Switch> switches, const char* text, std::size_t& length) {
  // Two passes let a keyword win over a letter wherever they stand in the table: "UPPER" is not
  // read as "U" and the rest. Only the keyword's own length is compared, so a keyword that begins
  // another one must come after it in the table.
  for (const Switch& s : switches) {
    if (!is_keyword(s)) continue;
    const std::size_t n = std::strlen(s.name);
    if (strnicmp(text, s.name, n) == 0) {
      length = n;
      return &s;
    }
  }
  for (const Switch& s : switches) {
    if (is_keyword(s)) continue;
    // The casts keep bytes above 0x7F from becoming negative indexes where char is signed.
    if (_Clower[static_cast<unsigned char>(*text)] == _Clower[static_cast<unsigned char>(s.name[0])]) {
      length = 1;
      return &s;
    }
  }
  return nullptr;
}

CommandLineReporter& reporter() {
  static CommandLineReporter r;
  return r;
}

template <typename... Inserts>
void report(unsigned number, Inserts... inserts) {
  // Needs at least one insert, as an array cannot be empty. The pointers are borrowed for the
  // call; a temporary string's c_str() in the argument list lives long enough.
  const char* const list[] = {inserts...};
  report_command_line_error(number, list);
}

}  // namespace

void set_command_line_reporter(CommandLineReporter r) { reporter() = std::move(r); }

void report_command_line_error(unsigned number, std::span<const char* const> inserts) {
  if (reporter()) {
    reporter()(number, inserts);
    return;
  }
  switch (inserts.size()) {
    case 0: print_error_message(number, ""); break;
    case 1: print_error_message(number, inserts[0]); break;
    case 2: print_error_message(number, inserts[0], inserts[1]); break;
    case 3: print_error_message(number, inserts[0], inserts[1], inserts[2]); break;
    default: print_error_message(number, inserts[0], inserts[1], inserts[2], inserts[3]); break;
  }
}

const char* ArgumentCursor::take_next_argument() {
  if (index_ + 1 >= argc_) return nullptr;
  ++index_;
  // Parked on the terminator, the position ends the item loop in parse_command_line, and that pass
  // then steps to the argument after the one taken here.
  position_ = argv_[index_] + std::strlen(argv_[index_]);
  return argv_[index_];
}

bool read_option_number(const char* text, const char*& end, std::uint32_t& value, const std::string& name,
                        const char* usage) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (_Ctype[*p] & ctype_white) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!(_Ctype[*p] & ctype_digit)) {
    report(35, name.c_str(), usage);
    return false;
  }
  std::uint64_t n = 0;
  bool too_big = false;
  for (; _Ctype[*p] & ctype_digit; ++p) {
    n = n * 10 + (*p - '0');
    // Once past the limit, n is held at 4294967296, so the next step reaches at most 42949672969
    // and a digit run of any length cannot wrap the 64 bits.
    if (n > 0xFFFFFFFFu) too_big = true, n = 0xFFFFFFFFu + 1ull;
  }
  // The sign itself is refused, so "-0" gets message 30 too. On failure neither value nor end has
  // been written.
  if (negative || too_big) {
    report(30, name.c_str(), usage);
    return false;
  }
  value = static_cast<std::uint32_t>(n);
  end = reinterpret_cast<const char*>(p);
  return true;
}

int parse_command_line(int argc, char** argv, const ProgramInfo& program, const OperandHandler& operand) {
  // Help: only the first argument is looked at.
  const bool help = is_help_request(argc, argv);
  if (help && !program.help_requested) {
    print_help_message(program.help_number, program.notice, program.usage);
    return 0;
  }
  // Stored for an ordinary command line too, so the flag ends up false there whatever it held
  // before.
  if (program.help_requested) *program.help_requested = help;
  if (program.uses_ctype) setlocale(locale_ctype, "");
  if (program.uses_numeric) setlocale(locale_numeric, "");
  if (program.uses_time) setlocale(locale_time, "");
  if (program.before_pass) program.before_pass();

  ArgumentCursor cursor(argc, argv, program.usage);
  bool switches_ended = false;
  // A help request that goes on has fixed the switch character.
  if (help) cursor.switch_char_ = argv[1][0];
  for (cursor.index_ = help ? 2 : 1; cursor.index_ < argc; ++cursor.index_) {
    const char* arg = argv[cursor.index_];
    if (!switches_ended && cursor.switch_char_ == 0 && (arg[0] == '/' || arg[0] == '-'))
      cursor.switch_char_ = arg[0];
    const char sw = cursor.switch_char_;
    // The test for an empty argument must stay: while no switch character is fixed sw is 0, and ""
    // would otherwise compare equal to it and be read past its end.
    if (switches_ended || arg[0] == '\0' || arg[0] != sw) {
      if (!operand(arg)) return 1;
      continue;
    }
    if (arg[1] == sw && arg[2] == '\0') {
      switches_ended = true;
      continue;
    }
    // The first item starts right after the switch character: "///" and
    // "//x" name "/" as the unknown letter. Runs of switch characters are
    // skipped only between items.
    cursor.position_ = arg + 1;
    while (*cursor.position_ != '\0') {
      std::size_t length = 0;
      // A switch argument without items, such as a lone "/", never gets here: it fixes the switch
      // character and is no operand.
      const Switch* s = find_switch(program.switches, cursor.position_, length);
      if (!s) {
        report(2, character_at(cursor.position_).c_str(), arg, program.usage);
        return 1;
      }
      cursor.position_ += length;
      const std::string name = s->display_name ? s->display_name : cursor.option_name(s->name);
      switch (s->kind) {
        case SwitchKind::flag:
          if (*cursor.position_ == '+') {
            *s->value = 1;
            ++cursor.position_;
          } else if (*cursor.position_ == '-') {
            *s->value = 0;
            ++cursor.position_;
          } else {
            *s->value = *s->value ? 0 : 1;
          }
          break;
        case SwitchKind::choice:
          *s->value = s->choice;
          break;
        case SwitchKind::number: {
          if (*cursor.position_ == ':') ++cursor.position_;
          const char* text = cursor.position_;
          if (*text == '\0') {
            text = cursor.take_next_argument();
            if (!text) {
              report(35, name.c_str(), program.usage);
              return 1;
            }
          }
          const char* end = nullptr;
          if (!read_option_number(text, end, *s->value, name, program.usage)) return 1;
          // The rest of a value taken from its own argument is not read.
          if (text == cursor.position_) cursor.position_ = end;
          break;
        }
        case SwitchKind::attributes: {
          if (*cursor.position_ == ':') ++cursor.position_;
          const char* end = nullptr;
          if (!ParseAttributeRule(cursor.position_, end, *s->value, cursor.terminator(), 0)) {
            // The position has not moved, so the message names the first character of the rule,
            // not the one that was refused: "-A+H-E" reports "+".
            report(1, one_char(*cursor.position_).c_str(), program.usage);
            return 1;
          }
          cursor.position_ = end;
          break;
        }
        case SwitchKind::selector: {
          if (*cursor.position_ == ':') ++cursor.position_;
          const char* end = nullptr;
          if (!ParseDateTimeSelector(cursor.position_, end, cursor.terminator(), s->buffer, s->buffer_size)) {
            // With nothing after the name, one_char holds just a NUL and the insert prints as
            // empty.
            report(6, one_char(*cursor.position_).c_str(), program.usage);
            return 1;
          }
          cursor.position_ = end;
          break;
        }
        case SwitchKind::action:
          // The reader moves the cursor itself; whatever it leaves unread is taken as the next
          // item.
          if (!s->action(cursor)) return 1;
          break;
      }
      while (*cursor.position_ == sw) ++cursor.position_;
    }
  }
  return frame_continue;
}

int collect_operands(int argc, char** argv, const ProgramInfo& program, std::vector<std::string>& operands) {
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    operands.emplace_back(operand);
    return true;
  });
  // Help and errors pass through unchanged. The operands are appended without clearing, so the
  // vector should come in empty for this test to work.
  if (status == frame_continue && operands.empty()) {
    print_error_message(4, program.usage);
    return 1;
  }
  return status;
}

void split_filespec(const char* operand, std::string& directory, std::string& pattern) {
  const char* slash = std::strrchr(operand, '/');
  const std::size_t split = slash ? static_cast<std::size_t>(slash - operand) + 1 : 0;
  directory.assign(operand, split);
  pattern.assign(operand + split);
  if (pattern.empty()) pattern.push_back('*');
}

void format_file_time(std::ostream& out, std::uint16_t packed_date, std::uint16_t packed_time, bool local_format) {
  tm t;
  // The date packs 7 bits of year from 1980, 4 of month and 5 of day; tm counts years from 1900
  // and months from 0. 0x5869 gives year 44 + 80 = 124, month 2 and day 9: 9 March 2024.
  t.tm_year = (packed_date >> 9) + 80;
  t.tm_mon = ((packed_date >> 5) & 0x0F) - 1;
  t.tm_mday = packed_date & 0x1F;
  t.tm_hour = packed_time >> 11;
  t.tm_min = (packed_time >> 5) & 0x3F;
  t.tm_sec = (packed_time & 0x1F) * 2;
  char text[32];
  const std::size_t n = strftime(text, sizeof text, local_format ? "%c" : "%F %T", &t);
  out << (n ? text : "?") << ' ';
}

std::string attribute_letters(std::uint32_t attributes) {
  std::string letters = "RHSVDA";
  // Bit 0 is R and bit 5 is A, so 0x21 gives "R____A"; higher bits are ignored.
  for (unsigned bit = 0; bit < 6; ++bit)
    if (!(attributes & (1u << bit))) letters[bit] = '_';
  return letters;
}

std::string file_columns(const os::FileStatus& status, const char* selector, bool local_format) {
  std::ostringstream out;
  for (const char* letter = selector; *letter; ++letter) {
    if (*letter == 'a') format_file_time(out, status.access_date, status.access_time, local_format);
    else if (*letter == 'c') format_file_time(out, status.creation_date, status.creation_time, local_format);
    else format_file_time(out, status.write_date, status.write_time, local_format);
  }
  char size[32], ea[16];
  std::snprintf(size, sizeof size, "%13llu", static_cast<unsigned long long>(status.size));
  // A number wider than its column is printed in full without grouping.
  if (std::strlen(size) == 13) InsertCommas(size, 13);
  // Sizes below 4 show as 0 instead of going below zero.
  std::snprintf(ea, sizeof ea, "%7u", status.ea_size < 4 ? 0u : status.ea_size - 4);
  if (std::strlen(ea) == 7) InsertCommas(ea, 7);
  out << size << ' ' << ea << ' ' << attribute_letters(status.attributes) << ' ';
  return out.str();
}

namespace {

// A program whose output could not be written has failed, whatever its own
// status says (a full disc must not pass for success).
int check_standard_output(int status) {
  // Cleared so that an errno left by the body is not reported as the write error. The stream is
  // flushed before stdout because its bytes may pass through stdout's buffer.
  errno = 0;
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!failed) return status;
  // A failure from an earlier write may leave errno at 0 here, hence the general write fault.
  const os::APIRET code = errno != 0 ? os::from_errno(errno) : os::ERROR_WRITE_FAULT;
  print_file_error(static_cast<int>(code), "standard output");
  return 1;
}

}  // namespace

int guarded_main(int argc, char** argv, int (*body)(int, char**)) {
  os::ensure_standard_handles();
  os::reserve_message_handle();
  try {
    const int status = check_standard_output(body(argc, argv));
    // Must follow the flush, as ending by a signal would lose buffered output.
    os::end_by_interruption();
    return status;
  } catch (const std::bad_alloc&) {
    print_syserror_message(os::ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
}

}  // namespace zvx
