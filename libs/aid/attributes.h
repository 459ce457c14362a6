// Attribute rules: which directory entries a file tool acts on and which
// subdirectories it descends into.
#pragma once
#include <cstdint>
#include <string>

namespace zvx {

// Low byte: the may-have set; second byte: the must-have set.
using AttributeMask = std::uint32_t;

enum : AttributeMask {
  attr_read_only = 0x01,
  attr_hidden = 0x02,
  attr_system = 0x04,
  attr_volume = 0x08,
  attr_directory = 0x10,
  attr_archived = 0x20,
  attr_every_entry = 0x37,
};

// Whether the attribute byte x passes a mask: every must-have bit and no
// bit outside the may-have set.
inline bool passes_mask(std::uint32_t x, AttributeMask mask) {
  const std::uint32_t must = (mask >> 8) & 0xFF, may = mask & 0xFF;
  return (x & must) == must && (x & ~may & 0xFF) == 0;
}

// Reads a rule ("+H-R", "D", "" ...) at text and edits mask in place. A
// character ends the rule when it is NUL, equals terminator, or (when
// stop_at_space is non-zero) is white space. Returns 1 on success; 0 on
// failure with end at the offending character and mask keeping the changes
// made so far.
int ParseAttributeRule(const char* text, const char*& end, AttributeMask& mask, int terminator,
                       int stop_at_space);

// The six letters "RHSVDA" of the bits 0x01 to 0x20, each letter whose bit
// is clear replaced by "_" (a read-only archived file shows "R____A").
std::string format_attributes(std::uint32_t bits);

}  // namespace zvx
