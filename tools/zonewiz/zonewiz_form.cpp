#include "zonewiz/zonewiz_form.h"

#include <cstdlib>

namespace zvx::zonewiz {
namespace {

constexpr USHORT standard_name_id = 3022, daylight_name_id = 3023, result_id = 3024;
constexpr USHORT first_spin = 3025, last_spin = 3044;

// The field of the settings behind each spin button, 3025 first.
int* spin_field(TzSettings& s, std::size_t index) {
  int* const fields[20] = {
      &s.standard.hours,      &s.standard.minutes,      &s.standard.seconds,      &s.standard.direction,
      &s.standard_rule.week,  &s.standard_rule.weekday, &s.standard_rule.month,   &s.standard_rule.hours,
      &s.standard_rule.minutes, &s.standard_rule.seconds,
      &s.daylight.hours,      &s.daylight.minutes,      &s.daylight.seconds,      &s.daylight.direction,
      &s.daylight_rule.week,  &s.daylight_rule.weekday, &s.daylight_rule.month,   &s.daylight_rule.hours,
      &s.daylight_rule.minutes, &s.daylight_rule.seconds,
  };
  return fields[index];
}

const char* weeks[] = {"1st", "2nd", "3rd", "4th", "Last"};
const char* weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
const char* directions[] = {"West", "East"};

struct TextList {
  const char* const* items;
  USHORT count;
};

// The text list of a spin button (by its place in the settings' order), or
// none for a numeric one, whose upper limit is given instead.
TextList text_list(std::size_t index, LONG& upper) {
  switch (index % 10) {
    case 0: case 7: upper = 23; return {nullptr, 0};  // hours
    case 3: return {directions, 2};
    case 4: return {weeks, 5};
    case 5: return {weekdays, 7};
    case 6: return {months, 12};
    default: upper = 59; return {nullptr, 0};  // minutes and seconds
  }
}

}  // namespace

Frame1_WINDOW::Frame1_WINDOW(int confirmClose) : ProgramForm(confirmClose) {}

Frame1_WINDOW::~Frame1_WINDOW() = default;

BOOL Frame1_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  GuiModule& module = *GuiApplication::Current();
  if (!GuiForm::Load(module, dialog_id, parent, owner)) return 0;
  standard_name_.Attach(*this, standard_name_id, 1);
  daylight_name_.Attach(*this, daylight_name_id, 1);
  result_.Attach(*this, result_id, 1);
  for (USHORT id = first_spin; id <= last_spin; ++id) spins_[id - first_spin].Attach(*this, id, 1);
  CreateEvent();
  return 1;
}

void Frame1_WINDOW::Unload() {
  DestroyEvent();
  GuiForm::Unload();
}

void Frame1_WINDOW::CreateEvent() {
  // Notifications go to the owner: the form.
  for (GuiWindow* w : {static_cast<GuiWindow*>(&standard_name_), static_cast<GuiWindow*>(&daylight_name_),
                       static_cast<GuiWindow*>(&result_)})
    w->_set_owner(this);
  // Names as long as TZ may carry them, and room in the result for two of
  // them and every number: nothing read or written is cut.
  standard_name_._set_maxlength(255);
  daylight_name_._set_maxlength(255);
  result_._set_maxlength(1024);
  for (std::size_t i = 0; i < spins_.size(); ++i) {
    GuiSpinButton& spin = spins_[i];
    spin._set_owner(this);
    LONG upper = 0;
    const TextList list = text_list(i, upper);
    if (list.items) {
      spin.SetArray(list.items, list.count);
    } else {
      spin._set_textlimit(2);
      spin._set_lower(0);
      spin._set_upper(upper);
    }
  }
  const char* tz = std::getenv("TZ");
  InitialiseFrom(tz ? tz : default_tz);
}

void Frame1_WINDOW::DestroyEvent() {}

void Frame1_WINDOW::InitialiseFrom(const char* tz) { show(parse_tz(tz ? tz : "")); }

void Frame1_WINDOW::show(const TzSettings& s) {
  standard_name_._set_text(s.standard_name.c_str());
  daylight_name_._set_text(s.daylight_name.c_str());
  TzSettings copy = s;
  for (std::size_t i = 0; i < spins_.size(); ++i) spins_[i].SetCurrentValue(static_cast<ULONG>(*spin_field(copy, i)));
  // Every change recalculates already; this covers settings that changed
  // nothing the controls showed.
  RecalculateTZString();
}

TzSettings Frame1_WINDOW::settings() {
  TzSettings s;
  s.standard_name = standard_name_._get_text();
  s.daylight_name = daylight_name_._get_text();
  for (std::size_t i = 0; i < spins_.size(); ++i) {
    LONG value = 0;
    spins_[i].QueryValue(&value, 0, SPBQ_DONOTUPDATE);
    *spin_field(s, i) = static_cast<int>(value);
  }
  return s;
}

void Frame1_WINDOW::RecalculateTZString() { result_._set_text(format_tz(settings()).c_str()); }

MRESULT Frame1_WINDOW::Control(USHORT id, USHORT notification, MPARAM) {
  if (((id == standard_name_id || id == daylight_name_id) && notification == EN_CHANGE) ||
      (id >= first_spin && id <= last_spin && notification == SPBN_CHANGE))
    RecalculateTZString();
  return 0;
}

}  // namespace zvx::zonewiz
