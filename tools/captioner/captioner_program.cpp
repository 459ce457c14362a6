// CAPTIONER: the command line and start.
#include <memory>
#include <string>
#include <vector>

#include "captioner/captioner_program.h"
#include "captioner/frame1.h"
#include "win/msgbox.h"
#include "winframe/form_program.h"

namespace zvx::captioner {

int run(int argc, char** argv) {
  static const char usage[] =
      "CAPTIONER [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/CONFIRMCLOSE[-|+]] [Filespecs ...]";
  static const char notice[] =
      "CAPTIONER (zvx) 1.0 - edits the descriptions of files in a window. Copyright (C) 2026 the zvx developers.";
  AttributeMask amask = 0x31, smask = 0x21;
  std::vector<Operand> operands;
  std::vector<Problem> problems;
  const Switch switches[] = {attribute_switch("A", amask), attribute_switch("S", smask)};
  const FormProgram program{
      .name = "CAPTIONER",
      .title = "Edit file descriptions",
      .usage = usage,
      .help_panel = 3003,
      .switches = switches,
      .operand = [&](const char* operand) {
        // An empty operand names nothing (a script's unset variable); it is
        // reported rather than taken for the current folder.
        if (!*operand) {
          problems.push_back({os::ERROR_INVALID_NAME, "\"\""});
          return true;
        }
        Operand o{"", "", amask, smask};
        split_filespec(operand, o.directory, o.pattern);
        operands.push_back(std::move(o));
        return true;
      },
      .help_text = 263,
      .notice = notice,
      // Help lists the current folder: the file specifications are not read.
      .arguments_after_help = false};
  try {
    return run_form_program(argc, argv, program, [&](GuiApplication&, const FormStart& start) {
      if (operands.empty() && problems.empty()) operands.push_back({"", "*", amask, smask});
      auto form = std::make_unique<Frame1_WINDOW>(start.confirm_close, std::move(operands));
      form->problems() = std::move(problems);
      return std::unique_ptr<ProgramForm>(std::move(form));
    });
  } catch (const ListingFailed&) {
    return 1;
  }
}

}  // namespace zvx::captioner
