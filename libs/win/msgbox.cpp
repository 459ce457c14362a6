#include "win/msgbox.h"

#include "platform/messages.h"
#include "platform/pmwin.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zvx {

namespace {

// The box shows at most this many bytes of a message (the terminating NUL
// included).
constexpr std::size_t box_text_size = 2048;

// The message with its inserts, cut to the box's size at a character
// boundary; false when it cannot be read.
bool read_message(ULONG number, const char* file, std::initializer_list<const char*> inserts, std::string& text) {
  std::vector<const char*> list;
  for (const char* i : inserts) list.push_back(i ? i : "");
  std::vector<char> buffer(box_text_size);
  std::size_t length = 0;
  os::APIRET rc;
  // A longer text is read whole and then cut, so that the box shows its
  // beginning rather than nothing.
  while ((rc = os::get_message(list.data(), unsigned(list.size()), buffer.data(), buffer.size(), unsigned(number),
                               file, length)) == os::ERROR_MR_MSG_TOO_LONG &&
         buffer.size() < (std::size_t(1) << 24))
    buffer.resize(buffer.size() * 4);
  if (rc != os::NO_ERROR) return false;
  if (length >= box_text_size) {
    length = box_text_size - 1;
    while (length > 0 && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80) --length;
  }
  text.assign(buffer.data(), length);
  // A text that ends in a carriage return and line feed loses both; a lone
  // line feed stays. Inside the text a carriage return before a line feed
  // is dropped, so a message file with such line ends shows plain lines.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return true;
}

ULONG show(ULONG number, const char* title, const char* file, const char* fallback,
           std::initializer_list<const char*> inserts) {
  std::string text;
  if (!read_message(number, file, inserts, text)) text = fallback + std::to_string(number) + "!";
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), title ? title : "", 0, MB_OK | MB_MOVEABLE);
}

constexpr const char* zvx_file = "ZVX.msg";
constexpr const char* zvx_fallback = "Error ZVX";
constexpr const char* sys_file = "OSO001.msg";
constexpr const char* sys_fallback = "Message SYS";

}  // namespace

ULONG msgbox_zvx_message(ULONG number, const char* title) { return show(number, title, zvx_file, zvx_fallback, {}); }

ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1) {
  return show(number, title, zvx_file, zvx_fallback, {insert1});
}

ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1, const char* insert2) {
  return show(number, title, zvx_file, zvx_fallback, {insert1, insert2});
}

ULONG msgbox_zvx_message(ULONG number, const char* title, const char* insert1, const char* insert2,
                         const char* insert3) {
  return show(number, title, zvx_file, zvx_fallback, {insert1, insert2, insert3});
}

ULONG msgbox_zvxhelp_message(ULONG number, const char* title, const char* insert1, const char* insert2) {
  const ULONG answer = show(number, title, "ZVXH.msg", "Help ZVXH", {insert1, insert2});
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return answer;
}

ULONG msgbox_sys_message(ULONG number, const char* title, const char* insert1) {
  return show(number, title, sys_file, sys_fallback, {insert1});
}

ULONG msgbox_sys_message(ULONG number, const char* title, const char* insert1, const char* insert2) {
  return show(number, title, sys_file, sys_fallback, {insert1, insert2});
}

}  // namespace zvx
