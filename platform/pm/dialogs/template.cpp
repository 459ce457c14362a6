// The parser of dialog templates and the registry of embedded ones.
#include "platform/pm/dialogs/template.h"

#include "platform/pmwin.h"

#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

namespace zvx::pm {

namespace {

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
};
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
constexpr Name kIds[] = {
    {"DID_OK", DID_OK}, {"DID_CANCEL", DID_CANCEL}, {"FID_CLIENT", FID_CLIENT},
    {"FID_SYSMENU", FID_SYSMENU}, {"FID_TITLEBAR", FID_TITLEBAR}, {"FID_MINMAX", FID_MINMAX},
    {"FID_MENU", FID_MENU}, {"FID_VERTSCROLL", FID_VERTSCROLL},
    {"FID_HORZSCROLL", FID_HORZSCROLL},
};
constexpr Name kClasses[] = {
    {"WC_FRAME", 1}, {"WC_COMBOBOX", 2}, {"WC_BUTTON", 3}, {"WC_MENU", 4}, {"WC_STATIC", 5},
    {"WC_ENTRYFIELD", 6}, {"WC_LISTBOX", 7}, {"WC_SCROLLBAR", 8}, {"WC_TITLEBAR", 9},
    {"WC_MLE", 10}, {"WC_SPINBUTTON", 32}, {"WC_CONTAINER", 37}, {"WC_NOTEBOOK", 40},
};

// The item kinds: their class and the style they start with.
struct Kind {
  const char* name;
  const char* cls;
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
    {"CONTROL", "", 0},
};

struct Token {
  enum Type { End, Word, Number, String, Open, Close, Bar } type = End;
  std::string text;
  long long number = 0;
  int line = 0;
};

class Lexer {
public:
  explicit Lexer(std::string_view s) : s_(s) {}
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
  int line() const { return line_; }

private:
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
  bool number(Token& t, std::string& error) {
    std::size_t start = pos_;
    bool negative = s_[pos_] == '-';
    if (negative) ++pos_;
    int base = 10;
    if (pos_ + 1 < s_.size() && s_[pos_] == '0' && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      base = 16;
      pos_ += 2;
    }
    std::size_t digits = pos_;
    while (pos_ < s_.size() && std::isalnum(s_[pos_])) ++pos_;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s_.data() + digits, s_.data() + pos_, v, base);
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

template <std::size_t N>
const Name* lookup(const Name (&table)[N], const std::string& name) {
  for (const Name& n : table)
    if (name == n.name) return &n;
  return nullptr;
}

// Blocks nest at most this deep, so that no input can exhaust the stack.
constexpr int kMaxDepth = 16;

class Parser {
public:
  explicit Parser(std::string_view text) : lex_(text) {}

  bool parse(std::vector<TemplateItem>& dialogs, std::string& error) {
    if (!advance()) return fail(error);
    while (tok_.type != Token::End) {
      if (tok_.type != Token::Word || tok_.text != "DIALOG") {
        why_ = "DIALOG expected";
        return fail(error);
      }
      TemplateItem dlg;
      if (!item(dlg, true)) return fail(error);
      dialogs.push_back(std::move(dlg));
    }
    if (dialogs.empty()) {
      why_ = "no DIALOG in the template";
      return fail(error);
    }
    return true;
  }

private:
  bool fail(std::string& error) {
    error = "line " + std::to_string(line_) + ": " + why_;
    return false;
  }
  bool advance() {
    if (!lex_.next(tok_, why_)) {
      line_ = lex_.line();
      return false;
    }
    line_ = tok_.line;
    return true;
  }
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
    if (tok_.number < -32768 || tok_.number > 0xFFFF) {
      why_ = std::string(what) + " out of range";
      return false;
    }
    out = LONG(tok_.number);
    return advance();
  }
  bool item(TemplateItem& it, bool is_dialog, int depth = 0) {
    it.line = line_;
    const Kind* kind = nullptr;
    if (is_dialog) {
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
      line_ = it.line;
      why_ = "negative size";
      return false;
    }
    // Options up to the end of the item: the next item kind, a block or the
    // end of the parent's block.
    int item_line = it.line;
    while (tok_.type != Token::End && tok_.type != Token::Close && tok_.type != Token::Open &&
           line_ == item_line) {
      if (tok_.type == Token::Bar) {
        if (!advance()) return false;
        continue;
      }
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
      if (word == "CLASS") {
        if (!advance()) return false;
        if (tok_.type == Token::String || tok_.type == Token::Word) {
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
    if (!kind || kind->cls[0] == 0) {
      if (!is_dialog && it.cls.empty()) {
        line_ = it.line;
        why_ = "CONTROL needs CLASS";
        return false;
      }
    }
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
  Token tok_;
  int line_ = 1;
  std::string why_;
};

std::mutex g_registry_lock;
std::map<ULONG, std::string>& registry() {
  static std::map<ULONG, std::string> r;
  return r;
}

}  // namespace

bool parse_templates(std::string_view text, std::vector<TemplateItem>& dialogs,
                     std::string& error) {
  dialogs.clear();
  Parser p(text);
  if (p.parse(dialogs, error)) return true;
  dialogs.clear();
  return false;
}

void register_dialog_template(ULONG id, const char* text) {
  std::lock_guard lk(g_registry_lock);
  registry()[id] = text ? text : "";
}

const char* find_dialog_template(ULONG id) {
  std::lock_guard lk(g_registry_lock);
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : it->second.c_str();
}

}  // namespace zvx::pm
