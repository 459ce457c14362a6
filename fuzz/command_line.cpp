// Fuzz target: the command-line pass over a switch table with every kind of
// switch. The arguments are the input's NUL-separated parts.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts{"fuzz"};
  std::string part;
  // The bytes "a", NUL, "b" give the arguments "fuzz", "a" and "b".
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(static_cast<char>(data[i]));
    }
  }
  // The last part has no NUL after it and is added even when empty, so an empty input still passes
  // one empty argument.
  parts.push_back(part);
  if (parts.size() > 64) return 0;
  std::vector<char*> argv;
  // The pointers lead into the strings themselves, so parts must not grow or be reordered from
  // here on.
  for (std::string& p : parts) argv.push_back(p.data());
  argv.push_back(nullptr);

  // Locals, so each input starts from the same values.
  std::uint32_t flag = 0, choice = 0, number = 0;
  zvx::AttributeMask files = 0x21, descent = 0x21;
  char selector[4] = "w";
  const zvx::Switch switches[] = {
      zvx::flag_switch("E", flag),
      zvx::choice_switch("upper", choice, 1),
      zvx::choice_switch("lower", choice, 2),
      zvx::number_switch("M", number),
      zvx::attribute_switch("A", files),
      zvx::attribute_switch("S", descent),
      zvx::selector_switch("T", selector, sizeof selector),
      zvx::action_switch("F", [](zvx::ArgumentCursor& cursor) {
        // Takes whatever is left of the current argument as the switch's value.
        cursor.advance(std::char_traits<char>::length(cursor.rest()));
        return true;
      }),
      zvx::action_switch("X", [](zvx::ArgumentCursor& cursor) { return cursor.take_next_argument() != nullptr; }),
  };
  const zvx::ProgramInfo program{.help_number = 205, .notice = "FUZZ", .usage = "FUZZ [/?] ...", .switches = switches};
  // The closing null pointer is in argv but not in the count.
  zvx::parse_command_line(static_cast<int>(argv.size() - 1), argv.data(), program,
                          [](const char* operand) { return operand[0] != '!'; });
  return 0;
}
