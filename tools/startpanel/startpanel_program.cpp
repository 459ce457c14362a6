// STARTPANEL: the command line and start.
#include <memory>
#include <string>

#include "startpanel/boot_device.h"
#include "startpanel/frame1.h"
#include "startpanel/startpanel_program.h"
#include "win/msgbox.h"
#include "winframe/form_program.h"

namespace zvx::startpanel {
namespace {

const char error_title[] = "STARTPANEL Error";
const char usage[] = "STARTPANEL [/?] [disc|file]";
const char notice[] =
    "STARTPANEL (zvx) 1.0 - edits the Boot Manager's menu settings in a window. Copyright (C) 2026 the zvx developers.";

void show(const Report& report) {
  auto insert = [&](std::size_t i) { return i < report.inserts.size() ? report.inserts[i].c_str() : ""; };
  if (report.system)
    msgbox_sys_message(report.number, error_title, insert(0));
  else
    msgbox_zvx_message(report.number, error_title, insert(0), insert(1), insert(2));
}

// A failure before the window exists, already shown: the program ends with 1.
struct Reported {};

// What lives for the whole run: the place of the record, the record as read
// and as the window leaves it.
struct Run {
  SectorDevice device;
  std::string place;  // how reports name it
  bool opened = false;
  BootMgrConfigInfo before{}, record{};
};

// The form, which hands over whether a setting was changed when it unloads.
class StartpanelForm : public Frame1_WINDOW {
 public:
  StartpanelForm(Run& run, int confirm, bool& unloaded, ULONG& modified)
      : Frame1_WINDOW(run.record, confirm), unloaded_(unloaded), modified_(modified) {}
  void Unload() override {
    Frame1_WINDOW::Unload();
    unloaded_ = true;
    modified_ = modified;
  }

 private:
  bool& unloaded_;
  ULONG& modified_;
};

}  // namespace

int run(int argc, char** argv) {
  Run run;
  bool unloaded = false;
  ULONG modified = 0;
  const FormProgram program{
      .name = "STARTPANEL",
      .title = "Boot Manager settings",
      .usage = usage,
      .help_panel = 3005,
      .operand = [&](const char* operand) {
        if (run.opened) {
          const char* const inserts[] = {operand, usage};
          report_command_line_error(3, inserts);
          return false;
        }
        if (auto report = open_operand(operand, run.device)) {
          show(*report);
          return false;
        }
        run.place = operand;
        run.opened = true;
        return true;
      },
      .help_text = 264,
      .notice = notice,
      // Help reads the first disc; no switch exists, and closing never asks.
      .arguments_after_help = false,
      .confirm_close_switch = false};
  int status;
  try {
    status = run_form_program(argc, argv, program, [&](GuiApplication&, const FormStart& start) {
      if (!run.opened) {
        if (auto report = open_first_disc(run.device)) {
          show(*report);
          throw Reported{};
        }
        run.place = first_disc;
      }
      if (auto report = read_settings(run.device, run.place, run.before)) {
        show(*report);
        throw Reported{};
      }
      run.record = run.before;
      return std::unique_ptr<ProgramForm>(new StartpanelForm(run, start.confirm_close, unloaded, modified));
    });
  } catch (const Reported&) {
    return 1;
  }
  if (!unloaded) return status;
  bool written = false;
  if (auto report = write_settings(run.device, modified, run.before, run.record, written)) {
    show(*report);
    return 1;
  }
  return status;
}

}  // namespace zvx::startpanel
