// Run files: a small directive language that says how to start one
// program (its file, arguments, environment, folder and library paths).
// The file is read afresh for every launch, so an edit changes the next
// launch without restarting the host.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace zvx {

// Space, tab, line feed, vertical tab, form feed and carriage return.
bool is_run_file_space(char c);

// Takes one token from text at pos: it ends at the first white space
// outside double quotes. A double quote opens or closes a quoted stretch
// (and is dropped); a backslash followed by a double quote is one literal
// double quote, inside or outside a stretch; any other backslash is an
// ordinary character; an unclosed stretch runs to the end. pos is left at
// the character that ended the token (or the end).
std::string next_token(const std::string& text, std::size_t& pos);

// The quoted form of one argument, which next_token reads back unchanged:
// every double quote becomes backslash-quote, and a text holding a double
// quote or white space is enclosed in double quotes (a closing quote never
// follows a backslash of the text: trailing backslashes go after it).
std::string quote_argument(const std::string& text);

// Every token of a text, white space skipped between them.
std::vector<std::string> split_tokens(const std::string& text);

// An environment block: NAME=VALUE strings in order; names compare exactly.
using Environment = std::vector<std::string>;

// The value of the first entry named name.
std::optional<std::string> find_variable(const Environment& environment, const std::string& name);
// Removes the first entry named name.
void unset_variable(Environment& environment, const std::string& name);
// Sets name: the first entry of that name whose value is at least as long
// takes the new value in place; entries of that name with shorter values
// before it are removed; when none takes it, NAME=VALUE is appended.
void set_variable(Environment& environment, const std::string& name, const std::string& value);

// What expansion sees.
struct ExpansionContext {
  const Environment* environment = nullptr;
  std::optional<std::string> parameters[2];  // %1 and %2
  std::int64_t instant = 0;                  // for the date and time names
};

// Expands %1, %2, %NAME%, %%, %+, %= and ^x (see the manual page). Fails
// only when a pseudo-variable's system query fails.
os::APIRET expand_text(const std::string& text, const ExpansionContext& context, std::string& result);

// The value of a pseudo-variable (_DATE, _CWD, _OS, ...; any case); `found`
// is false when name is none.
os::APIRET pseudo_variable(const std::string& name, std::int64_t instant, std::string& value, bool& found);

struct LaunchPlan {
  std::optional<std::string> program;
  std::vector<std::string> arguments;  // each " " + the expanded argument text
  Environment environment;
  std::optional<std::string> directory;
  std::optional<std::string> begin_libpath;
  std::optional<std::string> end_libpath;
};

// How a host shows the reports of a run file: before_report runs before
// each message (Chronex writes its time label there); quoted_insert_line
// adds a line holding the quoted insert after a failed launch step.
struct RunFileHost {
  std::function<void()> before_report = nullptr;
  bool quoted_insert_line = false;
};

// Reads a file of directive lines as run files are read: lines end at a line
// feed (a carriage return before it goes with it), a NUL ends a line's text,
// and a line of more than 4095 characters is handed to too_long instead.
// Lines are numbered from 1. False when the file cannot be opened (the code
// is in `error`).
bool read_directive_lines(const std::string& path, os::APIRET& error,
                          const std::function<void(const std::string& line, unsigned number)>& line,
                          const std::function<void(unsigned number)>& too_long);

// Splits a directive line: the word (to the first white space) and the
// argument text from the first non-blank character after it. False for an
// empty line or one starting with "::".
bool split_directive(const std::string& line, std::string& word, std::string& rest);

// Reads a run file into a plan, starting from a copy of the host's
// environment. Every error inside the file is reported with its line number
// and skipped; false only when the file cannot be opened (reported).
bool interpret_run_file(const std::string& path, const std::optional<std::string>& parameter1,
                        const std::optional<std::string>& parameter2, const Environment& host_environment,
                        const RunFileHost& host, LaunchPlan& plan);

// The argument vector a plan starts its program with: with no arguments,
// the program alone; else the first argument (the name the program sees,
// without the space in front) and the tokens of every later argument.
std::vector<std::string> plan_argument_vector(const LaunchPlan& plan);

// The environment a plan starts its program with: the library paths become
// LD_LIBRARY_PATH (begin, the plan's own value, end; empty parts dropped).
Environment plan_environment(const LaunchPlan& plan);

}  // namespace zvx
