#include "win/application.h"

#include "platform/pmdos.h"

#include <mutex>

namespace zvx {

namespace {

// Recorded once when the library is loaded.
const ULONG process_id = DosQueryProcessID();

GuiApplication* current_application = nullptr;

}  // namespace

GuiProcess::GuiProcess() : process_id_(process_id) {}

GuiModule::GuiModule(HMODULE handle) : handle_(handle) { DosQueryModuleName(handle, name_); }

// The hook list. Its mutex guards the list and is held while the hooks run;
// the hooks take neither the thread-list nor the window-registry mutex.
class HookList {
public:
  using Hook = GuiApplication::InitTerm;

  static void add(Hook& h) {
    std::lock_guard lock(mutex_);
    h.next_ = head_;
    if (head_) head_->link_ = &h.next_;
    h.link_ = &head_;
    head_ = &h;
  }
  static void remove(Hook& h) {
    std::lock_guard lock(mutex_);
    if (!h.link_) return;
    *h.link_ = h.next_;
    if (h.next_) h.next_->link_ = h.link_;
    h.next_ = nullptr;
    h.link_ = nullptr;
  }
  template <typename Call>
  static void each(Call call) {
    std::lock_guard lock(mutex_);
    for (Hook* h = head_; h; h = h->next_) call(*h);
  }

private:
  // Constant-initialised, so hooks constructed during static
  // initialisation of any library find the list ready.
  static constinit inline std::mutex mutex_;
  static constinit inline Hook* head_ = nullptr;
};

GuiApplication::InitTerm::InitTerm() { HookList::add(*this); }

GuiApplication::InitTerm::InitTerm(const InitTerm&) : InitTerm() {}

GuiApplication::InitTerm::~InitTerm() { HookList::remove(*this); }

void GuiApplication::InitTerm::CallAllSetups(GuiApplication& application) {
  HookList::each([&](InitTerm& h) { h.Setup(application); });
}

void GuiApplication::InitTerm::CallAllCleanups(GuiApplication& application) {
  HookList::each([&](InitTerm& h) { h.Cleanup(application); });
}

void GuiWindowRegistrar::Setup(GuiApplication& application) {
  if (registration_) result_ = registration_(application._get_AnchorHandle());
}

void GuiWindowRegistrar::Cleanup(GuiApplication&) {}

GuiApplication::GuiApplication() : GuiModule(DosQueryExecutableModule()) {
  desktop_.Attach(HWND_DESKTOP, 0);
  current_application = this;
  InitTerm::CallAllSetups(*this);
}

GuiApplication::~GuiApplication() {
  InitTerm::CallAllCleanups(*this);
  desktop_.Detach();
  if (current_application == this) current_application = nullptr;
}

GuiApplication* GuiApplication::Current() { return current_application; }

}  // namespace zvx
