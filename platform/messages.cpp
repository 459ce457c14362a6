#include "platform/messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace zvx::os {

namespace {

struct MessageFile {
  bool found = false;
  std::map<unsigned, std::string> texts;
};

std::mutex cache_mutex;
std::map<std::string, MessageFile> cache;

// A header line is "%" followed by decimal digits and nothing else.
bool parse_header(std::string_view line, unsigned& number) {
  std::size_t end = line.size();
  if (end > 0 && line[end - 1] == '\r') --end;
  if (end < 2 || line[0] != '%') return false;
  unsigned long value = 0;
  for (std::size_t i = 1; i < end; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(line[i] - '0');
    if (value > 0xFFFFFFFFul) return false;
  }
  number = static_cast<unsigned>(value);
  return true;
}

void strip_final_line_end(std::string& text) {
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
}

MessageFile parse_message_file(std::string_view contents) {
  MessageFile file;
  file.found = true;
  std::string* current = nullptr;
  bool any = false;
  unsigned last = 0;
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find('\n', start);
    const bool had_line_end = end != std::string_view::npos;
    if (!had_line_end) end = contents.size();
    const std::string_view line = contents.substr(start, end - start);
    start = end + 1;
    unsigned number = 0;
    // Numbers ascend, so a text line holding only "%1" (an insert) is text.
    if (parse_header(line, number) && (!any || number > last)) {
      any = true;
      last = number;
      if (current) strip_final_line_end(*current);
      current = &file.texts[number];
      current->clear();
      continue;
    }
    if (!current) continue;
    *current += line;
    if (had_line_end) *current += '\n';
  }
  if (current) strip_final_line_end(*current);
  return file;
}

std::vector<std::string> search_folders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("ZVX_MSGPATH")) {
    for (std::string_view rest = path; !rest.empty();) {
      const std::size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) folders.emplace_back(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
  }
  const std::string& exe = executable_directory();
  if (!exe.empty()) {
    folders.push_back(exe + "/../share/zvx");
    folders.push_back(exe);
  }
  return folders;
}

// No real message file comes near this size; anything larger is not one.
constexpr std::uint64_t message_file_limit = 64u << 20;

// One descriptor held in reserve from start-up (see reserve_message_handle),
// given up only to read a message file when every other one is in use: the
// error then being reported is often that very shortage.
int reserve_handle = -1;

// Opens a message file as contents are opened: a regular file, never
// through a symbolic link, never a FIFO that would wait for a writer.
APIRET open_message_file(const std::string& path, FileHandle& handle) {
  APIRET rc = open_file(path.c_str(), OpenRequest{}, handle);
  if (rc == ERROR_TOO_MANY_OPEN_FILES && reserve_handle >= 0) {
    close_file(reserve_handle);
    reserve_handle = -1;
    rc = open_file(path.c_str(), OpenRequest{}, handle);
  }
  return rc;
}

// Reads a whole message file; false when it cannot be opened, read, or is
// larger than any message file.
bool read_message_file(const std::string& path, std::string& contents, bool& short_of_handles) {
  FileHandle handle = no_handle;
  const bool had_reserve = reserve_handle >= 0;
  const APIRET rc = open_message_file(path, handle);
  short_of_handles = rc == ERROR_TOO_MANY_OPEN_FILES;
  if (rc != NO_ERROR) return false;
  bool ok = true;
  char block[16384];
  for (;;) {
    std::size_t count = 0;
    if (read_file(handle, block, sizeof block, count) != NO_ERROR) {
      ok = false;
      break;
    }
    if (count == 0) break;
    if (contents.size() + count > message_file_limit) {
      ok = false;
      break;
    }
    contents.append(block, count);
  }
  close_file(handle);
  if (had_reserve) reserve_message_handle();
  return ok;
}

const MessageFile& load(const std::string& name) {
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  // What is not a usable message file (a folder, a link, a FIFO, a device,
  // something huge or unreadable) is passed over for the next folder.
  MessageFile file;
  bool short_of_handles = false;
  for (const std::string& folder : search_folders()) {
    std::string contents;
    bool short_here = false;
    if (read_message_file(folder + "/" + name, contents, short_here)) {
      file = parse_message_file(contents);
      break;
    }
    short_of_handles = short_of_handles || short_here;
  }
  // A file missed for want of a handle is looked for again next time.
  if (!file.found && short_of_handles) {
    static const MessageFile missing;
    return missing;
  }
  return cache.emplace(name, std::move(file)).first->second;
}

// Substitutes the inserts in one pass; false when the result does not fit.
bool substitute(const std::string& text, const char* const* inserts, unsigned count, char* buffer,
                std::size_t size, std::size_t& length) {
  std::size_t out = 0;
  auto put = [&](const char* bytes, std::size_t n) {
    if (out + n >= size) return false;
    std::memcpy(buffer + out, bytes, n);
    out += n;
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const unsigned k = static_cast<unsigned>(text[i + 1] - '0');
      if (k <= count) {
        const char* insert = inserts[k - 1] ? inserts[k - 1] : "";
        if (!put(insert, std::strlen(insert))) return false;
        ++i;
        continue;
      }
    }
    if (!put(&text[i], 1)) return false;
  }
  if (out >= size) return false;
  buffer[out] = '\0';
  length = out;
  return true;
}

}  // namespace

APIRET get_message(const char* const* inserts, unsigned count, char* buffer, std::size_t size,
                   unsigned number, const char* file, std::size_t& length) {
  length = 0;
  if (count > 9) return ERROR_MR_INV_IVCOUNT;
  if (size == 0) return ERROR_MR_MSG_TOO_LONG;
  buffer[0] = '\0';
  std::string text;
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    const MessageFile& messages = load(file);
    if (!messages.found) return ERROR_MR_UN_ACC_MSGF;
    auto it = messages.texts.find(number);
    if (it == messages.texts.end()) return ERROR_MR_MID_NOT_FOUND;
    text = it->second;
  }
  if (!substitute(text, inserts, count, buffer, size, length)) {
    buffer[0] = '\0';
    length = 0;
    return ERROR_MR_MSG_TOO_LONG;
  }
  return NO_ERROR;
}

void reserve_message_handle() {
  if (reserve_handle >= 0) return;
  // Above the standard handles, so that it never stands in for one.
  const int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (handle < 0) return;
  reserve_handle = handle > 2 ? handle : ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
  if (reserve_handle != handle) ::close(handle);
}

void forget_message_files() {
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache.clear();
}

}  // namespace zvx::os
