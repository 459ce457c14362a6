// The messages, styles, notifications and records of the larger built-in
// controls: scroll bars, the container (details view), the notebook, the
// list box, the combo box and the multi-line entry field. Included by
// platform/pmwin.h.
//
// Records and blocks have this platform's own layout (64-bit pointers);
// their field names and order are the usual ones, so programs written for
// the window system compile unchanged.
#pragma once
#include "platform/pmdef.h"

namespace zvx {

// --- Scroll bars --------------------------------------------------------------

inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  // (pos; lo first, hi last)
inline constexpr ULONG SBM_SETPOS = 0x01A1;        // (pos; 0)
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;    // -> lo first, hi last
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;  // (lo visible, hi total; 0)
inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBS_THUMBSIZE = 0x0002;
inline constexpr ULONG SBS_AUTOTRACK = 0x0004;
inline constexpr ULONG SBS_AUTOSIZE = 0x2000;
// Commands of WM_VSCROLL / WM_HSCROLL (high word of mp2; the low word is
// the position for the slider commands).
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;
// Creation data of a scroll bar.
struct SBCDATA {
  USHORT cb = sizeof(SBCDATA);
  USHORT sHilite = 0;
  SHORT posFirst = 0;
  SHORT posLast = 0;
  SHORT posThumb = 0;
  SHORT cVisible = 0;
  SHORT cTotal = 0;
};

// --- Container ------------------------------------------------------------------

inline constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330;
inline constexpr ULONG CM_ALLOCRECORD = 0x0331;
inline constexpr ULONG CM_ARRANGE = 0x0332;
inline constexpr ULONG CM_ERASERECORD = 0x0333;
inline constexpr ULONG CM_FILTER = 0x0334;
inline constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0335;
inline constexpr ULONG CM_FREERECORD = 0x0336;
inline constexpr ULONG CM_HORZSCROLLSPLITWINDOW = 0x0337;
inline constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0338;
inline constexpr ULONG CM_INSERTRECORD = 0x0339;
inline constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x033A;
inline constexpr ULONG CM_INVALIDATERECORD = 0x033B;
inline constexpr ULONG CM_PAINTBACKGROUND = 0x033C;
inline constexpr ULONG CM_QUERYCNRINFO = 0x033D;
inline constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x033E;
inline constexpr ULONG CM_QUERYDRAGIMAGE = 0x033F;
inline constexpr ULONG CM_QUERYRECORD = 0x0340;
inline constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0341;
inline constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0342;
inline constexpr ULONG CM_QUERYRECORDRECT = 0x0343;
inline constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0344;
inline constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x0345;
inline constexpr ULONG CM_REMOVERECORD = 0x0346;
inline constexpr ULONG CM_SCROLLWINDOW = 0x0347;
inline constexpr ULONG CM_SEARCHSTRING = 0x0348;
inline constexpr ULONG CM_SETCNRINFO = 0x0349;
inline constexpr ULONG CM_SETRECORDEMPHASIS = 0x034A;
inline constexpr ULONG CM_SORTRECORD = 0x034B;
inline constexpr ULONG CM_OPENEDIT = 0x034C;
inline constexpr ULONG CM_CLOSEEDIT = 0x034D;
inline constexpr ULONG CM_COLLAPSETREE = 0x034E;
inline constexpr ULONG CM_EXPANDTREE = 0x034F;
inline constexpr ULONG CM_QUERYRECORDINFO = 0x0350;
inline constexpr ULONG CM_INSERTRECORDARRAY = 0x0351;
inline constexpr ULONG CM_MOVETREE = 0x0352;

// Notifications (WM_CONTROL, high word of mp1).
inline constexpr USHORT CN_ENTER = 106;
inline constexpr USHORT CN_EMPHASIS = 108;
inline constexpr USHORT CN_KILLFOCUS = 109;
inline constexpr USHORT CN_SETFOCUS = 110;
inline constexpr USHORT CN_CONTEXTMENU = 112;
inline constexpr USHORT CN_REALLOCPSZ = 113;
inline constexpr USHORT CN_BEGINEDIT = 114;
inline constexpr USHORT CN_ENDEDIT = 115;
inline constexpr USHORT CN_HELP = 118;
inline constexpr USHORT CN_SCROLL = 119;

// Container styles.
inline constexpr ULONG CCS_EXTENDSEL = 0x0001;
inline constexpr ULONG CCS_MULTIPLESEL = 0x0002;
inline constexpr ULONG CCS_SINGLESEL = 0x0004;
inline constexpr ULONG CCS_AUTOPOSITION = 0x0008;
inline constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;
inline constexpr ULONG CCS_READONLY = 0x0020;
inline constexpr ULONG CCS_MINIRECORDCORE = 0x0040;
// Views and window attributes (CNRINFO::flWindowAttr).
inline constexpr ULONG CV_TEXT = 0x0001;
inline constexpr ULONG CV_NAME = 0x0002;
inline constexpr ULONG CV_ICON = 0x0004;
inline constexpr ULONG CV_DETAIL = 0x0008;
inline constexpr ULONG CV_FLOW = 0x0010;
inline constexpr ULONG CV_MINI = 0x0020;
inline constexpr ULONG CV_TREE = 0x0040;
inline constexpr ULONG CA_CONTAINERTITLE = 0x0200;
inline constexpr ULONG CA_TITLESEPARATOR = 0x0400;
inline constexpr ULONG CA_DETAILSVIEWTITLES = 0x8000;
// CM_SETCNRINFO: which fields to take.
inline constexpr ULONG CMA_PSORTRECORD = 0x0001;
inline constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0002;
inline constexpr ULONG CMA_FLWINDOWATTR = 0x0004;
inline constexpr ULONG CMA_LINESPACING = 0x0008;
inline constexpr ULONG CMA_PFIELDINFOLAST = 0x0010;
inline constexpr ULONG CMA_CNRTITLE = 0x0020;
inline constexpr ULONG CMA_PTLORIGIN = 0x0040;
inline constexpr ULONG CMA_XVERTSPLITBAR = 0x0100;
// Places and relations (insert order, CM_QUERYRECORD, CM_QUERYDETAILFIELDINFO,
// CM_SCROLLWINDOW) and the flags of the remove messages.
inline constexpr ULONG CMA_FIRST = 0x0010;
inline constexpr ULONG CMA_LAST = 0x0020;
inline constexpr ULONG CMA_END = 0x0040;
inline constexpr ULONG CMA_PREV = 0x0080;
inline constexpr ULONG CMA_NEXT = 0x0100;
inline constexpr ULONG CMA_HORIZONTAL = 0x0200;
inline constexpr ULONG CMA_VERTICAL = 0x0400;
inline constexpr ULONG CMA_PARENT = 0x0001;
inline constexpr ULONG CMA_FIRSTCHILD = 0x0002;
inline constexpr ULONG CMA_LASTCHILD = 0x0004;
inline constexpr ULONG CMA_ITEMORDER = 0x0001;  // high word of CM_QUERYRECORD's mp2
inline constexpr ULONG CMA_TOP = 0x0001;        // z-order of an inserted record
inline constexpr ULONG CMA_BOTTOM = 0x0002;
inline constexpr ULONG CMA_FREE = 0x0001;
inline constexpr ULONG CMA_INVALIDATE = 0x0002;
inline constexpr ULONG CMA_NOREPOSITION = 0x0004;
inline constexpr ULONG CMA_TEXTCHANGED = 0x0008;
// Record attributes (emphasis).
inline constexpr ULONG CRA_SELECTED = 0x0001;
inline constexpr ULONG CRA_TARGET = 0x0002;
inline constexpr ULONG CRA_CURSORED = 0x0004;
inline constexpr ULONG CRA_INUSE = 0x0008;
inline constexpr ULONG CRA_FILTERED = 0x0010;
inline constexpr ULONG CRA_RECORDREADONLY = 0x0040;
// Field data kinds and attributes (FIELDINFO::flData, flTitle).
inline constexpr ULONG CFA_LEFT = 0x0001;
inline constexpr ULONG CFA_RIGHT = 0x0002;
inline constexpr ULONG CFA_CENTER = 0x0004;
inline constexpr ULONG CFA_TOP = 0x0008;
inline constexpr ULONG CFA_VCENTER = 0x0010;
inline constexpr ULONG CFA_BOTTOM = 0x0020;
inline constexpr ULONG CFA_INVISIBLE = 0x0040;
inline constexpr ULONG CFA_BITMAPORICON = 0x0100;
inline constexpr ULONG CFA_SEPARATOR = 0x0200;
inline constexpr ULONG CFA_HORZSEPARATOR = 0x0400;
inline constexpr ULONG CFA_STRING = 0x0800;
inline constexpr ULONG CFA_OWNER = 0x1000;
inline constexpr ULONG CFA_DATE = 0x2000;
inline constexpr ULONG CFA_TIME = 0x4000;
inline constexpr ULONG CFA_FIREADONLY = 0x8000;
inline constexpr ULONG CFA_FITITLEREADONLY = 0x10000;
inline constexpr ULONG CFA_ULONG = 0x20000;
// CM_OPENEDIT's window identifiers: the details view's two panes.
inline constexpr ULONG CID_LEFTDVWND = 0x7FF6;
inline constexpr ULONG CID_RIGHTDVWND = 0x7FF7;

struct RECORDCORE {
  ULONG cb = sizeof(RECORDCORE);
  ULONG flRecordAttr = 0;
  POINTL ptlIcon;
  RECORDCORE* preccNextRecord = nullptr;
  char* pszIcon = nullptr;
  LHANDLE hptrIcon = 0;
  LHANDLE hptrMiniIcon = 0;
  LHANDLE hbmBitmap = 0;
  LHANDLE hbmMiniBitmap = 0;
  void* pTreeItemDesc = nullptr;
  char* pszText = nullptr;
  char* pszName = nullptr;
  char* pszTree = nullptr;
};
using PRECORDCORE = RECORDCORE*;
struct MINIRECORDCORE {
  ULONG cb = sizeof(MINIRECORDCORE);
  ULONG flRecordAttr = 0;
  POINTL ptlIcon;
  MINIRECORDCORE* preccNextRecord = nullptr;
  char* pszIcon = nullptr;
  LHANDLE hptrIcon = 0;
};
// A date and a time as the container shows them (CFA_DATE, CFA_TIME).
struct CDATE {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  USHORT year = 0;
};
struct CTIME {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t ucReserved = 0;
};
// One column of the details view. offStruct is the offset of the column's
// data from the start of the record; a CFA_STRING column's data is a
// char* there.
struct FIELDINFO {
  ULONG cb = sizeof(FIELDINFO);
  ULONG flData = 0;
  ULONG flTitle = 0;
  void* pTitleData = nullptr;
  ULONG offStruct = 0;
  void* pUserData = nullptr;
  FIELDINFO* pNextFieldInfo = nullptr;
  ULONG cxWidth = 0;  // 0: as wide as the widest cell or title
};
using PFIELDINFO = FIELDINFO*;
struct CNRINFO {
  ULONG cb = sizeof(CNRINFO);
  void* pSortRecord = nullptr;
  FIELDINFO* pFieldInfoLast = nullptr;    // last column of the left pane
  FIELDINFO* pFieldInfoObject = nullptr;
  char* pszCnrTitle = nullptr;
  ULONG flWindowAttr = 0;
  POINTL ptlOrigin;
  ULONG cDelta = 0;
  ULONG cRecords = 0;  // top-level records
  SIZEL slBitmapOrIcon;
  SIZEL slTreeBitmapOrIcon;
  LHANDLE hbmExpanded = 0, hbmCollapsed = 0;
  LHANDLE hptrExpanded = 0, hptrCollapsed = 0;
  LONG cyLineSpacing = 0;
  LONG cxTreeIndent = 0;
  LONG cxTreeLine = 0;
  ULONG cFields = 0;
  LONG xVertSplitbar = -1;  // -1: no split bar
};
struct RECORDINSERT {
  ULONG cb = sizeof(RECORDINSERT);
  RECORDCORE* pRecordOrder = nullptr;  // a record, or (RECORDCORE*)CMA_FIRST / CMA_END
  RECORDCORE* pRecordParent = nullptr;
  ULONG fInvalidateRecord = 0;
  ULONG zOrder = CMA_TOP;
  ULONG cRecordsInsert = 0;
};
struct FIELDINFOINSERT {
  ULONG cb = sizeof(FIELDINFOINSERT);
  FIELDINFO* pFieldInfoOrder = nullptr;  // a field, or (FIELDINFO*)CMA_FIRST / CMA_END
  ULONG fInvalidateFieldInfo = 0;
  ULONG cFieldInfoInsert = 0;
};
// Direct editing: CM_OPENEDIT's mp1 and the mp2 of CN_BEGINEDIT,
// CN_REALLOCPSZ and CN_ENDEDIT. ppszText points at the text being edited
// (inside the record); cbText is the size of the new text with its NUL.
struct CNREDITDATA {
  ULONG cb = sizeof(CNREDITDATA);
  HWND hwndCnr = 0;
  RECORDCORE* pRecord = nullptr;
  FIELDINFO* pFieldInfo = nullptr;
  char** ppszText = nullptr;
  ULONG cbText = 0;
  ULONG id = 0;
};
struct NOTIFYRECORDEMPHASIS {
  HWND hwndCnr = 0;
  RECORDCORE* pRecord = nullptr;
  ULONG fEmphasisMask = 0;
};
struct NOTIFYRECORDENTER {
  HWND hwndCnr = 0;
  ULONG fKey = 0;
  RECORDCORE* pRecord = nullptr;
};
struct NOTIFYSCROLL {
  HWND hwndCnr = 0;
  LONG lScrollInc = 0;
  ULONG fScroll = 0;  // CMA_VERTICAL or CMA_HORIZONTAL
};
struct QUERYRECORDRECT {
  ULONG cb = sizeof(QUERYRECORDRECT);
  RECORDCORE* pRecord = nullptr;
  ULONG fRightSplitWindow = 0;
  ULONG fsExtent = 0;
};
struct QUERYRECFROMRECT {
  ULONG cb = sizeof(QUERYRECFROMRECT);
  RECTL rect;
  ULONG fsSearch = 0;
};

// --- Notebook ---------------------------------------------------------------------

inline constexpr ULONG BKM_CALCPAGERECT = 0x0353;
inline constexpr ULONG BKM_DELETEPAGE = 0x0354;
inline constexpr ULONG BKM_INSERTPAGE = 0x0355;
inline constexpr ULONG BKM_INVALIDATETABS = 0x0356;
inline constexpr ULONG BKM_TURNTOPAGE = 0x0357;
inline constexpr ULONG BKM_QUERYPAGECOUNT = 0x0358;
inline constexpr ULONG BKM_QUERYPAGEID = 0x0359;
inline constexpr ULONG BKM_QUERYPAGEDATA = 0x035A;
inline constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x035B;
inline constexpr ULONG BKM_QUERYTABBITMAP = 0x035C;
inline constexpr ULONG BKM_QUERYTABTEXT = 0x035D;
inline constexpr ULONG BKM_SETDIMENSIONS = 0x035E;
inline constexpr ULONG BKM_SETPAGEDATA = 0x035F;
inline constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0360;
inline constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0361;
inline constexpr ULONG BKM_SETTABBITMAP = 0x0362;
inline constexpr ULONG BKM_SETTABTEXT = 0x0363;
inline constexpr ULONG BKM_SETNOTEBOOKCOLORS = 0x0364;
inline constexpr ULONG BKM_QUERYPAGESTYLE = 0x0365;
inline constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0366;
inline constexpr USHORT BKN_PAGESELECTED = 130;
inline constexpr USHORT BKN_NEWPAGESIZE = 131;
inline constexpr USHORT BKN_HELP = 132;
inline constexpr USHORT BKN_PAGEDELETED = 133;
inline constexpr USHORT BKN_PAGESELECTEDPENDING = 134;
// Page styles (low word of BKM_INSERTPAGE's mp2) and orders (high word).
inline constexpr USHORT BKA_STATUSTEXTON = 0x0001;
inline constexpr USHORT BKA_MAJOR = 0x0040;
inline constexpr USHORT BKA_MINOR = 0x0080;
inline constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
inline constexpr USHORT BKA_LAST = 0x0002;
inline constexpr USHORT BKA_FIRST = 0x0004;
inline constexpr USHORT BKA_NEXT = 0x0008;
inline constexpr USHORT BKA_PREV = 0x0010;
inline constexpr USHORT BKA_TOP = 0x0020;
// BKM_DELETEPAGE: one page, a major tab with its minor pages, or all.
inline constexpr USHORT BKA_SINGLE = 0x0001;
inline constexpr USHORT BKA_TAB = 0x0002;
inline constexpr USHORT BKA_ALL = 0x0004;
inline constexpr USHORT BKA_END = 0x0200;  // BKM_QUERYPAGECOUNT: to the end
// BKM_SETDIMENSIONS: which size.
inline constexpr USHORT BKA_MAJORTAB = 0x0001;
inline constexpr USHORT BKA_MINORTAB = 0x0002;
inline constexpr USHORT BKA_PAGEBUTTON = 0x0100;
// Notebook styles.
inline constexpr ULONG BKS_BACKPAGESBR = 0x0001;
inline constexpr ULONG BKS_BACKPAGESBL = 0x0002;
inline constexpr ULONG BKS_BACKPAGESTR = 0x0004;
inline constexpr ULONG BKS_BACKPAGESTL = 0x0008;
inline constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
inline constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
inline constexpr ULONG BKS_MAJORTABTOP = 0x0040;
inline constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
inline constexpr ULONG BKS_SQUARETABS = 0x0000;
inline constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
inline constexpr ULONG BKS_POLYGONTABS = 0x0200;
inline constexpr ULONG BKS_SOLIDBIND = 0x0000;
inline constexpr ULONG BKS_SPIRALBIND = 0x0400;
inline constexpr ULONG BKS_TABBEDDIALOG = 0x0800;
inline constexpr ULONG BKS_STATUSTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
inline constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
inline constexpr ULONG BKS_TABTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_TABTEXTRIGHT = 0x4000;
inline constexpr ULONG BKS_TABTEXTCENTER = 0x8000;
// BKM_QUERYTABTEXT / BKM_QUERYSTATUSLINETEXT: the caller's buffer.
struct BOOKTEXT {
  char* pString = nullptr;
  ULONG textLen = 0;
};
// BKN_PAGESELECTED and BKN_PAGESELECTEDPENDING (ulPageIdNew 0 refuses the turn).
struct PAGESELECTNOTIFY {
  HWND hwndBook = 0;
  ULONG ulPageIdCur = 0;
  ULONG ulPageIdNew = 0;
};
struct DELETENOTIFY {
  HWND hwndBook = 0;
  HWND hwndPage = 0;
  ULONG ulAppPageData = 0;
  LHANDLE hbmTab = 0;
};

// --- List box ------------------------------------------------------------------------

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;      // (index or LIT_END/SORT*; text) -> index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;      // -> items left
inline constexpr ULONG LM_SELECTITEM = 0x0164;      // (index or LIT_NONE; select)
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;  // (LIT_FIRST or after; 0) -> index or LIT_NONE
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;   // (lo index, hi size; buffer) -> length
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;    // (lo flags, hi start; text) -> index
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;
inline constexpr SHORT LIT_CURSOR = -4;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

}  // namespace zvx
