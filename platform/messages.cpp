#include "platform/messages.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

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
bool parse_header(const std::string& line, unsigned& number) {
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

MessageFile parse_message_file(std::istream& in) {
  MessageFile file;
  file.found = true;
  std::string line;
  std::string* current = nullptr;
  bool any = false;
  unsigned last = 0;
  while (std::getline(in, line)) {
    const bool had_line_end = !in.eof();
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
    std::stringstream list(path);
    std::string folder;
    while (std::getline(list, folder, ':'))
      if (!folder.empty()) folders.push_back(folder);
  }
  const std::string& exe = executable_directory();
  if (!exe.empty()) {
    folders.push_back(exe + "/../share/zvx");
    folders.push_back(exe);
  }
  return folders;
}

const MessageFile& load(const std::string& name) {
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  MessageFile file;
  for (const std::string& folder : search_folders()) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (in) {
      file = parse_message_file(in);
      break;
    }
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

void forget_message_files() {
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache.clear();
}

}  // namespace zvx::os
