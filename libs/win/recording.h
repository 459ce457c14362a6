// Test helper of the class library: a window class that records every
// message it receives and answers each with a value the test chooses.
#pragma once
#include "win/application.h"

#include <functional>
#include <map>
#include <vector>

namespace zvx::test {

struct Received {
  ULONG msg;
  ULONG mp1;
  ULONG mp2;
  bool operator==(const Received&) const = default;
};

// Windows of the class "Recording": every message goes into `log` (the
// parameters as their low 32 bits) and is answered with answers[msg], or 0.
// A parameter that points at a number the test should see is read through
// `peek` when one is set for that message.
struct Recording {
  static inline std::vector<Received> log;
  static inline std::map<ULONG, ULONG> answers;
  static inline std::map<ULONG, std::function<void(MPARAM, MPARAM)>> peek;

  static MRESULT proc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2) {
    log.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    if (auto p = peek.find(msg); p != peek.end()) p->second(mp1, mp2);
    auto a = answers.find(msg);
    return MRFROMLONG(a == answers.end() ? 0 : a->second);
  }
  static void register_class(HAB hab) { WinRegisterClass(hab, "Recording", proc, 0, 0); }
  static HWND make(HWND parent = HWND_OBJECT, ULONG id = 1) {
    return WinCreateWindow(parent, "Recording", "", 0, 0, 0, 10, 10, 0, HWND_TOP, id, nullptr, nullptr);
  }
  static void clear() {
    log.clear();
    answers.clear();
    peek.clear();
  }
};

}  // namespace zvx::test
