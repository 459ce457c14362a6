/*
 * Shows a settings record in the controls of a dialog and copies them back when the form is
 * unloaded. Load binds the controls and calls CreateEvent, which fills them from the record and
 * remembers what they then show; Control compares against that to set the modified flag, and
 * Unload calls DestroyEvent to store the values. The record is held by reference, so it must
 * outlive the form, and the caller finds the result in it.
 */
#include "startpanel/frame1.h"

#include "win/application.h"

namespace zvx {

namespace {

using startpanel::BootMenuView;
using startpanel::TimeoutChoice;

// The order matters: the first eight entries match the enum below, so buttons_[wait_for] is 3010.
// The last three have no name there, as they edit nothing. The spin buttons follow the second enum
// in the same way.
constexpr ULONG button_ids[11] = {3001, 3002, 3003, 3004, 3006, 3008, 3009, 3010, 3012, 3014, 3016};
constexpr ULONG spin_ids[3] = {3005, 3007, 3011};
constexpr ULONG entry_ids[4] = {3013, 3015, 3017, 3018};
enum { show_details, all_volumes, fifty_lines, bright_fore, bright_back, no_timeout, forever, wait_for };
enum { foreground, background, seconds };

const char* const colour_names[8] = {"Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White"};

ULONG value_of(const GuiSpinButton& spin) {
  ULONG value = 0;
  // The query must leave the field alone, because shown() also runs from Control while the user
  // may still be typing.
  spin.QueryValue(&value, 0, SPBQ_DONOTUPDATE);
  return value;
}

// The settings the controls of 3001 to 3011 stand for, compared field by field.
bool same_settings(const BootMenuView& a, const BootMenuView& b) {
  // The names are left out because shown() does not fill them in.
  return a.show_details == b.show_details && a.show_all_volumes == b.show_all_volumes &&
         a.fifty_lines == b.fifty_lines && a.foreground == b.foreground && a.background == b.background &&
         a.bright_foreground == b.bright_foreground && a.bright_background == b.bright_background &&
         a.timeout == b.timeout && a.wait_seconds == b.wait_seconds;
}

}  // namespace

BOOL Frame1_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  GuiApplication* app = GuiApplication::Current();
  // On failure nothing is bound and loaded_yet_ stays false, so a later Unload leaves the record
  // untouched.
  if (!app || !GuiForm::Load(*app, 3000, parent, owner)) return 0;
  for (int i = 0; i < 11; ++i) buttons_[i].Attach(*this, button_ids[i], 1);
  for (int i = 0; i < 3; ++i) spins_[i].Attach(*this, spin_ids[i], 1);
  for (int i = 0; i < 4; ++i) entries_[i].Attach(*this, entry_ids[i], 1);
  CreateEvent();
  return 1;
}

void Frame1_WINDOW::Unload() {
  // The controls have to be read before the dialog that holds them goes away.
  DestroyEvent();
  GuiForm::Unload();
}

void Frame1_WINDOW::CreateEvent() {
  for (GuiButton& b : buttons_) b._set_owner(this);
  for (GuiSpinButton& s : spins_) s._set_owner(this);
  for (GuiEntryField& e : entries_) e._set_owner(this);
  // With the list set, the value of a colour button is an index into it: 4 shows "Red". Lists and
  // limits come before the values that depend on them.
  spins_[foreground].SetArray(colour_names, 8);
  spins_[background].SetArray(colour_names, 8);
  spins_[seconds]._set_lower(startpanel::fewest_seconds);
  spins_[seconds]._set_upper(startpanel::most_seconds);

  const BootMenuView view = startpanel::view_of(settings_);
  buttons_[show_details]._set_checked(view.show_details);
  buttons_[all_volumes]._set_checked(view.show_all_volumes);
  buttons_[fifty_lines]._set_checked(view.fifty_lines);
  buttons_[bright_fore]._set_checked(view.bright_foreground);
  spins_[foreground].SetCurrentValue(ULONG(view.foreground));
  buttons_[bright_back]._set_checked(view.bright_background);
  spins_[background].SetCurrentValue(ULONG(view.background));
  const int which = view.timeout == TimeoutChoice::forever ? forever
                    : view.timeout == TimeoutChoice::none  ? no_timeout
                                                           : wait_for;
  buttons_[which]._set_checked(1);
  spins_[seconds].SetCurrentValue(ULONG(view.wait_seconds));
  for (int i = 0; i < 3; ++i) entries_[i]._set_text(view.names[i].c_str());
  // Taken from the controls and not from view, so a value that a control adjusts by itself, such
  // as 0 seconds under a lower limit of 1, does not pass for an edit. The flag is set last, since
  // it tells Control that loaded_ can be compared.
  loaded_ = shown();
  loaded_yet_ = true;
}

BootMenuView Frame1_WINDOW::shown() {
  BootMenuView v;
  v.show_details = buttons_[show_details]._get_checked();
  v.show_all_volumes = buttons_[all_volumes]._get_checked();
  v.fifty_lines = buttons_[fifty_lines]._get_checked();
  v.bright_foreground = buttons_[bright_fore]._get_checked();
  v.bright_background = buttons_[bright_back]._get_checked();
  v.foreground = int(value_of(spins_[foreground]) & 7);
  v.background = int(value_of(spins_[background]) & 7);
  // Waiting is what remains when neither of the other two radio buttons is checked.
  v.timeout = buttons_[forever]._get_checked()      ? TimeoutChoice::forever
              : buttons_[no_timeout]._get_checked() ? TimeoutChoice::none
                                                    : TimeoutChoice::wait;
  v.wait_seconds = int(value_of(spins_[seconds]));
  return v;
}

void Frame1_WINDOW::DestroyEvent() {
  // The dialog may already be gone (closed from outside): its controls then
  // read nothing, and the record keeps what was read.
  if (!_get_handle() || !loaded_yet_) return;
  // Stores whether or not anything was edited, so 100 ticks may come back as 90 without a change
  // by the user. The modified flag is what tells such a difference from a real edit.
  startpanel::store_view(shown(), settings_);
}

MRESULT Frame1_WINDOW::Control(USHORT id, USHORT notification, MPARAM) {
  // loaded_yet_ is tested first, as loaded_ means nothing before it is set. The flag is not
  // cleared when the user returns to the old value.
  if (loaded_yet_ && startpanel::marks_modified(id, notification) && !same_settings(shown(), loaded_)) modified = 1;
  return nullptr;
}

}  // namespace zvx
