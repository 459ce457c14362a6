// The process, its executable module and the application object that every
// window program constructs first, with the start-up and shut-down hooks
// that run when it is constructed and destroyed.
#pragma once
#include "platform/pmwin.h"
#include "win/som.h"
#include "win/thread.h"
#include "win/window.h"

#include <string>

namespace zvx {

class GuiProcess : public virtual SOMObject {
public:
  GuiProcess& operator=(const GuiProcess&) = default;
  GuiProcess();
  GuiProcess(const GuiProcess&) = default;
  ~GuiProcess() override = default;
  const char* somGetClassName() const override { return "GuiProcess"; }

  virtual ULONG _get_ProcessID() const { return process_id_; }

private:
  ULONG process_id_;
};

class GuiModule : public virtual SOMObject {
public:
  GuiModule& operator=(const GuiModule&) = default;
  GuiModule() = default;
  GuiModule(const GuiModule&) = default;
  ~GuiModule() override = default;
  const char* somGetClassName() const override { return "GuiModule"; }

  // The module's full path name is read now; it stays empty when the module
  // is unknown.
  explicit GuiModule(HMODULE handle);
  virtual const char* _get_name() const { return name_.c_str(); }
  virtual HMODULE _get_handle() const { return handle_; }

private:
  HMODULE handle_ = 0;
  std::string name_;
};

class GuiApplication : public GuiProcess, public GuiMessageThread, public GuiModule {
public:
  // A copy is constructed like a new application of the calling thread (it
  // becomes the current one and runs the hooks); assignment changes nothing.
  GuiApplication& operator=(const GuiApplication&) { return *this; }
  GuiApplication();
  GuiApplication(const GuiApplication&) : GuiApplication() {}
  ~GuiApplication() override;
  const char* somGetClassName() const override { return "GuiApplication"; }

  // The most recently constructed application object, while it exists.
  static GuiApplication* Current();
  // The desktop window object (bound to the desktop, not owning it).
  GuiWindow& desktop() { return desktop_; }

  // A start-up and shut-down hook: constructing one puts it at the head of
  // the hook list; every application construction calls each hook's Setup
  // (newest first), destruction each Cleanup. The hook list's mutex is held
  // during the calls, so a hook must not construct or destroy hooks.
  class InitTerm : public virtual SOMObject {
  public:
    InitTerm& operator=(const InitTerm&) { return *this; }
    InitTerm();
    InitTerm(const InitTerm&);
    ~InitTerm() override;
    const char* somGetClassName() const override { return "GuiApplication::InitTerm"; }

    virtual void Setup(GuiApplication& application) = 0;
    virtual void Cleanup(GuiApplication& application) = 0;
    static void CallAllSetups(GuiApplication& application);
    static void CallAllCleanups(GuiApplication& application);

  private:
    friend class HookList;
    InitTerm* next_ = nullptr;
    InitTerm** link_ = nullptr;
  };

private:
  GuiWindow desktop_;
};

// Registers a window class when an application starts: Setup calls the
// registration function with the application's anchor block and keeps its
// result.
class GuiWindowRegistrar : public GuiApplication::InitTerm {
public:
  using Registration = ULONG (*)(ULONG anchor);
  GuiWindowRegistrar& operator=(const GuiWindowRegistrar&) = default;
  GuiWindowRegistrar() = default;
  GuiWindowRegistrar(const GuiWindowRegistrar&) = default;
  ~GuiWindowRegistrar() override = default;
  const char* somGetClassName() const override { return "GuiWindowRegistrar"; }

  explicit GuiWindowRegistrar(Registration registration) : registration_(registration) {}
  void Setup(GuiApplication& application) override;
  void Cleanup(GuiApplication& application) override;
  ULONG result() const { return result_; }

private:
  ULONG result_ = 0;
  Registration registration_ = nullptr;
};

}  // namespace zvx
