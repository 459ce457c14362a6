// The parser of dialog templates and the registry of embedded ones.
#include "platform/pm/dialogs/template.h"

#include "platform/pmwin.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <list>
#include <map>
#include <mutex>

namespace zvx::pm {

namespace {

// One row of a name table. A template spells the name exactly as written here, and lookup() finds
// the row; users whose target field is narrower cast the value to USHORT.
struct Name {
  const char* name;
  ULONG value;
};

// Symbolic values that templates may use.
constexpr Name kStyles[] = {
    {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_PARENTCLIP", WS_PARENTCLIP},
    {"WS_SAVEBITS", WS_SAVEBITS}, {"WS_SYNCPAINT", WS_SYNCPAINT}, {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP}, {"WS_ANIMATE", WS_ANIMATE},
    {"FS_ICON", FS_ICON}, {"FS_ACCELTABLE", FS_ACCELTABLE}, {"FS_SHELLPOSITION", FS_SHELLPOSITION},
    {"FS_TASKLIST", FS_TASKLIST}, {"FS_NOBYTEALIGN", FS_NOBYTEALIGN},
    {"FS_NOMOVEWITHOWNER", FS_NOMOVEWITHOWNER}, {"FS_SYSMODAL", FS_SYSMODAL},
    {"FS_DLGBORDER", FS_DLGBORDER}, {"FS_BORDER", FS_BORDER}, {"FS_SIZEBORDER", FS_SIZEBORDER},
    {"FS_AUTOICON", FS_AUTOICON}, {"FS_MOUSEALIGN", FS_MOUSEALIGN},
    {"FS_SCREENALIGN", FS_SCREENALIGN},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_USERBUTTON", BS_USERBUTTON}, {"BS_HELP", BS_HELP},
    {"BS_SYSCOMMAND", BS_SYSCOMMAND}, {"BS_DEFAULT", BS_DEFAULT},
    {"BS_NOPOINTERFOCUS", BS_NOPOINTERFOCUS}, {"BS_NOBORDER", BS_NOBORDER},
    {"SS_TEXT", SS_TEXT}, {"SS_GROUPBOX", SS_GROUPBOX}, {"SS_FGNDRECT", SS_FGNDRECT},
    {"SS_BKGNDRECT", SS_BKGNDRECT}, {"SS_FGNDFRAME", SS_FGNDFRAME},
    {"SS_BKGNDFRAME", SS_BKGNDFRAME}, {"SS_HALFTONERECT", SS_HALFTONERECT},
    {"SS_HALFTONEFRAME", SS_HALFTONEFRAME}, {"SS_AUTOSIZE", SS_AUTOSIZE},
    {"DT_LEFT", DT_LEFT}, {"DT_CENTER", DT_CENTER}, {"DT_RIGHT", DT_RIGHT}, {"DT_TOP", DT_TOP},
    {"DT_VCENTER", DT_VCENTER}, {"DT_BOTTOM", DT_BOTTOM}, {"DT_MNEMONIC", DT_MNEMONIC},
    {"DT_WORDBREAK", DT_WORDBREAK}, {"DT_HALFTONE", DT_HALFTONE},
    {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT},
    {"ES_AUTOSCROLL", ES_AUTOSCROLL}, {"ES_MARGIN", ES_MARGIN}, {"ES_AUTOTAB", ES_AUTOTAB},
    {"ES_READONLY", ES_READONLY}, {"ES_COMMAND", ES_COMMAND}, {"ES_UNREADABLE", ES_UNREADABLE},
    {"ES_AUTOSIZE", ES_AUTOSIZE},
    {"SPBS_NUMERICONLY", SPBS_NUMERICONLY}, {"SPBS_READONLY", SPBS_READONLY},
    {"SPBS_JUSTLEFT", SPBS_JUSTLEFT}, {"SPBS_JUSTRIGHT", SPBS_JUSTRIGHT},
    {"SPBS_JUSTCENTER", SPBS_JUSTCENTER}, {"SPBS_MASTER", SPBS_MASTER},
    {"SPBS_NOBORDER", SPBS_NOBORDER}, {"SPBS_PADWITHZEROS", SPBS_PADWITHZEROS},
    {"SPBS_FASTSPIN", SPBS_FASTSPIN},
    {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT}, {"SBS_THUMBSIZE", SBS_THUMBSIZE},
    {"SBS_AUTOTRACK", SBS_AUTOTRACK},
    {"CCS_EXTENDSEL", CCS_EXTENDSEL}, {"CCS_MULTIPLESEL", CCS_MULTIPLESEL},
    {"CCS_SINGLESEL", CCS_SINGLESEL}, {"CCS_AUTOPOSITION", CCS_AUTOPOSITION},
    {"CCS_READONLY", CCS_READONLY}, {"CCS_MINIRECORDCORE", CCS_MINIRECORDCORE},
    {"BKS_BACKPAGESBR", BKS_BACKPAGESBR}, {"BKS_BACKPAGESBL", BKS_BACKPAGESBL},
    {"BKS_BACKPAGESTR", BKS_BACKPAGESTR}, {"BKS_BACKPAGESTL", BKS_BACKPAGESTL},
    {"BKS_MAJORTABRIGHT", BKS_MAJORTABRIGHT}, {"BKS_MAJORTABLEFT", BKS_MAJORTABLEFT},
    {"BKS_MAJORTABTOP", BKS_MAJORTABTOP}, {"BKS_MAJORTABBOTTOM", BKS_MAJORTABBOTTOM},
    {"BKS_SQUARETABS", BKS_SQUARETABS}, {"BKS_ROUNDEDTABS", BKS_ROUNDEDTABS},
    {"BKS_POLYGONTABS", BKS_POLYGONTABS}, {"BKS_SOLIDBIND", BKS_SOLIDBIND},
    {"BKS_SPIRALBIND", BKS_SPIRALBIND}, {"BKS_TABBEDDIALOG", BKS_TABBEDDIALOG},
    {"BKS_STATUSTEXTLEFT", BKS_STATUSTEXTLEFT}, {"BKS_STATUSTEXTRIGHT", BKS_STATUSTEXTRIGHT},
    {"BKS_STATUSTEXTCENTER", BKS_STATUSTEXTCENTER}, {"BKS_TABTEXTLEFT", BKS_TABTEXTLEFT},
    {"BKS_TABTEXTRIGHT", BKS_TABTEXTRIGHT}, {"BKS_TABTEXTCENTER", BKS_TABTEXTCENTER},
    {"LS_MULTIPLESEL", LS_MULTIPLESEL}, {"LS_OWNERDRAW", LS_OWNERDRAW},
    {"LS_NOADJUSTPOS", LS_NOADJUSTPOS}, {"LS_HORZSCROLL", LS_HORZSCROLL},
    {"LS_EXTENDEDSEL", LS_EXTENDEDSEL},
};
// Only a DIALOG accepts these names. item() collects them in frame_flags, apart from the style
// bits, and reports them as unknown styles on a control.
constexpr Name kFrameFlags[] = {
    {"FCF_TITLEBAR", FCF_TITLEBAR}, {"FCF_SYSMENU", FCF_SYSMENU}, {"FCF_MENU", FCF_MENU},
    {"FCF_SIZEBORDER", FCF_SIZEBORDER}, {"FCF_MINBUTTON", FCF_MINBUTTON},
    {"FCF_MAXBUTTON", FCF_MAXBUTTON}, {"FCF_MINMAX", FCF_MINMAX},
    {"FCF_VERTSCROLL", FCF_VERTSCROLL}, {"FCF_HORZSCROLL", FCF_HORZSCROLL},
    {"FCF_DLGBORDER", FCF_DLGBORDER}, {"FCF_BORDER", FCF_BORDER},
    {"FCF_SHELLPOSITION", FCF_SHELLPOSITION}, {"FCF_TASKLIST", FCF_TASKLIST},
    {"FCF_NOBYTEALIGN", FCF_NOBYTEALIGN}, {"FCF_NOMOVEWITHOWNER", FCF_NOMOVEWITHOWNER},
    {"FCF_ICON", FCF_ICON}, {"FCF_ACCELTABLE", FCF_ACCELTABLE}, {"FCF_SYSMODAL", FCF_SYSMODAL},
    {"FCF_HIDEBUTTON", FCF_HIDEBUTTON}, {"FCF_AUTOICON", FCF_AUTOICON},
};
// Names accepted in place of a number where expect_number() is called with allow_names: resource
// and item identifiers, accelerator commands and the window identifiers of help entries.
constexpr Name kIds[] = {
    {"DID_OK", DID_OK}, {"DID_CANCEL", DID_CANCEL}, {"FID_CLIENT", FID_CLIENT},
    {"SC_SIZE", SC_SIZE}, {"SC_MOVE", SC_MOVE}, {"SC_MINIMIZE", SC_MINIMIZE},
    {"SC_MAXIMIZE", SC_MAXIMIZE}, {"SC_CLOSE", SC_CLOSE}, {"SC_RESTORE", SC_RESTORE},
    {"SC_HELPINDEX", 0x8013}, {"SC_HELPEXTENDED", 0x8014}, {"SC_HELPKEYS", 0x8015},
    {"FID_SYSMENU", FID_SYSMENU}, {"FID_TITLEBAR", FID_TITLEBAR}, {"FID_MINMAX", FID_MINMAX},
    {"FID_MENU", FID_MENU}, {"FID_VERTSCROLL", FID_VERTSCROLL},
    {"FID_HORZSCROLL", FID_HORZSCROLL},
};
// Classes are held as text of the form "#n". CLASS WC_BUTTON therefore becomes "#3", the same
// string that kKinds gives a PUSHBUTTON.
constexpr Name kClasses[] = {
    {"WC_FRAME", 1}, {"WC_COMBOBOX", 2}, {"WC_BUTTON", 3}, {"WC_MENU", 4}, {"WC_STATIC", 5},
    {"WC_ENTRYFIELD", 6}, {"WC_LISTBOX", 7}, {"WC_SCROLLBAR", 8}, {"WC_TITLEBAR", 9},
    {"WC_MLE", 10}, {"WC_SPINBUTTON", 32}, {"WC_CONTAINER", 37}, {"WC_NOTEBOOK", 40},
};

// These add to the style of a menu item. Separator and submenu styles have no row, because
// menu_block() sets them from the keywords SEPARATOR and SUBMENU.
constexpr Name kMenuStyles[] = {
    {"MIS_TEXT", MIS_TEXT}, {"MIS_SYSCOMMAND", MIS_SYSCOMMAND}, {"MIS_HELP", MIS_HELP},
    {"MIS_STATIC", MIS_STATIC}, {"MIS_BREAK", MIS_BREAK},
};
// These go into the attributes of a menu item rather than its style; menu_block() tells the two
// apart by which table holds the word.
constexpr Name kMenuAttributes[] = {
    {"MIA_CHECKED", MIA_CHECKED}, {"MIA_DISABLED", MIA_DISABLED}, {"MIA_FRAMED", MIA_FRAMED},
    {"MIA_NODISMISS", MIA_NODISMISS}, {"MIA_HILITED", MIA_HILITED},
};
// CHAR, VIRTUALKEY and SCANCODE say how the key value is to be read, and naming one replaces the
// kind that accel_block() derived from the key itself. The other rows are simply added.
constexpr Name kAccelFlags[] = {
    {"CHAR", AF_CHAR}, {"VIRTUALKEY", AF_VIRTUALKEY}, {"SCANCODE", AF_SCANCODE},
    {"SHIFT", AF_SHIFT}, {"CONTROL", AF_CONTROL}, {"ALT", AF_ALT}, {"LONEKEY", AF_LONEKEY},
    {"SYSCOMMAND", AF_SYSCOMMAND}, {"HELP", AF_HELP},
};
// An unquoted word at the start of an accelerator entry must be one of these names; a character
// key has to be quoted.
constexpr Name kVirtualKeys[] = {
    {"VK_BREAK", VK_BREAK}, {"VK_BACKSPACE", VK_BACKSPACE}, {"VK_TAB", VK_TAB},
    {"VK_BACKTAB", VK_BACKTAB}, {"VK_NEWLINE", VK_NEWLINE}, {"VK_ESC", VK_ESC},
    {"VK_SPACE", VK_SPACE}, {"VK_PAGEUP", VK_PAGEUP}, {"VK_PAGEDOWN", VK_PAGEDOWN},
    {"VK_END", VK_END}, {"VK_HOME", VK_HOME}, {"VK_LEFT", VK_LEFT}, {"VK_UP", VK_UP},
    {"VK_RIGHT", VK_RIGHT}, {"VK_DOWN", VK_DOWN}, {"VK_INSERT", VK_INSERT},
    {"VK_DELETE", VK_DELETE}, {"VK_ENTER", VK_ENTER}, {"VK_F1", VK_F1}, {"VK_F2", VK_F2},
    {"VK_F3", VK_F3}, {"VK_F4", VK_F4}, {"VK_F5", VK_F5}, {"VK_F6", VK_F6}, {"VK_F7", VK_F7},
    {"VK_F8", VK_F8}, {"VK_F9", VK_F9}, {"VK_F10", VK_F10}, {"VK_F11", VK_F11},
    {"VK_F12", VK_F12},
};

// The item kinds: their class and the style they start with.
struct Kind {
  const char* name;
  // Empty only for CONTROL, which brings no class of its own; item() then insists on a CLASS
  // option.
  const char* cls;
  // Options are ORed onto this value, so a template can add bits to it but has no way to clear
  // one.
  ULONG style;
};
constexpr Kind kKinds[] = {
    {"PUSHBUTTON", "#3", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {"DEFPUSHBUTTON", "#3", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
    {"CHECKBOX", "#3", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX},
    {"AUTOCHECKBOX", "#3", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {"RADIOBUTTON", "#3", WS_VISIBLE | BS_RADIOBUTTON},
    {"AUTORADIOBUTTON", "#3", WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"LTEXT", "#5", WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP | DT_MNEMONIC},
    {"CTEXT", "#5", WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_TOP | DT_MNEMONIC},
    {"RTEXT", "#5", WS_VISIBLE | WS_GROUP | SS_TEXT | DT_RIGHT | DT_TOP | DT_MNEMONIC},
    {"GROUPBOX", "#5", WS_VISIBLE | SS_GROUPBOX},
    {"ENTRYFIELD", "#6", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOSCROLL},
    {"SPINBUTTON", "#32", WS_VISIBLE | WS_TABSTOP | SPBS_MASTER},
    {"SCROLLBAR", "#8", WS_VISIBLE},
    {"LISTBOX", "#7", WS_VISIBLE | WS_TABSTOP},
    {"CONTAINER", "#37", WS_VISIBLE | WS_TABSTOP},
    {"NOTEBOOK", "#40", WS_VISIBLE | WS_TABSTOP},
    {"CONTROL", "", 0},
};

// The default type is End, so a freshly reset token already stands for the end of the text. The
// text is filled for words and strings only, the number for numbers only.
struct Token {
  enum Type { End, Word, Number, String, Open, Close, Bar } type = End;
  std::string text;
  long long number = 0;
  // The line on which the token starts. The parser compares it with the line of an entry to decide
  // whether an option still belongs to that entry.
  int line = 0;
};

// Splits the text into tokens on demand. It keeps only a view, so the characters must outlive the
// lexer and the parser that holds it.
class Lexer {
public:
  explicit Lexer(std::string_view s) : s_(s) {}
  // Returns false only for malformed input, with the reason in error. The end of the text is a
  // success that yields an End token, and asking again there yields End again.
  bool next(Token& t, std::string& error) {
    skip_space();
    t = Token{};
    t.line = line_;
    if (pos_ >= s_.size()) return true;
    char ch = s_[pos_];
    if (ch == '{' || ch == '}' || ch == '|') {
      t.type = ch == '{' ? Token::Open : ch == '}' ? Token::Close : Token::Bar;
      ++pos_;
      return true;
    }
    // Strings are recognised before words and numbers, and skip_space() does not run inside them,
    // so commas, '#' and "//" within quotes stay part of the text.
    if (ch == '"') return string(t, error);
    if (std::isdigit(ch) || ch == '-') return number(t, error);
    if (std::isalpha(ch) || ch == '_') {
      std::size_t start = pos_;
      while (pos_ < s_.size() && (std::isalnum(s_[pos_]) || s_[pos_] == '_')) ++pos_;
      t.type = Token::Word;
      t.text = std::string(s_.substr(start, pos_ - start));
      return true;
    }
    error = "unexpected character '" + std::string(1, ch) + "'";
    return false;
  }
  // The line reached so far. The parser needs it when next() fails, as there is then no complete
  // token to take a line from.
  int line() const { return line_; }

private:
  // Commas count as blanks, so "1, 2" and "1 2" give the same tokens. A comment stops in front of
  // its newline, which the next turn of the loop then counts; swallowing it here would put later
  // line numbers off by one.
  void skip_space() {
    while (pos_ < s_.size()) {
      char ch = s_[pos_];
      if (ch == '\n') {
        ++line_;
        ++pos_;
      } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ',') {
        ++pos_;
      } else if (ch == '#' || (ch == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/')) {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  // Reads from the opening quote to the closing one and decodes the escapes \n, \t, \" and \\; a
  // backslash before another character is an error. The token holds the decoded text without its
  // quotes.
  bool string(Token& t, std::string& error) {
    ++pos_;
    t.type = Token::String;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char ch = s_[pos_++];
      if (ch == '\n') break;
      if (ch == '\\' && pos_ < s_.size()) {
        char esc = s_[pos_++];
        if (esc == 'n') ch = '\n';
        else if (esc == 't') ch = '\t';
        else if (esc == '"' || esc == '\\') ch = esc;
        else {
          error = "unknown escape \\" + std::string(1, esc) + " in a string";
          return false;
        }
      }
      t.text += ch;
    }
    if (pos_ >= s_.size() || s_[pos_] != '"') {
      error = "string not closed on its line";
      return false;
    }
    ++pos_;
    return true;
  }
  // Reads an optional minus sign, then decimal digits or 0x and hexadecimal digits. Thus "0x1F"
  // gives 31 and "-0x10" gives -16. The size is limited to 32 bits here, and the narrower range of
  // most fields is checked in expect_number().
  bool number(Token& t, std::string& error) {
    std::size_t start = pos_;
    bool negative = s_[pos_] == '-';
    if (negative) ++pos_;
    int base = 10;
    if (pos_ + 1 < s_.size() && s_[pos_] == '0' && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      base = 16;
      pos_ += 2;
    }
    // The whole run of letters and digits is taken first and must then convert completely. For
    // "12ab" the conversion stops after "12", short of the end of the run, so the text is refused
    // instead of being read as 12 and a word "ab".
    std::size_t digits = pos_;
    while (pos_ < s_.size() && std::isalnum(s_[pos_])) ++pos_;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s_.data() + digits, s_.data() + pos_, v, base);
    // The test for no digits catches a lone "-" or "0x". The bound on v also guarantees that the
    // negation below fits in a long long.
    if (ec != std::errc() || end != s_.data() + pos_ || digits == pos_ || v > 0xFFFFFFFFull) {
      error = "bad number '" + std::string(s_.substr(start, pos_ - start)) + "'";
      return false;
    }
    t.type = Token::Number;
    t.number = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Linear search for an exact, case-sensitive match; null if there is none. The array size is
// deduced, so a row can be added to a table without touching a count. The result points into the
// table itself and stays valid.
template <std::size_t N>
const Name* lookup(const Name (&table)[N], const std::string& name) {
  for (const Name& n : table)
    if (name == n.name) return &n;
  return nullptr;
}

// Blocks nest at most this deep, so that no input can exhaust the stack.
constexpr int kMaxDepth = 16;

// A recursive descent parser with one token of lookahead in tok_. A method that succeeds leaves
// tok_ on the first token after what it read; one that fails returns false with the reason in why_
// and the place in line_. Callers must stop at the first false, or a later message would replace
// the true cause.
class Parser {
public:
  explicit Parser(std::string_view text) : lex_(text) {}

  // Reads resources until the end of the text and stops at the first error. The resource being
  // read is appended even when it failed, so out is meaningful only after true; parse_resources()
  // clears it otherwise.
  bool parse(Resources& out, std::string& error) {
    if (!advance()) return fail(error);
    bool any = false;
    while (tok_.type != Token::End) {
      any = true;
      // A token that is not a word gives an empty kind, which matches no keyword and so ends in
      // the message of the last branch.
      std::string kind = tok_.type == Token::Word ? tok_.text : "";
      bool ok = false;
      if (kind == "DIALOG") {
        TemplateItem dlg;
        // tok_ is still on the word DIALOG here, because item() notes its line and steps past it
        // itself. The other kinds step past their keyword in this method.
        ok = item(dlg, true);
        out.dialogs.push_back(std::move(dlg));
      } else if (kind == "MENU") {
        MenuTemplate m;
        ok = advance() && resource_id(m.id) && menu_block(m.items, 0);
        out.menus.push_back(std::move(m));
      } else if (kind == "ACCELTABLE") {
        AccelTableTemplate t;
        ok = advance() && resource_id(t.id) && accel_block(t);
        out.accel_tables.push_back(std::move(t));
      } else if (kind == "HELPTABLE" || kind == "HELPSUBTABLE") {
        HelpTableTemplate t;
        t.subtable = kind == "HELPSUBTABLE";
        ok = advance() && resource_id(t.id) && help_block(t);
        out.help_tables.push_back(std::move(t));
      } else if (kind == "POINTER" || kind == "BITMAP") {
        ImageTemplate img;
        img.pointer = kind == "POINTER";
        // Only the identifier and the file name are recorded. The file is not opened here, and
        // bytes stays as it was constructed.
        ok = advance() && resource_id(img.id);
        if (ok && tok_.type != Token::String) {
          why_ = "file name in quotes expected";
          ok = false;
        }
        if (ok) {
          img.file = tok_.text;
          ok = advance();
        }
        out.images.push_back(std::move(img));
      } else {
        why_ = "DIALOG, MENU, ACCELTABLE, HELPTABLE, HELPSUBTABLE, POINTER or BITMAP expected";
      }
      if (!ok) return fail(error);
    }
    // A text of nothing but blanks and comments is an error, not an empty success.
    if (!any) {
      why_ = "no resource in the file";
      return fail(error);
    }
    return true;
  }

private:
  bool fail(std::string& error) {
    error = "line " + std::to_string(line_) + ": " + why_;
    return false;
  }
  // Loads the next token. On success line_ follows that token; when the lexer fails, it takes the
  // line the lexer had reached.
  bool advance() {
    if (!lex_.next(tok_, why_)) {
      line_ = lex_.line();
      return false;
    }
    line_ = tok_.line;
    return true;
  }
  // Takes a number, or a name from kIds if allow_names is set, and steps past it. A word that is
  // not in kIds gets the same "expected" message as other wrong tokens.
  bool expect_number(LONG& out, const char* what, bool allow_names = false) {
    if (tok_.type == Token::Word && allow_names) {
      if (const Name* n = lookup(kIds, tok_.text)) {
        out = LONG(n->value);
        return advance();
      }
    }
    if (tok_.type != Token::Number) {
      why_ = std::string(what) + " expected";
      return false;
    }
    // The range covers both the signed and the unsigned 16-bit values: -1 and 65535 are both
    // accepted and stay distinct in out. Callers that need an identifier reject the negative ones
    // themselves. A value from kIds does not pass through this test.
    if (tok_.number < -32768 || tok_.number > 0xFFFF) {
      why_ = std::string(what) + " out of range";
      return false;
    }
    out = LONG(tok_.number);
    return advance();
  }
  // An identifier is a number from 0 to 65535 or a name from kIds.
  bool resource_id(ULONG& id) {
    LONG v;
    if (!expect_number(v, "identifier", true)) return false;
    if (v < 0) {
      why_ = "identifier out of range";
      return false;
    }
    id = ULONG(v);
    return true;
  }
  // Remembers the line of the '{' before stepping past it, since advance() moves line_. Each call
  // is matched by the block_ends() that meets the '}' and drops that line again.
  bool open_block() {
    if (tok_.type != Token::Open) {
      why_ = "'{' expected";
      return false;
    }
    block_lines_.push_back(line_);
    return advance();
  }
  // True at the '}' that ends the block (consumed); false with a reason at
  // the end of the file.
  bool block_ends(bool& ended) {
    // The result tells success or failure, and ended tells whether the block is over; a caller has
    // to check both, in that order. With neither an error nor an end, tok_ is on the first token
    // of the next entry.
    ended = tok_.type == Token::Close;
    if (tok_.type == Token::End) {
      // Inner blocks have removed their lines when they closed, so the last one belongs to the
      // innermost block still open.
      why_ = "'}' missing for the block of line " + std::to_string(block_lines_.back());
      return false;
    }
    if (ended) {
      block_lines_.pop_back();
      return advance();
    }
    return true;
  }
  // ORs the named options into flags until the line changes or a brace or the end of the text
  // comes. A '|' is merely skipped, so "SHIFT | CONTROL" and "SHIFT CONTROL" mean the same.
  template <std::size_t N>
  bool flags_on_line(int line, const Name (&table)[N], USHORT& flags, const char* what) {
    while (tok_.type != Token::End && tok_.type != Token::Close && tok_.type != Token::Open &&
           line_ == line) {
      if (tok_.type == Token::Bar) {
        if (!advance()) return false;
        continue;
      }
      const Name* n = tok_.type == Token::Word ? lookup(table, tok_.text) : nullptr;
      if (!n) {
        why_ = std::string("unknown ") + what + " '" + tok_.text + "'";
        return false;
      }
      flags |= USHORT(n->value);
      if (!advance()) return false;
    }
    return true;
  }
  // Reads one '{...}' of menu items and calls itself for each SUBMENU, whose items land in the
  // submenu list of their parent. Order in the text is order in the list.
  bool menu_block(std::vector<MenuItemTemplate>& items, int depth) {
    if (!open_block()) return false;
    for (bool ended = false;;) {
      if (!block_ends(ended)) return false;
      if (ended) return true;
      if (tok_.type != Token::Word) {
        why_ = "MENUITEM, SUBMENU or SEPARATOR expected";
        return false;
      }
      MenuItemTemplate mi;
      // Taken before advance(), because attributes and styles belong to the item only while they
      // stand on the line of its keyword.
      int line = line_;
      std::string kind = tok_.text;
      if (kind == "SEPARATOR") {
        // A separator takes neither text nor identifier. The loop goes on at once, so another item
        // may follow it on the same line.
        mi.style = MIS_SEPARATOR;
        if (!advance()) return false;
        items.push_back(std::move(mi));
        continue;
      }
      if (kind != "MENUITEM" && kind != "SUBMENU") {
        why_ = "unknown menu item kind '" + kind + "'";
        return false;
      }
      if (!advance()) return false;
      if (tok_.type != Token::String) {
        why_ = "item text in quotes expected";
        return false;
      }
      mi.text = tok_.text;
      mi.style = MIS_TEXT;
      if (!advance() || !resource_id(mi.id)) return false;
      if (mi.id > 0xFFFF) {
        why_ = "identifier out of range";
        return false;
      }
      // Options follow one another with blanks or commas between them. The table that knows the
      // word decides whether it goes to attributes or to style.
      while (tok_.type == Token::Word && line_ == line) {
        if (const Name* a = lookup(kMenuAttributes, tok_.text)) mi.attributes |= USHORT(a->value);
        else if (const Name* st = lookup(kMenuStyles, tok_.text)) mi.style |= USHORT(st->value);
        else {
          why_ = "unknown menu style '" + tok_.text + "'";
          return false;
        }
        if (!advance()) return false;
      }
      if (kind == "SUBMENU") {
        // The outer block of a menu has depth 0, so submenu blocks may have depths 1 to 16; a
        // SUBMENU found at depth 16 is refused before the recursion.
        if (depth >= kMaxDepth) {
          why_ = "blocks nested deeper than " + std::to_string(kMaxDepth);
          return false;
        }
        mi.style |= MIS_SUBMENU;
        // No line is compared for the '{', so it may stand on the line after the SUBMENU.
        if (!menu_block(mi.submenu, depth + 1)) return false;
      } else if (tok_.type != Token::Close && tok_.type != Token::End && line_ == line) {
        why_ = "unexpected text after the menu item";
        return false;
      }
      items.push_back(std::move(mi));
    }
  }
  // Each entry is a key, a command and options on the line of the key. The form of the key
  // supplies a default kind: "A" gives key 65 with AF_CHAR, and VK_F1 gives its code with
  // AF_VIRTUALKEY.
  bool accel_block(AccelTableTemplate& t) {
    if (!open_block()) return false;
    for (bool ended = false;;) {
      if (!block_ends(ended)) return false;
      if (ended) return true;
      AccelTemplate a;
      int line = line_;
      if (tok_.type == Token::String) {
        std::size_t n = tok_.text.size();
        if (n == 0 || (n > 1 && std::uint8_t(tok_.text[0]) < 0x80)) {
          why_ = "one character expected for the key";
          return false;
        }
        a.key = USHORT(std::uint8_t(tok_.text[0]));
        a.flags = AF_CHAR;
      } else if (tok_.type == Token::Word) {
        const Name* vk = lookup(kVirtualKeys, tok_.text);
        if (!vk) {
          why_ = "unknown key '" + tok_.text + "'";
          return false;
        }
        a.key = USHORT(vk->value);
        a.flags = AF_VIRTUALKEY;
      } else if (tok_.type == Token::Number && tok_.number >= 0 && tok_.number <= 0xFFFF) {
        a.key = USHORT(tok_.number);
      } else {
        why_ = "key expected (a VK_ name, a character in quotes or a number)";
        return false;
      }
      LONG command;
      // Names are allowed for the command, so SC_CLOSE or DID_CANCEL can be written directly.
      if (!advance() || !expect_number(command, "command", true)) return false;
      if (command < 0) {
        why_ = "command out of range";
        return false;
      }
      a.command = USHORT(command);
      USHORT flags = 0;
      if (!flags_on_line(line, kAccelFlags, flags, "accelerator option")) return false;
      // A kind named in the options replaces the default instead of joining it: "A" with SCANCODE
      // ends as AF_SCANCODE alone. With only SHIFT the default stays, so VK_F1 SHIFT ends as
      // AF_VIRTUALKEY | AF_SHIFT.
      if (flags & (AF_CHAR | AF_VIRTUALKEY | AF_SCANCODE)) a.flags = 0;
      a.flags |= flags;
      t.entries.push_back(a);
    }
  }
  // Handles both table forms, which differ in keyword and in length. HELPITEM 100 200 300 stores
  // 100, 200 and 300; HELPSUBITEM 101 300 stores 101 and 300 and leaves second at 0.
  bool help_block(HelpTableTemplate& t) {
    if (!open_block()) return false;
    const char* kind = t.subtable ? "HELPSUBITEM" : "HELPITEM";
    for (bool ended = false;;) {
      if (!block_ends(ended)) return false;
      if (ended) return true;
      if (tok_.type != Token::Word || tok_.text != kind) {
        why_ = std::string(kind) + " expected";
        return false;
      }
      HelpEntry e;
      LONG a = 0, b = 0, c = 0;
      if (!advance() || !expect_number(a, "window identifier", true) ||
          !expect_number(b, t.subtable ? "help panel" : "subtable"))
        return false;
      // Read only for a HELPITEM. In a subtable c keeps its 0, which also passes the sign check
      // below.
      if (!t.subtable && !expect_number(c, "help panel")) return false;
      if (a < 0 || b < 0 || c < 0) {
        why_ = "identifier out of range";
        return false;
      }
      e.id = USHORT(a), e.first = USHORT(b), e.second = USHORT(c);
      t.entries.push_back(e);
    }
  }

  // Reads a dialog or a control with tok_ on its keyword: identifier, quoted text, x, y, width,
  // height, options and an optional block of children, for which it calls itself. The dialog is at
  // depth 0.
  bool item(TemplateItem& it, bool is_dialog, int depth = 0) {
    it.line = line_;
    const Kind* kind = nullptr;
    if (is_dialog) {
      // "#1" is the form of WC_FRAME. The dialog border is part of the starting style, and options
      // can only add to it.
      it.cls = "#1";
      it.style = FS_DLGBORDER;
    } else {
      for (const Kind& k : kKinds)
        if (tok_.text == k.name) kind = &k;
      if (!kind) {
        why_ = "unknown item kind '" + tok_.text + "'";
        return false;
      }
      it.cls = kind->cls;
      it.style = kind->style;
    }
    if (!advance()) return false;
    LONG id;
    if (!expect_number(id, "identifier", true)) return false;
    if (id < 0) {
      why_ = "identifier out of range";
      return false;
    }
    it.id = ULONG(id);
    // The text is required even where there is nothing to show; such an item writes "".
    if (tok_.type != Token::String) {
      why_ = "text in quotes expected";
      return false;
    }
    it.text = tok_.text;
    if (!advance()) return false;
    if (!expect_number(it.x, "x") || !expect_number(it.y, "y") || !expect_number(it.cx, "width") ||
        !expect_number(it.cy, "height"))
      return false;
    if (it.cx < 0 || it.cy < 0) {
      // The lookahead may already be on a later line once the height is read, so the error is put
      // back on the line of the item.
      line_ = it.line;
      why_ = "negative size";
      return false;
    }
    // Options up to the end of the item: the next item kind, a block or the
    // end of the parent's block.
    int item_line = it.line;
    // Options must stand on the line of the keyword. A word on the next line is taken as the
    // keyword of the next item, which is why items need no separator between them.
    while (tok_.type != Token::End && tok_.type != Token::Close && tok_.type != Token::Open &&
           line_ == item_line) {
      if (tok_.type == Token::Bar) {
        if (!advance()) return false;
        continue;
      }
      // Raw style bits. They are taken from the token directly, not through expect_number(), so
      // values above 16 bits such as 0x80000000 are possible.
      if (tok_.type == Token::Number) {
        it.style |= ULONG(tok_.number);
        if (!advance()) return false;
        continue;
      }
      if (tok_.type != Token::Word) {
        why_ = "style expected";
        return false;
      }
      std::string word = tok_.text;
      // Accepted for every kind, where it replaces the class given by the keyword.
      if (word == "CLASS") {
        if (!advance()) return false;
        if (tok_.type == Token::String || tok_.type == Token::Word) {
          // Only an unquoted word is looked up. CLASS WC_BUTTON and CLASS 3 both give "#3", while
          // a quoted string or an unknown word is taken as the class name as it stands.
          const Name* n = tok_.type == Token::Word ? lookup(kClasses, tok_.text) : nullptr;
          it.cls = n ? "#" + std::to_string(n->value) : tok_.text;
        } else if (tok_.type == Token::Number) {
          it.cls = "#" + std::to_string(tok_.number);
        } else {
          why_ = "class name expected after CLASS";
          return false;
        }
        if (!advance()) return false;
      } else if (word == "FONT") {
        if (!advance()) return false;
        if (tok_.type != Token::String) {
          why_ = "font in quotes expected after FONT";
          return false;
        }
        it.font = tok_.text;
        if (!advance()) return false;
      } else if (const Name* n = lookup(kStyles, word)) {
        it.style |= n->value;
        if (!advance()) return false;
      } else if (const Name* f = lookup(kFrameFlags, word); f && is_dialog) {
        it.frame_flags |= f->value;
        if (!advance()) return false;
      } else {
        why_ = "unknown style '" + word + "'";
        return false;
      }
    }
    // Concerns CONTROL, the one kind with an empty class. The check has to wait until the options
    // are read, since CLASS is one of them.
    if (!kind || kind->cls[0] == 0) {
      if (!is_dialog && it.cls.empty()) {
        line_ = it.line;
        why_ = "CONTROL needs CLASS";
        return false;
      }
    }
    // A control may have children too, but only a DIALOG must have a block. The '{' may stand on a
    // later line, as the option loop has then simply ended.
    if (tok_.type == Token::Open) {
      if (!advance()) return false;
      while (tok_.type != Token::Close) {
        if (tok_.type == Token::End) {
          why_ = "'}' missing for the block of line " + std::to_string(item_line);
          return false;
        }
        if (tok_.type != Token::Word) {
          why_ = "item kind expected";
          return false;
        }
        if (tok_.text == "DIALOG") {
          why_ = "DIALOG inside a dialog";
          return false;
        }
        // Children of the dialog have depth 1, and nesting goes down to depth 16. The test sits
        // inside the loop, so an empty block at depth 16 still passes.
        if (depth >= kMaxDepth) {
          why_ = "blocks nested deeper than " + std::to_string(kMaxDepth);
          return false;
        }
        TemplateItem child;
        if (!item(child, false, depth + 1)) return false;
        it.children.push_back(std::move(child));
      }
      if (!advance()) return false;
    } else if (is_dialog) {
      why_ = "'{' expected after the dialog";
      return false;
    }
    return true;
  }

  Lexer lex_;
  // The lookahead: the token that is read but not yet used.
  Token tok_;
  // The line that fail() reports. It normally follows tok_, but item() sets it back for errors
  // that concern the whole item.
  int line_ = 1;
  std::string why_;
  // Lines of the '{' of the menu, accelerator and help blocks still open, innermost last. Dialog
  // blocks do not use it; item() reports the line of its keyword instead.
  std::vector<int> block_lines_;
};

// The resources of the whole process, shared by all threads under lock. The find functions hand
// out pointers to elements, which is why these are lists: adding an element does not move the
// others. Removing or changing a registered element would break pointers already handed out.
struct Registry {
  std::mutex lock;
  std::list<Resources> parsed;  // one per registered text that parsed (the latest first)
  // Images with their bytes, from register_image(), the latest first. The POINTER and BITMAP
  // entries of parsed texts stay in parsed and are not searched by find_image().
  std::list<ImageTemplate> images;
};
// Made on first use, so registration also works from static initialisers of other files in
// whatever order they run. It is deliberately not deleted, which keeps handed-out pointers valid
// while the program exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

// Gives either the complete resources or an empty out with an error; what was read before an error
// is dropped.
bool parse_resources(std::string_view text, Resources& out, std::string& error) {
  out = Resources{};
  // A NUL byte would end the text where a program reads it as a string:
  // the rest of the file would be checked here and lost there.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(nul), '\n'));
    error = "line " + std::to_string(line) + ": NUL byte in the file";
    return false;
  }
  Parser p(text);
  if (p.parse(out, error)) return true;
  out = Resources{};
  return false;
}

// Keeps only the dialogs of a text. A text with just a MENU is correct for parse_resources() but
// fails here. After an error the list is empty, because parse_resources() has cleared r.
bool parse_templates(std::string_view text, std::vector<TemplateItem>& dialogs,
                     std::string& error) {
  Resources r;
  bool ok = parse_resources(text, r, error);
  dialogs = std::move(r.dialogs);
  if (ok && dialogs.empty()) {
    error = "line 1: no DIALOG in the template";
    return false;
  }
  return ok;
}

// A null or faulty text is ignored without a message, and the registry stays as it was. Parsing
// happens before the lock is taken, so other threads wait only for the insertion.
void register_resources(const char* text, std::size_t size) {
  Resources r;
  std::string error;
  if (!text || !parse_resources(std::string_view(text, size), r, error)) return;
  Registry& reg = registry();
  std::lock_guard lk(reg.lock);
  // The front is searched first, so a text registered later hides entries of the same kind and
  // identifier in earlier ones. Within one text the first entry wins.
  reg.parsed.push_front(std::move(r));
}

// Copies the bytes, so the caller's buffer is not needed afterwards. A second image with the same
// identifier and kind hides the first, which stays in the list.
void register_image(ULONG id, bool pointer, const unsigned char* bytes, std::size_t size) {
  ImageTemplate img;
  img.id = id;
  img.pointer = pointer;
  img.bytes.assign(reinterpret_cast<const char*>(bytes), size);
  Registry& reg = registry();
  std::lock_guard lk(reg.lock);
  reg.images.push_front(std::move(img));
}

namespace {
// Runs pick over the parsed texts, the latest first, and returns its first result that is not
// null. The lock covers only the search; the pointer is used after its release, which relies on
// registered elements staying in place unchanged.
template <class T, class Pick>
const T* find_in(Pick pick) {
  Registry& reg = registry();
  std::lock_guard lk(reg.lock);
  for (Resources& r : reg.parsed)
    if (const T* found = pick(r)) return found;
  return nullptr;
}
}  // namespace

// Unlike the other find functions it copies the template, children included, so the caller may
// alter its copy. If nothing matches, out is left untouched. Only dialogs themselves are compared,
// not the controls in them.
bool find_dialog_template(ULONG id, TemplateItem& out) {
  const TemplateItem* t = find_in<TemplateItem>([&](Resources& r) -> const TemplateItem* {
    for (const TemplateItem& d : r.dialogs)
      if (d.id == id) return &d;
    return nullptr;
  });
  if (t) out = *t;
  return t != nullptr;
}

// The result belongs to the registry and must not be freed; null means that no registered text has
// such a menu.
const MenuTemplate* find_menu_template(ULONG id) {
  return find_in<MenuTemplate>([&](Resources& r) -> const MenuTemplate* {
    for (const MenuTemplate& m : r.menus)
      if (m.id == id) return &m;
    return nullptr;
  });
}

const AccelTableTemplate* find_accel_template(ULONG id) {
  return find_in<AccelTableTemplate>([&](Resources& r) -> const AccelTableTemplate* {
    for (const AccelTableTemplate& t : r.accel_tables)
      if (t.id == id) return &t;
    return nullptr;
  });
}

// Tables and subtables are told apart, so a HELPTABLE and a HELPSUBTABLE may share an identifier.
const HelpTableTemplate* find_help_template(ULONG id, bool subtable) {
  return find_in<HelpTableTemplate>([&](Resources& r) -> const HelpTableTemplate* {
    for (const HelpTableTemplate& t : r.help_tables)
      if (t.id == id && t.subtable == subtable) return &t;
    return nullptr;
  });
}

// The kind is part of the key, so a pointer and a bitmap may have the same identifier. The result
// is owned by the registry, and is null if nothing matches.
const ImageTemplate* find_image(ULONG id, bool pointer) {
  Registry& reg = registry();
  std::lock_guard lk(reg.lock);
  for (const ImageTemplate& img : reg.images)
    if (img.id == id && img.pointer == pointer) return &img;
  return nullptr;
}

}  // namespace zvx::pm
