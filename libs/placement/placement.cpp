/*
 * Packs a window position into a fixed record of nine 32-bit words, low byte first, and unpacks it
 * again. Saving asks the window for its position and writes the record to the user profile;
 * loading checks the record and then fits the position to the current screen size. Packing and
 * unpacking must keep the same word order.
 */
#include "placement/placement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pmprf.h"

namespace zvx {
namespace {

void put(std::string& out, std::uint32_t word) {
  for (int b = 0; b < 4; ++b) out += static_cast<char>(word >> (8 * b) & 0xFF);
}

std::uint32_t get(std::string_view in, std::size_t at) {
  std::uint32_t word = 0;
  // Goes through unsigned char, as a negative char would set the higher bits of the word.
  for (int b = 0; b < 4; ++b) word |= std::uint32_t{static_cast<unsigned char>(in[at + b])} << (8 * b);
  return word;
}

LONG as_long(std::uint32_t word) { return static_cast<LONG>(static_cast<std::int32_t>(word)); }

}  // namespace

std::string encode_placement(const SWP& p) {
  std::string out;
  put(out, p.fl & ~SWP_MINIMIZE);
  for (LONG v : {p.cy, p.cx, p.y, p.x}) put(out, static_cast<std::uint32_t>(v));
  for (ULONG v : {ULONG(p.hwndInsertBehind), ULONG(p.hwnd), p.ulReserved1, p.ulReserved2}) put(out, v);
  return out;
}

std::optional<SWP> decode_placement(std::string_view record) {
  // The size is settled first, so the reads below stay inside the record.
  if (record.size() != placement_record_size) return std::nullopt;
  SWP p;
  p.fl = get(record, 0);
  p.cy = as_long(get(record, 4));
  p.cx = as_long(get(record, 8));
  p.y = as_long(get(record, 12));
  p.x = as_long(get(record, 16));
  p.hwndInsertBehind = get(record, 20);
  p.hwnd = get(record, 24);
  p.ulReserved1 = get(record, 28);
  p.ulReserved2 = get(record, 32);
  if (p.cx <= 0 || p.cy <= 0) return std::nullopt;
  return p;
}

SWP fit_on_screen(SWP p, LONG screen_cx, LONG screen_cy) {
  // Sizes are cut first because the position limits below depend on them.
  p.cx = std::min(p.cx, screen_cx);
  p.cy = std::min(p.cy, screen_cy);
  // With cx 300 on a screen of 1024 the largest x is 724, so 900 becomes 724.
  p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(screen_cx - p.cx, 0));
  p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(screen_cy - p.cy, 0));
  return p;
}

std::optional<SWP> read_placement(const std::string& application, const std::string& key) {
  // One byte more than a record, so that a longer value is not taken for one.
  char buffer[placement_record_size + 1];
  ULONG size = sizeof buffer;
  if (!PrfQueryProfileData(HINI_USERPROFILE, application.c_str(), key.c_str(), buffer, &size)) return std::nullopt;
  // size now holds the length of the value read, which the record check needs.
  const std::optional<SWP> p = decode_placement(std::string_view(buffer, size));
  if (!p) return std::nullopt;
  return fit_on_screen(*p, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
}

bool write_placement(const std::string& application, const std::string& key, HWND frame) {
  SWP p;
  if (!WinQueryWindowPos(frame, &p)) return false;
  const std::string record = encode_placement(p);
  return PrfWriteProfileData(HINI_USERPROFILE, application.c_str(), key.c_str(), record.data(),
                             static_cast<ULONG>(record.size()));
}

}  // namespace zvx
