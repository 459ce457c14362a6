// One processor's identification as its CPUID instruction reports it, the
// table of the feature flags shown, and the decoding of both. Everything here
// works on plain leaf values, so recorded values decode like live ones.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/cpu.h"

namespace zvx {

using CpuIdLeaf = os::CpuIdLeaf;

// Reads one leaf of the processor being probed.
using LeafReader = std::function<CpuIdLeaf(std::uint32_t leaf)>;

// The leaves read from one processor; whatever is not read stays zero.
struct CpuIdentity {
  CpuIdLeaf basic;              // leaf 0: highest standard leaf, vendor words
  CpuIdLeaf signature;          // leaf 1: signature, standard feature flags
  CpuIdLeaf serial;             // leaf 3: lower 64 bits of the serial number
  CpuIdLeaf extended_max;       // leaf 0x80000000: highest extended leaf
  CpuIdLeaf extended_features;  // leaf 0x80000001: extended feature flags
  char name[49] = {};           // leaves 0x80000002-4, then a NUL
};

enum class FeatureSource : std::uint8_t {
  standard,  // leaf 1 EDX
  extended,  // leaf 0x80000001 EDX
};

struct FeatureRow {
  FeatureSource source;
  std::uint8_t bit;
  const char* chipinfo_label;
  const char* chippane_label;
};

// The 25 flags in display order.
extern const std::array<FeatureRow, 25> FeatureTable;

// Standard feature bit 18: the processor has a serial number (leaf 3).
inline constexpr std::uint32_t serial_number_bit = 1u << 18;

// Reads the leaves of the processor that `read` reaches, in the order and on
// the conditions the identification needs: leaf 0; leaf 1 when the highest
// standard leaf allows; the extended leaves only for the vendors that are
// known to have them; leaf 3 whenever the serial-number flag is set.
CpuIdentity probe_processor(const LeafReader& read);

// The same on the processor the calling thread runs on.
CpuIdentity probe_processor();

// The 12 vendor characters (leaf 0 EBX, EDX, ECX, low byte first), as they
// are: neither terminated nor trimmed.
std::string vendor_text(const CpuIdentity& id);

// The processor type name (signature bits 12-13).
const char* type_name(const CpuIdentity& id);
// The raw 4-bit fields of the signature; no extended fields are combined in.
inline unsigned family(const CpuIdentity& id) { return id.signature.eax >> 8 & 0xF; }
inline unsigned model(const CpuIdentity& id) { return id.signature.eax >> 4 & 0xF; }
inline unsigned stepping(const CpuIdentity& id) { return id.signature.eax & 0xF; }

// The name up to its first NUL (leading blanks kept).
std::string name_text(const CpuIdentity& id);

bool has_feature(const CpuIdentity& id, const FeatureRow& row);
inline bool has_serial_number(const CpuIdentity& id) { return (id.signature.edx & serial_number_bit) != 0; }

// "ssssssss-hhhhhhhh-llllllll" (leaf 1 EAX, leaf 3 EDX, leaf 3 ECX in
// lower-case hexadecimal), or empty when the processor has no serial number.
std::string serial_text(const CpuIdentity& id);

}  // namespace zvx
