// BYTEDIFF: compares two files byte by byte, or a file with standard input,
// and lists the 16-byte lines in which they differ. Status 0 when the inputs
// are identical, 1 when they differ or on any error.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "con/messages.h"
#include "frame/frame.h"
#include "platform/nls.h"
#include "rtl/errors.h"
#include "rtl/locale.h"
#include "rtl/streams.h"

namespace zvx {
namespace {

const char notice[] = "BYTEDIFF (zvx) 1.0 - compares files byte by byte. Copyright (C) 2026 the zvx developers.";
const char usage[] = "BYTEDIFF [/?] [/M[n]] [/U[+|-]] File1 File2";

std::uint32_t difference_limit = 0xFFFFFFFFu;
std::uint32_t count_line = 1;

const Switch switches[] = {
    number_switch("M", difference_limit),
    flag_switch("U", count_line),
};

constexpr std::size_t line_size = 16;
// Inputs are read and compared in blocks; only blocks that differ are looked
// at line by line. The size is a multiple of the line size, so lines keep
// their offsets, and small enough that both blocks stay in the processor's
// cache between the read and the comparison (larger blocks measure slower).
constexpr std::size_t block_size = 32 * 1024;
constexpr std::size_t stream_buffer_size = 32768;

struct Input {
  const char* name;
  filebuf buffer;
  std::unique_ptr<char[]> block = std::make_unique<char[]>(block_size);
  std::size_t length = 0;  // bytes in the current block
  bool ended = false;

  // Fills the block; false after a read error (see report_error).
  bool read_block() {
    length = 0;
    if (ended) return true;
    length = static_cast<std::size_t>(buffer.sgetn(block.get(), block_size));
    if (buffer.last_error() != os::NO_ERROR) return false;
    if (length < block_size) ended = true;
    return true;
  }
  void report_error() const { print_file_error(static_cast<int>(buffer.last_error()), name); }
};

class LinePrinter {
 public:
  LinePrinter() {
    marker_ = os::user_codeset_is_utf8() ? "\xC2\xB7" : "\xFA";
  }

  void print_pair(std::uint64_t offset, const char* b1, std::size_t len1, const char* b2, std::size_t len2) {
    put_offset(offset);
    for (std::size_t j = 0; j < line_size; ++j) {
      if (j < len1) put_hex(b1[j]); else out_.append("   ");
    }
    out_.append(": ");
    put_characters(b1, len1);
    put_offset(offset);
    for (std::size_t j = 0; j < line_size; ++j) {
      if (j >= len2) out_.append("   ");
      else if (j < len1 && b1[j] == b2[j]) out_.append("\"\" ");
      else put_hex(b2[j]);
    }
    out_.append(": ");
    put_characters(b2, len2);
    out_.push_back('\n');
    if (out_.size() > 1 << 16) flush();
  }

  void flush() {
    std::cout.write(out_.data(), static_cast<std::streamsize>(out_.size()));
    std::cout.flush();
    out_.clear();
  }

 private:
  void put_offset(std::uint64_t offset) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%08llx: ", static_cast<unsigned long long>(offset));
    out_.append(text, static_cast<std::size_t>(n));
  }
  void put_hex(char c) {
    static const char digits[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(c);
    out_.push_back(digits[b >> 4]);
    out_.push_back(digits[b & 15]);
    out_.push_back(' ');
  }
  void put_characters(const char* b, std::size_t len) {
    for (std::size_t j = 0; j < line_size; ++j) {
      if (j >= len) {
        out_.push_back(' ');
      } else {
        const auto c = static_cast<unsigned char>(b[j]);
        if (_Ctype[c] & (ctype_letter | ctype_digit | ctype_punct | ctype_blank)) out_.push_back(b[j]);
        else out_.append(marker_);
      }
    }
    out_.push_back('\n');
  }

  std::string out_;
  const char* marker_;
};

// Compares the inputs; returns the number of differing lines (the limit plus
// one when the limit stopped the comparison), or -1 after a read error.
std::int64_t compare(Input& a, Input& b) {
  LinePrinter printer;
  std::uint64_t offset = 0;
  std::uint64_t differences = 0;
  for (;;) {
    if (!a.read_block() || !b.read_block()) {
      // The lines found so far go out before the error.
      printer.flush();
      (a.buffer.last_error() != os::NO_ERROR ? a : b).report_error();
      return -1;
    }
    const bool last = a.length < block_size && b.length < block_size;
    const std::size_t longest = std::max(a.length, b.length);
    if (a.length != b.length || std::memcmp(a.block.get(), b.block.get(), a.length) != 0) {
      for (std::size_t pos = 0; pos < longest; pos += line_size) {
        const std::size_t len1 = a.length > pos ? std::min(line_size, a.length - pos) : 0;
        const std::size_t len2 = b.length > pos ? std::min(line_size, b.length - pos) : 0;
        const char* b1 = a.block.get() + pos;
        const char* b2 = b.block.get() + pos;
        if (len1 == len2 && std::memcmp(b1, b2, len1) == 0) continue;
        if (differences == difference_limit) {
          printer.flush();
          return static_cast<std::int64_t>(differences + 1);
        }
        printer.print_pair(offset + pos, b1, len1, b2, len2);
        ++differences;
      }
    }
    // Unless this is the last block, one input filled its block.
    offset += longest;
    if (last) break;
  }
  printer.flush();
  return static_cast<std::int64_t>(differences);
}

bool open_operand(Input& input, const char* name) {
  input.name = name;
  if (!input.buffer.open(name, open_input | open_binary | open_no_create | open_deny_none, stream_buffer_size)) {
    print_file_error(error_number(), name);
    return false;
  }
  os::advise_sequential(input.buffer.handle());
  return true;
}

int run(int argc, char** argv) {
  const char* files[2] = {nullptr, nullptr};
  int operands = 0;
  const ProgramInfo program{.help_number = 203, .notice = notice, .usage = usage, .switches = switches, .uses_ctype = true};
  const int status = parse_command_line(argc, argv, program, [&](const char* operand) {
    if (operands == 2) {
      print_error_message(3, operand, usage);
      return false;
    }
    files[operands++] = operand;
    return true;
  });
  if (status != frame_continue) return status;
  if (operands == 0) {
    print_error_message(4, usage);
    return 1;
  }

  Input first, second;
  if (!open_operand(first, files[0])) return 1;
  unsigned stdin_mode = 0;
  if (files[1]) {
    if (!open_operand(second, files[1])) return 1;
  } else {
    second.name = "-";
    second.buffer.attach(os::standard_handle(0), open_input, stream_buffer_size);
    stdin_mode = second.buffer.setbinary(open_binary);
  }

  const std::int64_t differences = compare(first, second);
  if (!files[1]) second.buffer.setbinary(stdin_mode);
  if (differences < 0) return 1;

  if (count_line) {
    char text[32];
    std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(differences));
    std::cout << text << " differences." << std::endl;
  }
  return differences != 0 ? 1 : 0;
}

}  // namespace
}  // namespace zvx

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::run); }
