// The command-line frame every program shares: help, locale, one
// left-to-right argument pass driven by the program's switch table, and the
// exit statuses (0 done or help, 1 any failure that ends the program).
//
// The first argument that starts with "/" or "-" fixes the switch character;
// afterwards only arguments starting with it are switches, "//" or "--" ends
// the switches, and every other argument is an operand. A switch argument is
// read item by item: keywords (in table order), then letters, each compared
// without regard to case; runs of switch characters between items are
// skipped, so "/E/Q", "/EQ" and "/E /Q" are the same (the first item starts
// right after the switch character: "///" is an unknown letter "/").
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "aid/attributes.h"
#include "platform/files.h"

namespace zvx {

class ArgumentCursor;

enum class SwitchKind {
  flag,        // "+" sets, "-" clears, anything else toggles
  choice,      // stores `choice` in `value`; the last one given wins
  number,      // unsigned 32-bit; after ":", directly, or as the next argument
  attributes,  // an attribute rule, to the switch character or the end
  selector,    // a time-stamp selector, to the switch character or the end
  action,      // the program's own reader
};

struct Switch {
  const char* name;  // a letter, or a keyword of two or more letters
  SwitchKind kind;
  std::uint32_t* value = nullptr;
  std::uint32_t choice = 0;
  char* buffer = nullptr;  // selector buffer
  unsigned buffer_size = 0;
  // For action switches: reads what follows the name through the cursor;
  // false ends the program with status 1 (the action printed the message).
  std::function<bool(ArgumentCursor&)> action = nullptr;
  // The name shown in messages 30 and 35 when it is not the switch character
  // followed by the name.
  const char* display_name = nullptr;
};

inline Switch flag_switch(const char* name, std::uint32_t& value) {
  return {.name = name, .kind = SwitchKind::flag, .value = &value};
}
inline Switch choice_switch(const char* name, std::uint32_t& value, std::uint32_t choice) {
  return {.name = name, .kind = SwitchKind::choice, .value = &value, .choice = choice};
}
inline Switch number_switch(const char* name, std::uint32_t& value) {
  return {.name = name, .kind = SwitchKind::number, .value = &value};
}
inline Switch attribute_switch(const char* name, AttributeMask& mask) {
  return {.name = name, .kind = SwitchKind::attributes, .value = &mask};
}
inline Switch selector_switch(const char* name, char* buffer, unsigned size) {
  return {.name = name, .kind = SwitchKind::selector, .buffer = buffer, .buffer_size = size};
}
inline Switch action_switch(const char* name, std::function<bool(ArgumentCursor&)> action) {
  return {.name = name, .kind = SwitchKind::action, .action = std::move(action)};
}

struct ProgramInfo {
  unsigned help_number;
  const char* notice;  // copyright line
  const char* usage;   // usage line, the last insert of every command-line error
  std::span<const Switch> switches;
  // The locale categories the program takes from the user's settings.
  bool uses_ctype = false;
  bool uses_numeric = false;
  bool uses_time = false;
  // Runs after the locale is set and before the argument pass (colours).
  std::function<void()> before_pass = nullptr;
  // Set by programs that show a help request themselves (window programs):
  // the request is stored here instead of printing the help, and the pass
  // goes on over the remaining arguments.
  bool* help_requested = nullptr;
};

// Where command-line errors go: the console's error output unless a
// reporter is set (window programs show them in message boxes). It gets the
// message number and its inserts.
using CommandLineReporter = std::function<void(unsigned number, std::span<const char* const> inserts)>;
void set_command_line_reporter(CommandLineReporter reporter);
// Reports a command-line error through the reporter.
void report_command_line_error(unsigned number, std::span<const char* const> inserts);

// Called for each operand as it is met; false ends the program with status 1.
using OperandHandler = std::function<bool(const char* operand)>;

// The reading position inside a switch argument, for action switches.
class ArgumentCursor {
 public:
  const char* rest() const { return position_; }
  void advance(std::size_t count) { position_ += count; }
  void set(const char* position) { position_ = position; }
  // Takes the next argument whole (it is not otherwise processed); null when
  // there is none.
  const char* take_next_argument();
  char switch_character() const { return switch_char_; }
  // Where an item that may contain any character ends: the switch character
  // "/", or only the end of the argument when switches start with "-".
  int terminator() const { return switch_char_ == '/' ? '/' : 0; }
  const char* argument() const { return argv_[index_]; }
  const char* usage() const { return usage_; }
  // The switch character followed by name, as messages show an option.
  std::string option_name(const char* name) const { return std::string(1, switch_char_) + name; }

 private:
  friend int parse_command_line(int, char**, const ProgramInfo&, const OperandHandler&);
  ArgumentCursor(int argc, char** argv, const char* usage) : argc_(argc), argv_(argv), usage_(usage) {}
  int argc_;
  char** argv_;
  const char* usage_;
  int index_ = 0;
  const char* position_ = nullptr;
  char switch_char_ = 0;
};

// The exit status of a program that goes on after the command line.
inline constexpr int frame_continue = -1;

// Help, locale, before_pass and the argument pass. Returns frame_continue when
// the program should go on, else the exit status to end with (0 after help, 1
// after a command-line error, which has been reported).
int parse_command_line(int argc, char** argv, const ProgramInfo& program, const OperandHandler& operand);

// parse_command_line for programs that act on their operands only after the
// whole command line was read: the operands are collected in order, and a
// command line without one is message 4. Returns what parse_command_line
// returns, or 1 after message 4.
int collect_operands(int argc, char** argv, const ProgramInfo& program, std::vector<std::string>& operands);

// Reads an unsigned 32-bit number for an option: blanks, an optional "+",
// decimal digits. Message 35 when no digit is read, 30 for a negative value
// or one above 4294967295 (both with the option's name and the usage line).
// On success `end` is after the digits.
bool read_option_number(const char* text, const char*& end, std::uint32_t& value, const std::string& name,
                        const char* usage);

// Splits an operand at its last "/": the directory part keeps the "/" (it is
// empty without one), and an empty name pattern becomes "*".
void split_filespec(const char* operand, std::string& directory, std::string& pattern);

// Writes a directory entry's packed date and time as "%F %T" (or the locale's
// "%c" when local_format is set), or "?" when it cannot be formatted,
// followed by one space.
void format_file_time(std::ostream& out, std::uint16_t packed_date, std::uint16_t packed_time, bool local_format);

// The six attribute letters RHSVDA, "_" for each bit that is clear.
std::string attribute_letters(std::uint32_t attributes);

// The columns a file listing shows before a name: for each letter of the
// time-stamp selector ("a", "c", "w") that time and a space, then the size
// right-aligned in 13 characters and the extended-attribute size (the list
// size less 4) in 7, both digit-grouped and each followed by a space, then
// the attribute letters and a space.
std::string file_columns(const os::FileStatus& status, const char* selector, bool local_format);

// Runs a program's body, turning an allocation failure into the system
// message for "not enough memory" and status 1, and a failure to write
// standard output (a full disc) into an error line and status 1. Closed
// standard handles are opened on /dev/null first. A program interrupted
// while it watched for interruptions ends by that signal once its output is
// flushed.
int guarded_main(int argc, char** argv, int (*body)(int, char**));

}  // namespace zvx
