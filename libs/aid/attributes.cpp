/*
 * Turns attribute rules into edits of a two-byte mask and attribute bits into text. The parser
 * takes an optional sign and a letter at a time, so later letters act on the result of earlier
 * ones.
 */
#include "aid/attributes.h"

#include "rtl/locale.h"

namespace zvx {

namespace {

bool ends_rule(unsigned char c, int terminator, int stop_at_space) {
  return c == '\0' || c == static_cast<unsigned char>(terminator) ||
         (stop_at_space && (_Ctype[c] & ctype_white));
}

AttributeMask letter_bits(unsigned char c) {
  switch (_Cupper[c]) {
    case 'A': return attr_archived;
    case 'D': return attr_directory;
    case 'H': return attr_hidden;
    case 'R': return attr_read_only;
    case 'S': return attr_system;
    case 'Z': return attr_read_only | attr_hidden | attr_system;
    default: return 0;
  }
}

}  // namespace

int ParseAttributeRule(const char* text, const char*& end, AttributeMask& mask, int terminator,
                       int stop_at_space) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (ends_rule(*p, terminator, stop_at_space)) {
    // An empty rule replaces the mask, leaving no must-have bits.
    mask = attr_every_entry;
    end = text;
    return 1;
  }
  while (!ends_rule(*p, terminator, stop_at_space)) {
    char sign = 0;
    if (*p == '+' || *p == '-') sign = static_cast<char>(*p++);
    const AttributeMask bits = letter_bits(*p);
    if (bits == 0) {
      end = reinterpret_cast<const char*>(p);
      return 0;
    }
    ++p;
    if (sign == '+') {
      mask |= bits;
    } else if (sign == '-') {
      // Clears the letter from both sets: from 0x21, "+H-R" gives 0x23, then 0x22.
      mask &= ~(bits | bits << 8);
    } else {
      // A bare letter is allowed and also required: "D" turns 0x21 into 0x1031.
      mask |= bits | bits << 8;
    }
  }
  end = reinterpret_cast<const char*>(p);
  return 1;
}

std::string format_attributes(std::uint32_t bits) {
  std::string text = "RHSVDA";
  // Letter i stands for bit i, so 0x12 gives "_H__D_".
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(bits & (1u << i))) text[i] = '_';
  return text;
}

}  // namespace zvx
