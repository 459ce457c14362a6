// STARTPANEL: edits the Boot Manager's menu settings in a window. The record
// is read from the first disc's Boot Manager partition or from the volume
// or image named on the command line, and written back, once, when the
// window closes, if a setting was changed.
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "startpanel/boot_device.h"
#include "startpanel/frame1.h"
#include "win/application.h"
#include "win/msgbox.h"

namespace zvx {
namespace {

const char title[] = "Boot Manager settings";
const char error_title[] = "STARTPANEL Error";
const char usage[] = "STARTPANEL [/?] [disc|file]";
constexpr USHORT help_panel = 3005;

void show(const startpanel::Report& report) {
  auto insert = [&](std::size_t i) { return i < report.inserts.size() ? report.inserts[i].c_str() : ""; };
  if (report.system)
    msgbox_sys_message(report.number, error_title, insert(0));
  else
    msgbox_zvx_message(report.number, error_title, insert(0), insert(1), insert(2));
}

int run(int argc, char** argv) {
  GuiApplication application;
  bool help_requested = false;
  startpanel::SectorDevice device;
  std::string place;  // how reports name the record's place
  bool opened = false;
  const ProgramInfo program{.help_number = 0, .notice = "", .usage = usage, .switches = {},
                            .help_requested = &help_requested};
  set_command_line_reporter([](unsigned number, std::span<const char* const> inserts) {
    auto at = [&](std::size_t i) { return i < inserts.size() ? inserts[i] : ""; };
    msgbox_zvx_message(number, error_title, at(0), at(1), at(2));
  });
  const int frame = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (opened) {
      const char* inserts[] = {operand, usage};
      report_command_line_error(3, inserts);
      return false;
    }
    if (auto report = startpanel::open_operand(operand, device)) {
      show(*report);
      return false;
    }
    place = operand;
    opened = true;
    return true;
  });
  if (frame != frame_continue) return frame;
  if (!opened) {
    if (auto report = startpanel::open_first_disc(device)) {
      show(*report);
      return 1;
    }
    place = startpanel::first_disc;
  }
  startpanel::BootMgrConfigInfo before{};
  if (auto report = startpanel::read_settings(device, place, before)) {
    show(*report);
    return 1;
  }
  startpanel::BootMgrConfigInfo record = before;

  Frame1_WINDOW form(record);
  FormProgram window{application, form, title, help_panel};
  if (!window.start(help_requested)) return 1;
  const ULONG result = window.run();
  bool written = false;
  if (auto report = startpanel::write_settings(device, form.modified, before, record, written)) {
    show(*report);
    return 1;
  }
  return int(result);
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
