/*
 * Turns a colour specification into an ordered table and picks from it the terminal escape
 * sequence for each directory entry. InitialiseColourTable decides whether colours are on and
 * hands the value to ParseColourTable, which moves one pointer through the text while the small
 * readers each consume their part. ChangeColour then searches the table from the front, so the
 * order in the text is the priority. The table and the switch are shared by the whole process and
 * have no lock.
 */
#include "con/colours.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aid/attributes.h"
#include "platform/files.h"
#include "rtl/environ.h"
#include "rtl/fnmatch.h"
#include "rtl/locale.h"
#include "rtl/strings.h"

namespace zvx {

std::uint32_t use_colours = 1;

namespace {

struct ColourEntry {
  bool has_pattern = false;
  std::string pattern;
  // Used only when has_pattern is false; an entry tests either the name or the attributes.
  AttributeMask mask = 0;
  bool bright_foreground = false;
  bool bright_background = false;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
};

std::vector<ColourEntry> table;

// The cast keeps characters above 0x7F from becoming negative indexes.
bool is_white(char c) { return _Ctype[static_cast<unsigned char>(c)] & ctype_white; }

void skip_white(const char*& p) {
  while (is_white(*p)) ++p;
}

// A word ends at NUL, ";" or white space; a double-quoted part may hold
// both; a backslash before a double quote stands for the quote.
std::string read_word(const char*& p) {
  skip_white(p);
  std::string word;
  bool quoted = false;
  while (*p) {
    // Tested before the plain quote, so an escaped quote joins the word and does not open or close
    // a quoted part.
    if (p[0] == '\\' && p[1] == '"') {
      word.push_back('"');
      p += 2;
      continue;
    }
    if (*p == '"') {
      quoted = !quoted;
      ++p;
      continue;
    }
    if (!quoted && (*p == ';' || is_white(*p))) break;
    word.push_back(*p++);
  }
  return word;
}

// A prefix of at least three letters of `full`, in any case.
bool abbreviates(const std::string& word, const char* full) {
  return word.size() >= 3 && word.size() <= std::strlen(full) && strnicmp(word.c_str(), full, word.size()) == 0;
}

// Three letters are enough to tell the names apart: "bla" is 0 and "blu" is 4. The index is the
// digit ChangeColour writes after "3" or "4"; -1 means no colour.
int colour_number(const std::string& word) {
  static const char* const names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
  for (int i = 0; i < 8; ++i)
    if (abbreviates(word, names[i])) return i;
  return -1;
}

bool read_colours(const char*& p, ColourEntry& entry) {
  std::string word = read_word(p);
  if (abbreviates(word, "bright")) {
    entry.bright_foreground = true;
    word = read_word(p);
  }
  const int foreground = colour_number(word);
  if (foreground < 0) return false;
  entry.foreground = static_cast<std::uint8_t>(foreground);
  word = read_word(p);
  // The foreground alone is enough: at the end of the entry the background keeps its default 0,
  // black.
  if (*p == '\0' || *p == ';') return true;
  if (stricmp(word.c_str(), "on") != 0) return true;
  word = read_word(p);
  if (abbreviates(word, "bright")) {
    entry.bright_background = true;
    word = read_word(p);
  }
  const int background = colour_number(word);
  if (background < 0) return false;
  entry.background = static_cast<std::uint8_t>(background);
  return true;
}

bool matches(const ColourEntry& entry, unsigned long attributes, const char* name) {
  if (entry.has_pattern) return fnmatch(entry.pattern.c_str(), name, 0) == 0;
  // Only the low eight attribute bits take part in the rule.
  return passes_mask(static_cast<std::uint32_t>(attributes & 0xFF), entry.mask);
}

}  // namespace

void ParseColourTable(const char* value) {
  table.clear();
  const char* p = value ? value : "";
  for (;;) {
    skip_white(p);
    if (*p == '\0') return;
    ColourEntry entry;
    if (*p == ':') {
      entry.mask = 0x21;
      const char* end = nullptr;
      if (!ParseAttributeRule(p + 1, end, entry.mask, ';', 1)) return;
      p = end;
    } else {
      entry.has_pattern = true;
      entry.pattern = read_word(p);
    }
    if (!read_colours(p, entry)) return;
    // Stored only after its colours were read, so a faulty entry leaves nothing behind.
    table.push_back(std::move(entry));
    skip_white(p);
    if (*p == ';') ++p;
  }
}

void InitialiseColourTable() {
  const char* value = getenv("DIR_COLOURS");
  const os::HandleType type = os::query_handle_type(os::standard_handle(1));
  if (type == os::HandleType::character_device || type == os::HandleType::unknown)
    use_colours = value ? 1 : 0;
  else
    use_colours = 0;
  // Parsed even when colours are off, so a program that sets use_colours later finds the table
  // filled.
  ParseColourTable(value);
}

// The leading 0 clears what an earlier sequence set. For a directory under ":D bright blue" the
// parts are "0;", "1;", "34" and ";40m"; with no match the result equals the reset sequence.
void ChangeColour(unsigned long attributes, const char* name) {
  if (!use_colours) return;
  std::string sequence = "\x1b[0;";
  const ColourEntry* found = nullptr;
  for (const ColourEntry& entry : table) {
    if (matches(entry, attributes, name)) {
      found = &entry;
      break;
    }
  }
  if (found) {
    if (found->bright_foreground) sequence += "1;";
    // Code 5 is blink in the ANSI standard; some terminals show it as a bright background.
    if (found->bright_background) sequence += "5;";
    sequence += '3';
    sequence += static_cast<char>('0' + found->foreground);
    sequence += ";4";
    sequence += static_cast<char>('0' + found->background);
    sequence += 'm';
  } else {
    sequence += "37;40m";
  }
  std::cout << sequence;
}

void ResetColour() {
  if (use_colours) std::cout << "\x1b[0;37;40m";
}

}  // namespace zvx
