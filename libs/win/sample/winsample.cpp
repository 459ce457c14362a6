// A window program built only from the installed class library: a form with
// a menu, a notebook of two pages holding spin buttons, and a help
// instance. It runs until its window is closed and then ends with status 0
// (1 when the window system cannot start or the form cannot be made).
//
//   c++ -std=c++20 $(pkg-config --cflags zvxwin) winsample.cpp $(pkg-config --libs zvxwin)
#include <zvx/win/controls.h>
#include <zvx/win/form.h>

#include <cstdio>

namespace {

using namespace zvx;

constexpr ULONG menu_file = 100, menu_about = 101, page_window = 200;

class SampleForm : public GuiForm {
public:
  bool make(GuiApplication& app) {
    const ULONG flags = MakeFlags(1, 1, 1, minimise_maximise, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0);
    if (!Create("Class library sample", &app.desktop(), app, 1, WS_VISIBLE, flags)) return false;
    frame().MoveTo(40, 40, 420, 300);

    // The menu bar with one submenu.
    if (menu.Create("", &frame(), 0, 0, 0, 0, &frame(), nullptr, FID_MENU, nullptr, GuiMenu::action_bar) &&
        file.Create("", &menu, 0, 0, 0, 0, &frame(), nullptr, menu_file, nullptr, GuiMenu::submenu)) {
      file.AddItem(menu_about, "~About");
      file.AddItem(SC_CLOSE, "E~xit", MIS_TEXT | MIS_SYSCOMMAND);
      menu.AddSubMenu(menu_file, "~File", file);
      frame().SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
    }

    LONG x, y, cx, cy;
    GetClientRect(x, y, cx, cy);
    // Two pages, each a window with spin buttons.
    if (book.Create("", this, 10, 10, cx - 20, cy - 20, this, nullptr, 10, nullptr, GuiNotebook::back_bottom_right,
                    GuiNotebook::tabs_right, GuiNotebook::rounded, GuiNotebook::align_left,
                    GuiNotebook::align_centre)) {
      const char* tabs[] = {"~Hours", "~Days"};
      for (int i = 0; i < 2; ++i) {
        ULONG page = book.InsertPage(0, 1, 0, GuiNotebook::major_tab, GuiNotebook::last);
        book.SetTabText(page, tabs[i]);
        pages[i].Create("#5", "", WS_VISIBLE, &book, 0, 0, 200, 100, &book, nullptr, page_window + i, nullptr,
                        nullptr);
        book.SetPageWindow(page, pages[i]);
      }
    }
    GuiWindow* hold = pages[0]._get_handle() ? &pages[0] : static_cast<GuiWindow*>(this);
    hours.Create("", hold, 10, 40, 80, 24, this, nullptr, 20, nullptr, GuiSpinButton::numeric,
                 GuiSpinButton::right, 0, 0, 1, 2, 0, 23, 0);
    hours.SetCurrentValue(12);
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    GuiWindow* hold_days = pages[1]._get_handle() ? &pages[1] : static_cast<GuiWindow*>(this);
    weekday.Create("", hold_days, 100, 40, 120, 24, this, nullptr, 21, nullptr, GuiSpinButton::read_only,
                   GuiSpinButton::left, 0, 0, 0, 20, 0, 4, 0);
    weekday.SetArray(days, 5);
    weekday.SetCurrentValue(2);
    return true;
  }

  MRESULT Command(ULONG command, USHORT, USHORT) override {
    if (command == menu_about)
      WinMessageBox(HWND_DESKTOP, frame()._get_handle(), "A window made with the class library.", "About", 0,
                    MB_OK | MB_MOVEABLE);
    return nullptr;
  }

  GuiMenu menu, file;
  GuiNotebook book;
  GuiWindow pages[2];
  GuiSpinButton hours, weekday;
};

}  // namespace

int main() {
  GuiApplication app;
  if (!app._get_QueueHandle()) {
    std::fputs("winsample: the window system cannot start\n", stderr);
    return 1;
  }
  SampleForm form;
  if (!form.make(app)) return 1;
  GuiHelpInstance help;
  if (help.Create("Sample help", "ZVX21.HLP", nullptr, app, 1, 0)) {
    help.AssociateWith(&form.frame());
    help.DisplayHelp(USHORT(1));
  }
  app.EventLoop();  // until the window is closed
  return 0;
}
