// Coloured names. DIR_COLOURS maps name patterns and attribute rules to
// colours, e.g.  ":D bright blue; *.exe green on black; *.zip bri red on bright white".
// The first entry that matches a directory entry gives its colour.
#pragma once
#include <cstdint>

namespace zvx {

// 0: no escape sequences are written. Set by InitialiseColourTable; programs
// change it afterwards through their /COLOUR switch.
extern std::uint32_t use_colours;

// Reads DIR_COLOURS once, early in a program. Colours are used when standard
// output is a terminal (or of unknown type) and DIR_COLOURS is set. A faulty
// entry ends the parsing silently; the entries before it stay.
void InitialiseColourTable();

// Writes the escape sequence for an entry with these attributes and this
// name (without its directory) to standard output, when colours are in use.
void ChangeColour(unsigned long attributes, const char* name);
// Writes the reset sequence, when colours are in use.
void ResetColour();

// Parses a DIR_COLOURS value into the table (replacing it), for
// InitialiseColourTable and the tests.
void ParseColourTable(const char* value);

}  // namespace zvx
