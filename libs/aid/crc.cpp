#include "aid/crc.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zvx {

namespace {

constexpr int slices16 = 8;
constexpr int slices = 16;

// For each byte value: shift right eight times, XOR-ing the polynomial after
// each shift that drops a 1 bit. Table k extends table 0 by k bytes of 0.
template <typename Word>
constexpr void build_tables(Word* table, Word polynomial, int count) {
  for (unsigned i = 0; i < 256; ++i) {
    Word value = static_cast<Word>(i);
    for (int bit = 0; bit < 8; ++bit) value = static_cast<Word>((value & 1) ? (value >> 1) ^ polynomial : value >> 1);
    table[i] = value;
  }
  for (int k = 1; k < count; ++k)
    for (unsigned i = 0; i < 256; ++i) {
      const Word previous = table[(k - 1) * 256 + i];
      table[k * 256 + i] = static_cast<Word>((previous >> 8) ^ table[previous & 0xFF]);
    }
}

constexpr auto arc_table = [] {
  std::array<std::uint16_t, 256 * slices16> table{};
  build_tables<std::uint16_t>(table.data(), 0xA001, slices16);
  return table;
}();

constexpr auto ieee_table = [] {
  std::array<std::uint32_t, 256 * slices> table{};
  build_tables<std::uint32_t>(table.data(), 0xEDB88320u, slices);
  return table;
}();

// A shared pointer to a built-in table that owns nothing: no control block
// is allocated, so it costs nothing and cannot fail.
template <typename Word, std::size_t N>
std::shared_ptr<const Word[]> built_in(const std::array<Word, N>& table) noexcept {
  return std::shared_ptr<const Word[]>(std::shared_ptr<const Word[]>(), table.data());
}

// The table of count * 256 entries for polynomial, shared by every
// accumulator of that polynomial while any of them lives (built once, not per
// object); null when memory is short. Never throws.
template <typename Word>
std::shared_ptr<const Word[]> own_table(Word polynomial, int count) noexcept {
  static std::mutex mutex;
  static std::map<Word, std::weak_ptr<const Word[]>> tables;
  try {
    std::lock_guard<std::mutex> lock(mutex);
    std::weak_ptr<const Word[]>& known = tables[polynomial];
    if (std::shared_ptr<const Word[]> table = known.lock()) return table;
    std::unique_ptr<Word[]> built(new Word[256 * count]);
    build_tables(built.get(), polynomial, count);
    std::shared_ptr<const Word[]> table(std::move(built));
    known = table;
    return table;
  } catch (...) {
    return nullptr;
  }
}

std::uint32_t load_le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

#if defined(__x86_64__)
// Folds 64-byte blocks with carry-less multiplication and reduces the result
// to 32 bits (Barrett); constants for the reflected IEEE polynomial. x is the
// complemented running CRC; size is at least 64 and a multiple of 16.
#define ZVX_CLMUL __attribute__((target("pclmul,sse4.1")))
ZVX_CLMUL __m128i load128(const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
// a times the two fold constants of k, added to next.
ZVX_CLMUL __m128i fold(__m128i a, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)), next);
}

ZVX_CLMUL std::uint32_t fold_ieee(std::uint32_t x, const unsigned char* p,
                                                                   std::size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i a = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(x)));
  __m128i b = load128(p + 16), c = load128(p + 32), d = load128(p + 48);
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    a = fold(a, k1k2, load128(p));
    b = fold(b, k1k2, load128(p + 16));
    c = fold(c, k1k2, load128(p + 32));
    d = fold(d, k1k2, load128(p + 48));
  }
  a = fold(a, k3k4, b);
  a = fold(a, k3k4, c);
  a = fold(a, k3k4, d);
  for (; size >= 16; p += 16, size -= 16) a = fold(a, k3k4, load128(p));
  // 128 bits to 64, then to 32 by Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(a, k3k4, 0x10);
  a = _mm_xor_si128(_mm_srli_si128(a, 8), t);
  t = _mm_srli_si128(a, 4);
  a = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low32), k5, 0x00), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(a, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(a, t), 1));
}

#undef ZVX_CLMUL

bool has_carryless_multiply() {
  static const bool present = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return present;
}
#endif

}  // namespace

CRC16::CRC16(std::uint16_t polynomial) noexcept
    : table_(polynomial == 0xA001 ? built_in(arc_table) : own_table<std::uint16_t>(polynomial, slices16)) {}

CRC16& CRC16::update(const void* data, std::size_t size) {
  if (!table_) return *this;
  const std::uint16_t* t = table_.get();
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t x = value_;
  // Eight bytes per step; the value overlaps the first two of them.
  for (; size >= 8; p += 8, size -= 8)
    x = t[7 * 256 + ((p[0] ^ x) & 0xFF)] ^ t[6 * 256 + ((p[1] ^ (x >> 8)) & 0xFF)] ^ t[5 * 256 + p[2]] ^
        t[4 * 256 + p[3]] ^ t[3 * 256 + p[4]] ^ t[2 * 256 + p[5]] ^ t[1 * 256 + p[6]] ^ t[p[7]];
  for (; size; --size) x = t[(x ^ *p++) & 0xFF] ^ (x >> 8);
  value_ = static_cast<std::uint16_t>(x);
  return *this;
}

CRC32::CRC32(std::uint32_t polynomial) noexcept
    : table_(polynomial == 0xEDB88320u ? built_in(ieee_table) : own_table<std::uint32_t>(polynomial, slices)) {}

CRC32& CRC32::update(const void* data, std::size_t size) {
  if (!table_) return *this;
  const std::uint32_t* t = table_.get();
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t x = ~value_;
#if defined(__x86_64__)
  if (size >= 256 && t == ieee_table.data() && has_carryless_multiply()) {
    const std::size_t bulk = size & ~std::size_t{15};
    x = fold_ieee(x, p, bulk);
    p += bulk;
    size -= bulk;
  }
#endif
  // Sixteen bytes per step: each byte looks up the table that carries its
  // contribution past the bytes that follow it in the step.
  while (size >= 16) {
    const std::uint32_t a = load_le32(p) ^ x, b = load_le32(p + 4), c = load_le32(p + 8), d = load_le32(p + 12);
    x = t[15 * 256 + (a & 0xFF)] ^ t[14 * 256 + ((a >> 8) & 0xFF)] ^ t[13 * 256 + ((a >> 16) & 0xFF)] ^
        t[12 * 256 + (a >> 24)] ^ t[11 * 256 + (b & 0xFF)] ^ t[10 * 256 + ((b >> 8) & 0xFF)] ^
        t[9 * 256 + ((b >> 16) & 0xFF)] ^ t[8 * 256 + (b >> 24)] ^ t[7 * 256 + (c & 0xFF)] ^
        t[6 * 256 + ((c >> 8) & 0xFF)] ^ t[5 * 256 + ((c >> 16) & 0xFF)] ^ t[4 * 256 + (c >> 24)] ^
        t[3 * 256 + (d & 0xFF)] ^ t[2 * 256 + ((d >> 8) & 0xFF)] ^ t[1 * 256 + ((d >> 16) & 0xFF)] ^
        t[d >> 24];
    p += 16;
    size -= 16;
  }
  while (size--) x = (x >> 8) ^ t[(x ^ *p++) & 0xFF];
  value_ = ~x;
  return *this;
}

}  // namespace zvx
