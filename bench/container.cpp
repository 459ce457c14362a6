// A container in its details view: 100,000 records inserted one by one
// (each with invalidation, as a program listing files does), then the view
// scrolled to the end with the End key and painted. There is no peer; the
// time is reported, and the benchmark fails when the last record is not
// the one shown at the bottom.
#include "platform/pmharness.h"
#include "timing.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

struct Row {
  zvx::RECORDCORE core;
  zvx::ULONG size;
  char* name;
};

}  // namespace

int main() {
  using namespace zvx;
  setenv("ZVX_PM_BACKEND", "headless", 0);
  harness::Session session;
  HWND dlg = harness::load(R"(DIALOG 1 "Bench" 0 0 300 200 WS_VISIBLE {
  CONTAINER 10 "" 0 0 300 200 CCS_SINGLESEL
})");
  HWND cnr = WinWindowFromID(dlg, 10);
  CNRINFO info;
  info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
  auto* f = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(2), nullptr));
  f->flData = CFA_STRING;
  f->pTitleData = const_cast<char*>("Name");
  f->offStruct = offsetof(Row, name);
  f->pNextFieldInfo->flData = CFA_ULONG;
  f->pNextFieldInfo->pTitleData = const_cast<char*>("Size");
  f->pNextFieldInfo->offStruct = offsetof(Row, size);
  FIELDINFOINSERT fi;
  fi.pFieldInfoOrder = reinterpret_cast<FIELDINFO*>(CMA_END);
  fi.fInvalidateFieldInfo = 1;
  fi.cFieldInfoInsert = 2;
  WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, f, &fi);
  constexpr int kRecords = 100000;
  std::vector<std::string> names(kRecords);
  Row* last = nullptr;
  double seconds = zvx::bench::time_of([&] {
    for (int i = 0; i < kRecords; ++i) {
      auto* r = static_cast<Row*>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMSHORT(1)));
      names[std::size_t(i)] = "file" + std::to_string(i) + ".txt";
      r->name = names[std::size_t(i)].data();
      r->size = ULONG(i);
      RECORDINSERT ri;
      ri.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_END);
      ri.fInvalidateRecord = 1;
      ri.cRecordsInsert = 1;
      WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
      last = r;
    }
    harness::pump();
    WinSetFocus(HWND_DESKTOP, cnr);
    harness::key(cnr, VK_END);
  });
  RECTL rect;
  QUERYRECORDRECT q;
  q.pRecord = &last->core;
  if (!WinSendMsg(cnr, CM_QUERYRECORDRECT, &rect, &q) || rect.yBottom < 0 ||
      WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED)) != &last->core) {
    std::fprintf(stderr, "container: the last record is not in view\n");
    return 1;
  }
  std::printf("container: 100000 records inserted and scrolled to the end in %.3f s\n", seconds);
  WinDestroyWindow(dlg);
}
