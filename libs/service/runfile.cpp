/*
 * Reads a run file line by line into a LaunchPlan, then derives the argument vector and
 * environment a start needs. interpret_run_file seeds the plan with the host's environment and
 * passes each line to RunFileReader, which splits off the directive word, expands the text after
 * it and changes the plan. Lines take effect in file order, so a variable set on one line is seen
 * by expansions on later lines. A faulty line is reported and skipped; the lines after it still
 * count.
 */
#include "service/runfile.h"

#include <cstring>
#include <iostream>

#include "con/messages.h"
#include "platform/files.h"
#include "platform/nls.h"
#include "platform/process.h"
#include "rtl/strings.h"
#include "rtl/time.h"

namespace zvx {

// The range '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage return,
// whatever the locale.
bool is_run_file_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads from pos up to the first unquoted space and leaves pos on that space or at the end;
// callers skip leading space themselves. Quotes switch quoting on and off and are dropped, so `a"b
// c"d` gives `ab cd`. An unclosed quote takes in the rest of the text.
std::string next_token(const std::string& text, std::size_t& pos) {
  std::string token;
  bool quoted = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (!quoted && is_run_file_space(c)) break;
    // A backslash is special only right before a quote, inside or outside quoting; elsewhere it is
    // an ordinary character, so `\dir\x` keeps both.
    if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == '"') {
      token.push_back('"');
      pos += 2;
    } else if (c == '"') {
      quoted = !quoted;
      ++pos;
    } else {
      token.push_back(c);
      ++pos;
    }
  }
  return token;
}

// Writes text so that next_token reads it back as one token: quotes become `\"`, and text with a
// space or quote is enclosed. `a b\` becomes `"a b"\`.
std::string quote_argument(const std::string& text) {
  bool enclose = false;
  std::string body;
  for (char c : text) {
    if (c == '"') {
      body += "\\\"";
      enclose = true;
    } else {
      if (is_run_file_space(c)) enclose = true;
      body.push_back(c);
    }
  }
  if (!enclose) return body;
  // A backslash right before the closing quote would read as a literal
  // quote; the trailing backslashes therefore follow the closing quote.
  std::size_t tail = body.size();
  while (tail > 0 && body[tail - 1] == '\\') --tail;
  return "\"" + body.substr(0, tail) + "\"" + body.substr(tail);
}

// Pos stands on a non-space when next_token is called, so each round moves forward and the loop
// ends. A lone `""` gives an empty token.
std::vector<std::string> split_tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && is_run_file_space(text[pos])) ++pos;
    if (pos >= text.size()) return tokens;
    tokens.push_back(next_token(text, pos));
  }
}

