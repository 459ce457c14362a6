// Test helpers of the class library: a window class that records every
// message it receives and answers each with a value the test chooses, and a
// helper that answers the next message box with keys.
#pragma once
#include "win/application.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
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

// The next window that becomes active after the call (a message box) gets
// the keys, each pressed and released; the thread ends when it has sent
// them. Waits for the box itself, never for a fixed time.
inline std::thread answer_next_box(std::vector<std::pair<USHORT, char32_t>> keys,
                                   std::function<void(HWND)> look = nullptr) {
  HWND before = WinQueryActiveWindow(HWND_DESKTOP);
  return std::thread([keys, before, look] {
    HWND box = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!box && std::chrono::steady_clock::now() < give_up) {
      HWND active = WinQueryActiveWindow(HWND_DESKTOP);
      if (active && active != before) box = active;
      else std::this_thread::yield();
    }
    if (look) look(box);
    for (auto [vk, ch] : keys) {
      WinInjectKey(box, true, vk, ch);
      WinInjectKey(box, false, vk, ch);
    }
  });
}

// The texts of a window's children, top first.
inline std::vector<std::string> child_texts(HWND parent) {
  std::vector<std::string> texts;
  HENUM e = WinBeginEnumWindows(parent);
  for (HWND h; (h = WinGetNextWindow(e));) texts.push_back(WinQueryWindowString(h));
  WinEndEnumWindows(e);
  return texts;
}

}  // namespace zvx::test
