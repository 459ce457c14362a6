// LETTERFOLD: renames files and directories so that their names are upper
// case, lower case or mixed case (each word capitalised). Renames never
// replace another entry; the directory part of a name is never changed.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "con/colours.h"
#include "con/messages.h"
#include "con/summary.h"
#include "frame/frame.h"
#include "frame/walk.h"
#include "platform/nls.h"
#include "rtl/locale.h"

namespace zvx {
namespace {

const char notice[] = "LETTERFOLD (zvx) 1.0 - changes the case of file names. Copyright (C) 2026 the zvx developers.";
const char usage[] =
    "LETTERFOLD [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/method] [/COLOUR[+|-]] [/E/Q/U[+|-]] Filespecs ...";

enum : std::uint32_t { no_method = 0, to_upper = 1, to_lower = 2, to_mixed = 3 };

WalkSettings walk{.files = 0x31, .descent = 0x21};
std::uint32_t method = no_method;
std::uint32_t quiet = 0;
std::uint32_t no_action = 0;
std::uint32_t summary = 1;
std::uint32_t renamed = 0;
WalkCounters counters;
bool utf8 = false;

const Switch switches[] = {
    flag_switch("colour", use_colours),
    choice_switch("upper", method, to_upper),
    choice_switch("lower", method, to_lower),
    choice_switch("mixed", method, to_mixed),
    attribute_switch("A", walk.files),
    flag_switch("E", walk.quiet),
    flag_switch("N", no_action),
    flag_switch("Q", quiet),
    flag_switch("U", summary),
    attribute_switch("S", walk.descent),
};

// Applies the method to one character, given whether the character before
// it was a letter.
template <typename IsLetter, typename Upper, typename Lower, typename Char>
Char convert(Char c, bool& after_letter, IsLetter is_letter, Upper upper, Lower lower) {
  const bool letter = is_letter(c);
  Char result = c;
  if (letter) {
    const bool up = method == to_upper || (method == to_mixed && !after_letter);
    result = up ? upper(c) : lower(c);
  }
  after_letter = letter;
  return result;
}

// One UTF-8 sequence at text[i]: its code point and length, or length 0 for
// an invalid sequence (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t decode(const std::string& text, std::size_t i, char32_t& c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(k) & 0x3F);
  }
  static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The new name: character by character in a UTF-8 locale (an invalid byte
// is kept and counts as a non-letter), else byte by byte with the locale's
// tables.
std::string new_name(const std::string& name) {
  std::string result;
  result.reserve(name.size());
  bool after_letter = false;
  if (!utf8) {
    for (const char ch : name) {
      const auto c = static_cast<unsigned char>(ch);
      result.push_back(static_cast<char>(convert(
          c, after_letter, [](unsigned char x) { return (_Ctype[x] & ctype_letter) != 0; },
          [](unsigned char x) { return _Cupper[x]; }, [](unsigned char x) { return _Clower[x]; })));
    }
    return result;
  }
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = 0;
    const std::size_t length = decode(name, i, c);
    if (length == 0) {
      result.push_back(name[i++]);
      after_letter = false;
      continue;
    }
    i += length;
    encode(convert(c, after_letter, os::user_is_letter, os::user_to_upper, os::user_to_lower), result);
  }
  return result;
}

bool fold_entry(const WalkEntry& entry) {
  if (quiet && no_action) return true;  // only the counts are wanted
  const std::string target = new_name(entry.name);
  if (!quiet) {
    const std::string folder = entry.path.substr(0, entry.path.size() - std::strlen(entry.name));
    if (!write_entry_line(entry, entry.path + " -> " + folder + target)) return false;
  }
  if (no_action) return true;
  // A name already in the requested case needs no rename.
  const os::APIRET rc = target == entry.name ? os::NO_ERROR : os::rename_entry(entry.directory, entry.name, target.c_str());
  if (rc == os::NO_ERROR) {
    ++renamed;
  } else if (!walk.quiet) {
    print_file_error(static_cast<int>(rc), entry.path.c_str());
  }
  return true;
}

int run(int argc, char** argv) {
  const ProgramInfo program{.help_number = 205,
                            .notice = notice,
                            .usage = usage,
                            .switches = switches,
                            .uses_ctype = true,
                            .uses_numeric = true,
                            .before_pass = [] {
                              InitialiseColourTable();
                              utf8 = os::user_codeset_is_utf8();
                            }};
  const WalkActions actions{.file = fold_entry};
  const int status = walk_command_line(argc, argv, program, walk, counters, actions, [](const char* operand) {
    if (method == no_method) {
      print_error_message(24, operand, usage);
      return false;
    }
    // Only coloured name lines look at more than the selection needs.
    walk.entry_details = use_colours && !quiet;
    return true;
  });
  if (status != frame_continue) return status;
  if (summary) print_summary(64, renamed, counters.matched, counters.examined);
  return 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