namespace {

// The size test keeps the index of '=' in range and must come first. The comparison is
// case-sensitive, and `PATHX=1` is not an entry of PATH.
bool entry_is_named(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

}  // namespace

// The first entry of that name wins. A variable set to nothing gives an empty string, a missing
// one gives nullopt.
std::optional<std::string> find_variable(const Environment& environment, const std::string& name) {
  for (const std::string& entry : environment)
    if (entry_is_named(entry, name)) return entry.substr(name.size() + 1);
  return std::nullopt;
}

// Removes the first match only; a caller that must be rid of duplicates repeats the call, as
// plan_environment does.
void unset_variable(Environment& environment, const std::string& name) {
  for (auto it = environment.begin(); it != environment.end(); ++it)
    if (entry_is_named(*it, name)) {
      environment.erase(it);
      return;
    }
}

// Overwrites in place the first entry whose old value is at least as long as the new one; shorter
// entries met on the way are erased, and without a fit the new entry goes to the end. With A=12,
// the value 3 keeps the position, while 345 moves A to the end. Either way find_variable then
// returns the new value.
void set_variable(Environment& environment, const std::string& name, const std::string& value) {
  for (auto it = environment.begin(); it != environment.end();) {
    if (!entry_is_named(*it, name)) {
      ++it;
      continue;
    }
    // Cannot wrap below zero: entry_is_named has proved that the entry is longer than the name.
    if (it->size() - name.size() - 1 >= value.size()) {
      *it = name + "=" + value;
      return;
    }
    it = environment.erase(it);
  }
  environment.push_back(name + "=" + value);
}

// Computes the built-in names that start with an underscore, compared without regard to case,
// unlike environment names. NO_ERROR with found false means the name is not one of them; an error
// code means a system query failed.
os::APIRET pseudo_variable(const std::string& name, std::int64_t instant, std::string& value, bool& found) {
  found = false;
  if (name.empty() || name[0] != '_') return os::NO_ERROR;
  static const struct {
    const char* name;
    const char* format;
  } times[] = {{"_DATE", "%F"}, {"_TIME", "%T"}, {"_TIMEZONE", "%z"}, {"_WEEK", "%V"}, {"_WDAY", "%w"},
               {"_YDAY", "%j"}, {"_DAY", "%A"},  {"_YEAR", "%Y"},     {"_MON", "%m"},  {"_MONTH", "%B"},
               {"_MDAY", "%d"}, {"_HOUR", "%H"}, {"_MINUTE", "%M"},   {"_SECOND", "%S"}};
  for (const auto& t : times) {
    if (stricmp(name.c_str(), t.name) != 0) continue;
    tm broken;
    const time_value when = instant;
    char text[256];
    // A time that cannot be converted gives an empty value, yet the name still counts as found.
    if (!localtime_r(&when, &broken) || strftime(text, sizeof text, t.format, &broken) == 0) text[0] = '\0';
    value = text;
    found = true;
    return os::NO_ERROR;
  }
  if (stricmp(name.c_str(), "_OS") == 0 || stricmp(name.c_str(), "_OSVER") == 0) {
    std::string system, release;
    if (os::APIRET rc = os::system_version(system, release); rc != os::NO_ERROR) return rc;
    // Both names share this branch; the length of 3 picks out `_OS`.
    value = name.size() == 3 ? system : release;
    found = true;
    return os::NO_ERROR;
  }
  if (stricmp(name.c_str(), "_CODEPAGE") == 0) {
    value = std::to_string(os::user_code_page());
  } else if (stricmp(name.c_str(), "_COUNTRY") == 0) {
    value = std::to_string(os::user_country_code());
  } else if (stricmp(name.c_str(), "_PTYPE") == 0) {
    value = "FS";
  } else if (stricmp(name.c_str(), "_BOOT") == 0 || stricmp(name.c_str(), "_DISK") == 0) {
    // Empty but found, so a reference to it vanishes instead of staying in the text as written.
    value.clear();
  } else if (stricmp(name.c_str(), "_CWD") == 0 || stricmp(name.c_str(), "_CWDS") == 0 ||
             stricmp(name.c_str(), "_CWP") == 0 || stricmp(name.c_str(), "_CWPS") == 0) {
    if (os::APIRET rc = os::current_folder(value); rc != os::NO_ERROR) return rc;
    // The five-letter forms `_CWDS` and `_CWPS` end in a slash; the root already has one and gets
    // no second.
    if (name.size() == 5 && value != "/") value.push_back('/');
  } else {
    return os::NO_ERROR;
  }
  found = true;
  return os::NO_ERROR;
}

// Expands in one pass from left to right; inserted values are not scanned again. The result is
// cleared first, so it must not be the same string as text, and after an error it holds only the
// part done so far.
os::APIRET expand_text(const std::string& text, const ExpansionContext& context, std::string& result) {
  result.clear();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '^') {
      // The caret stays in the result and shields the next character from expansion. A caret at
      // the very end is copied alone, and i then steps past n, which the loop condition allows
      // for.
      result.append(text, i, i + 1 < n ? 2 : 1);
      i += 2;
      continue;
    }
    if (c != '%' || i + 1 == n) {
      result.push_back(c);
      ++i;
      continue;
    }
    const char next = text[i + 1];
    if (next == '%' || next == '+' || next == '=') {
      result.push_back(next == '%' ? '%' : next == '+' ? '&' : '^');
      i += 2;
      continue;
    }
    // The whole run of digits is one number: `%12` is parameter 12, not parameter 1 followed by a
    // 2. Numbers other than 1 and 2, and parameters not given, expand to nothing.
    if (next >= '0' && next <= '9') {
      std::size_t j = i + 1;
      std::uint64_t number = 0;
      // Growth stops once the number exceeds 1000, so a long run of digits is consumed without
      // overflow.
      for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j)
        number = number > 1000 ? number : number * 10 + static_cast<unsigned>(text[j] - '0');
      if (number >= 1 && number <= 2 && context.parameters[number - 1]) result += *context.parameters[number - 1];
      i = j;
      continue;
    }
    // Without a closing percent sign the name runs to the end of the text, so a final `%HOME`
    // expands like `%HOME%`.
    const std::size_t close = text.find('%', i + 1);
    const std::size_t end = close == std::string::npos ? n : close;
    const std::string name = text.substr(i + 1, end - i - 1);
    const std::size_t after = close == std::string::npos ? n : close + 1;
    // The environment is asked first, so a variable there hides a built-in name of the same
    // spelling. A name unknown to both stays in the text, percent signs included.
    if (const auto value = context.environment ? find_variable(*context.environment, name) : std::nullopt) {
      result += *value;
    } else {
      std::string pseudo;
      bool found = false;
      if (os::APIRET rc = pseudo_variable(name, context.instant, pseudo, found); rc != os::NO_ERROR) return rc;
      if (found) result += pseudo;
      else result.append(text, i, after - i);
    }
    i = after;
  }
  return os::NO_ERROR;
}

