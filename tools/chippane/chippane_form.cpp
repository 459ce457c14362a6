/*
 * Builds the notebook window and fills its pages. Loading a form attaches its controls by id and
 * then calls CreateEvent, which prepares them; for the main window that includes restoring the
 * saved position. Process adds the pages before it enters the base class's processing:
 * for_each_page runs a callback for each processor the thread gets bound to, and the page is
 * loaded, filled and inserted inside it. Unload saves the position, then takes down the pages
 * before the window that holds them.
 */
#include "chippane/chippane_form.h"

#include "chippane/cpu_pages.h"
#include "placement/placement.h"
#include "platform/pmgpi.h"
#include "win/msgbox.h"
#include "win/ps.h"

namespace zvx::chippane {
namespace {

constexpr USHORT vendor_id = 3001, name_id = 3003, type_id = 3005, family_id = 3007, model_id = 3009,
                 stepping_id = 3011, serial_id = 3013, first_check_id = 3014;

}  // namespace

BOOL Frame2_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  if (!GuiForm::Load(*GuiApplication::Current(), page_dialog_id, parent, owner)) return 0;
  vendor_.Attach(*this, vendor_id, 1);
  name_.Attach(*this, name_id, 1);
  serial_.Attach(*this, serial_id, 1);
  type_.Attach(*this, type_id, 1);
  family_.Attach(*this, family_id, 1);
  model_.Attach(*this, model_id, 1);
  stepping_.Attach(*this, stepping_id, 1);
  // Box r has id 3014 + r, so the 25 boxes need the ids 3014 to 3038 without a gap, in the order
  // of the checks in PageValues.
  for (USHORT r = 0; r < checks_.size(); ++r) checks_[r].Attach(*this, USHORT(first_check_id + r), 1);
  CreateEvent();
  return 1;
}

void Frame2_WINDOW::Unload() {
  DestroyEvent();
  GuiForm::Unload();
}

void Frame2_WINDOW::CreateEvent() {
  type_.SetArray(type_names.data(), USHORT(type_names.size()));
  // Each of these is a four-bit field of the CPUID signature, hence 0 to 15.
  for (GuiSpinButton* spin : {&family_, &model_, &stepping_}) {
    spin->_set_lower(0);
    spin->_set_upper(15);
  }
  frame().SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
}

void Frame2_WINDOW::ExecuteCPUID(const ProcessorAccess& access) {
  const PageValues v = page_values(probe_processor(access.read_leaf));
  vendor_._set_text(v.vendor.c_str());
  // Without a serial number the field is disabled and its text is not touched.
  if (v.serial_enabled)
    serial_._set_text(v.serial.c_str());
  else
    serial_._set_enabled(0);
  name_._set_text(v.name.c_str());
  type_.SetCurrentValue(ULONG(v.type));
  family_.SetCurrentValue(ULONG(v.family));
  model_.SetCurrentValue(ULONG(v.model));
  stepping_.SetCurrentValue(ULONG(v.stepping));
  for (std::size_t r = 0; r < checks_.size(); ++r) checks_[r]._set_checked(v.checks[r] ? 1 : 0);
}

Frame1_WINDOW::Frame1_WINDOW(int confirmClose, const char* instanceName, const ProcessorAccess& access)
    : ProgramForm(confirmClose), instance_name_(instanceName ? instanceName : ""), access_(access) {}

// The pages go before the notebook that holds their windows.
Frame1_WINDOW::~Frame1_WINDOW() { pages_.clear(); }

BOOL Frame1_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  if (!GuiForm::Load(*GuiApplication::Current(), dialog_id, parent, owner)) return 0;
  notebook_.Attach(*this, dialog_id, 1);
  CreateEvent();
  return 1;
}

void Frame1_WINDOW::Unload() {
  // Saves the position through the frame's handle, so it must come before the frame is unloaded.
  DestroyEvent();
  for (auto& page : pages_) page->Unload();
  pages_.clear();
  GuiForm::Unload();
}

void Frame1_WINDOW::CreateEvent() {
  frame().SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  {
    // The tabs are sized from the notebook's own font: an average character width of 6 gives a tab
    // of 15 * 6 = 90. If the query fails, the sizes are left alone. The presentation space lasts
    // only for this block.
    GuiWindowPS ps(notebook_);
    FONTMETRICS metrics;
    if (GpiQueryFontMetrics(ps._get_handle(), &metrics)) {
      notebook_._set_MajorTabWidth(USHORT(15 * metrics.lAveCharWidth));
      notebook_._set_MajorTabHeight(USHORT(metrics.lMaxBaselineExt + metrics.lExternalLeading + 8));
    }
  }
  const LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
  notebook_.SetColours(2, background);
  notebook_.SetColours(4, background);
  if (const std::optional<SWP> p = read_placement(placement_application, instance_name_))
    MoveTo(p->x, p->y, p->cx, p->cy);
  LONG x = 0, y = 0, cx = 0, cy = 0;
  // Read after the move, so that the notebook fills the restored size and not the one from the
  // dialog.
  GetClientRect(x, y, cx, cy);
  notebook_.MoveTo(0, 0, cx, cy);
}

void Frame1_WINDOW::DestroyEvent() { write_placement(placement_application, instance_name_, frame()._get_handle()); }

ULONG Frame1_WINDOW::Process() {
  if (!AddPages(access_)) {
    msgbox_zvx_message(29, "CHIPPANE Error");
    return 1;
  }
  return GuiForm::Process();
}

MRESULT Frame1_WINDOW::SizeEvent(USHORT cx, USHORT cy) {
  notebook_.Resize(cx, cy);
  return 0;
}

bool Frame1_WINDOW::AddPages(const ProcessorAccess& access) {
  return for_each_page(access, [&](std::uint32_t index) {
    // A page is made only for a processor the thread is bound to now, so
    // no processor leaves a page window behind.
    auto page = std::make_unique<Frame2_WINDOW>();
    if (!page->Load(&notebook_, nullptr)) return;
    // Must run inside the callback, while the thread is still bound to this processor.
    page->ExecuteCPUID(access);
    const ULONG id = notebook_.InsertPage(0, 1, 1, GuiNotebook::TabStyle(1), GuiNotebook::PageOrder(1));
    notebook_.SetStatusLineText(id, status_text(index).c_str());
    notebook_.SetTabText(id, tab_text(index).c_str());
    notebook_.SetPageWindow(id, page->frame());
    // Keeps the page object alive while the notebook shows its window.
    pages_.push_back(std::move(page));
  });
}

}  // namespace zvx::chippane