namespace {

// Applies directives to the plan one at a time. It holds references to its constructor arguments,
// which must outlive it; number_ and word_ keep the current line's place and directive for
// messages.
class RunFileReader {
 public:
  RunFileReader(const std::string& path, const ExpansionContext& context, const RunFileHost& host, LaunchPlan& plan)
      : path_(path), context_(context), host_(host), plan_(plan) {}

  void line(const std::string& text, unsigned number) {
    number_ = std::to_string(number);
    std::string rest;
    if (!split_directive(text, word_, rest)) return;
    const char* w = word_.c_str();

    if (stricmp(w, "rem") == 0) return;
    if (stricmp(w, "clearenv") == 0) {
      if (!rest.empty()) return report(42, rest);
      plan_.environment.clear();
      return;
    }
    if (stricmp(w, "user") == 0) return report(44);
    if (stricmp(w, "argument") == 0) {
      if (rest.empty()) return report(43);
      std::string value;
      if (!expand(rest, value)) return;
      // The leading space belongs to the stored form: plan_argument_vector cuts one character off
      // the first entry.
      plan_.arguments.push_back(" " + value);
      return;
    }
    if (stricmp(w, "unsetenv") == 0) {
      std::string name;
      if (!single_token(rest, name)) return;
      unset_variable(plan_.environment, name);
      return;
    }
    if (stricmp(w, "setenv") == 0) {
      if (rest.empty()) return report(43);
      std::size_t at = 0;
      const std::string name = next_token(rest, at);
      skip_space(rest, at);
      // A name with nothing after it is an error, whereas `setenv A ""` gets past this test and
      // sets A to an empty value.
      if (at == rest.size()) return report(43);
      const std::string raw = next_token(rest, at);
      skip_space(rest, at);
      if (at != rest.size()) return report(42, rest.substr(at));
      std::string value;
      // Expansion follows tokenizing, so spaces or quotes in an expanded variable cannot split the
      // value.
      if (!expand(raw, value)) return;
      set_variable(plan_.environment, name, value);
      return;
    }
    // The remaining directives each fill one optional text. The target is written only after
    // parsing and expansion succeed, so a faulty line leaves an earlier value alone, and a later
    // good line replaces it.
    std::optional<std::string>* target = nullptr;
    if (stricmp(w, "program") == 0) target = &plan_.program;
    else if (stricmp(w, "beginlibpath") == 0) target = &plan_.begin_libpath;
    else if (stricmp(w, "endlibpath") == 0) target = &plan_.end_libpath;
    else if (stricmp(w, "cd") == 0 || stricmp(w, "cdd") == 0 || stricmp(w, "chdir") == 0 ||
             stricmp(w, "directory") == 0)
      target = &plan_.directory;
    if (!target) return report(44);
    std::string raw, value;
    if (!single_token(rest, raw) || !expand(raw, value)) return;
    *target = value;
  }

  void too_long(unsigned number) {
    before();
    // Uses the number passed in, because number_ is set only by line(), which does not run for an
    // overlong line.
    print_error_message(16, path_.c_str(), std::to_string(number).c_str());
  }

 private:
  static void skip_space(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && is_run_file_space(text[pos])) ++pos;
  }
  void before() {
    if (host_.before_report) host_.before_report();
  }
  void report(unsigned message) {
    before();
    print_error_message(message, path_.c_str(), number_.c_str(), word_.c_str());
  }
  void report(unsigned message, const std::string& text) {
    before();
    print_error_message(message, path_.c_str(), number_.c_str(), word_.c_str(), text.c_str());
  }
  // One token and nothing after it.
  bool single_token(const std::string& rest, std::string& token) {
    if (rest.empty()) {
      report(43);
      return false;
    }
    std::size_t at = 0;
    token = next_token(rest, at);
    skip_space(rest, at);
    if (at != rest.size()) {
      report(42, rest.substr(at));
      return false;
    }
    return true;
  }
  // Works on a copy of the context that points at the plan's environment as it stands now, with
  // the time read afresh for each call.
  bool expand(const std::string& text, std::string& value) {
    ExpansionContext context = context_;
    context.environment = &plan_.environment;
    time_value now = 0;
    time(&now);
    context.instant = now;
    if (os::APIRET rc = expand_text(text, context, value); rc != os::NO_ERROR) {
      before();
      print_syserror_message(rc, word_.c_str());
      return false;
    }
    return true;
  }

  const std::string& path_;
  const ExpansionContext& context_;
  const RunFileHost& host_;
  LaunchPlan& plan_;
  std::string number_;
  std::string word_;
};

}  // namespace

// Splits the file into lines numbered from 1 and hands each one to exactly one of the two
// callbacks. False means that the file could not be opened, with the reason in error.
bool read_directive_lines(const std::string& path, os::APIRET& error,
                          const std::function<void(const std::string& line, unsigned number)>& line_handler,
                          const std::function<void(unsigned number)>& too_long) {
  os::FileHandle file;
  error = os::open_file(path.c_str(), {.access = os::Access::read, .share = os::Share::deny_write}, file);
  if (error != os::NO_ERROR) return false;
  constexpr std::size_t longest = 4095;
  std::string line;
  bool overlong = false;
  unsigned number = 1;
  char buffer[16384];
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The flag is needed besides the size: line stops growing at 4096 characters, and the removal
    // of a '\r' there could make a longer line look acceptable. The spare character lets 4095
    // characters plus '\r' pass.
    if (overlong || line.size() > longest) {
      too_long(number);
    } else {
      // Text from the first NUL on is dropped, but it has already counted towards the length
      // limit.
      const std::size_t nul = line.find('\0');
      if (nul != std::string::npos) line.resize(nul);
      line_handler(line, number);
    }
    line.clear();
    overlong = false;
    ++number;
  };
  bool pending = false;
  for (;;) {
    std::size_t count = 0;
    if (os::read_file(file, buffer, sizeof buffer, count) != os::NO_ERROR || count == 0) break;
    for (std::size_t i = 0; i < count; ++i) {
      if (buffer[i] == '\n') {
        finish();
        pending = false;
        continue;
      }
      pending = true;
      if (line.size() <= longest) line.push_back(buffer[i]);
      else overlong = true;
    }
  }
  // Delivers a last line that lacks a newline; a file ending in '\n' yields no extra empty line.
  if (pending) finish();
  os::close_file(file);
  return true;
}

// Returns false for blank lines and `::` comments, leaving word and rest untouched. Otherwise rest
// keeps its quotes and trailing space for the directive to interpret.
bool split_directive(const std::string& text, std::string& word, std::string& rest) {
  std::size_t pos = 0;
  while (pos < text.size() && is_run_file_space(text[pos])) ++pos;
  if (pos == text.size() || text.compare(pos, 2, "::") == 0) return false;
  const std::size_t start = pos;
  while (pos < text.size() && !is_run_file_space(text[pos])) ++pos;
  word = text.substr(start, pos - start);
  while (pos < text.size() && is_run_file_space(text[pos])) ++pos;
  rest = text.substr(pos);
  return true;
}

// True means that the file was opened, not that each line was good; faults in single lines are
// only reported.
bool interpret_run_file(const std::string& path, const std::optional<std::string>& parameter1,
                        const std::optional<std::string>& parameter2, const Environment& host_environment,
                        const RunFileHost& host, LaunchPlan& plan) {
  plan = LaunchPlan{};
  plan.environment = host_environment;
  ExpansionContext context;
  context.parameters[0] = parameter1;
  context.parameters[1] = parameter2;
  RunFileReader reader(path, context, host, plan);
  os::APIRET rc = os::NO_ERROR;
  if (!read_directive_lines(
          path, rc, [&](const std::string& line, unsigned number) { reader.line(line, number); },
          [&](unsigned number) { reader.too_long(number); })) {
    if (host.before_report) host.before_report();
    print_syserror_message(rc, path.c_str());
    std::cerr << " \"" << path << '"' << std::endl;
    return false;
  }
  return true;
}

// The first argument entry becomes argv[0] whole, without tokenizing; the others are split.
// Entries ` my prog` and ` -a "b c"` give `my prog`, `-a` and `b c`. Without entries the program
// text alone serves as argv[0].
std::vector<std::string> plan_argument_vector(const LaunchPlan& plan) {
  if (plan.arguments.empty()) return {plan.program.value_or("")};
  std::vector<std::string> argv{plan.arguments[0].substr(1)};
  for (std::size_t i = 1; i < plan.arguments.size(); ++i)
    for (std::string& token : split_tokens(plan.arguments[i])) argv.push_back(std::move(token));
  return argv;
}

// Joins the begin list, the plan's own LD_LIBRARY_PATH and the end list, in that order. Without a
// begin or end list the environment is returned as it is.
Environment plan_environment(const LaunchPlan& plan) {
  Environment environment = plan.environment;
  if (!plan.begin_libpath && !plan.end_libpath) return environment;
  std::string joined;
  auto add = [&](const std::string& list) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = list.find(':', start);
      const std::string part = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      // Empty parts are dropped, as the dynamic linker would take them for the current directory:
      // `/a:` and `:/c` join to `/a:/c`.
      if (!part.empty()) joined += (joined.empty() ? "" : ":") + part;
      if (colon == std::string::npos) return;
      start = colon + 1;
    }
  };
  if (plan.begin_libpath) add(*plan.begin_libpath);
  // Must be read before the loop below removes the entries of that name.
  if (const auto own = find_variable(environment, "LD_LIBRARY_PATH")) add(*own);
  if (plan.end_libpath) add(*plan.end_libpath);
  while (find_variable(environment, "LD_LIBRARY_PATH")) unset_variable(environment, "LD_LIBRARY_PATH");
  if (!joined.empty()) environment.push_back("LD_LIBRARY_PATH=" + joined);
  return environment;
}

}  // namespace zvx
