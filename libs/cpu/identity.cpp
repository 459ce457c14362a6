/*
 * Collects the raw CPUID registers of one processor through a leaf reader and decodes them into
 * text and flags. The probe fills a CpuIdentity, and the decoding functions work from that alone
 * without touching the processor again. The order of the reads matters: leaf 0 decides whether
 * leaf 1 is read and whether the vendor's extended leaves are asked for, and the flags from leaf 1
 * decide about leaf 3. Leaves that were skipped stay zero, which the decoders treat as absent
 * features.
 */
#include "cpu/identity.h"

#include <cstdio>
#include <cstring>

namespace zvx {

// The order is not that of the bits: standard bit 18 stands next to last. A bit number means
// nothing without its source, as bits 15, 16 and 24 occur for both registers.
const std::array<FeatureRow, 25> FeatureTable = {{
    {FeatureSource::standard, 0, "FPU on chip", "FPU on chip"},
    {FeatureSource::standard, 1, "Virtual Mode extensions", "Virtual Mode extensions"},
    {FeatureSource::standard, 2, "Debug extensions", "Debug extensions"},
    {FeatureSource::standard, 3, "Page size extensions", "Page size extensions"},
    {FeatureSource::standard, 4, "Time stamp counter", "Time stamp counter"},
    {FeatureSource::standard, 5, "Model specific registers", "Model-specific registers"},
    {FeatureSource::standard, 6, "Physical address extensions", "Physical address extensions"},
    {FeatureSource::standard, 7, "Machine check exception", "Machine check exception"},
    {FeatureSource::standard, 8, "CMPXCHG8B instruction", "CMPXCHG8B"},
    {FeatureSource::standard, 9, "APIC on chip", "APIC on chip"},
    {FeatureSource::standard, 12, "Memory Type Range register", "MTRR"},
    {FeatureSource::extended, 11, "SYSCALL/SYSRET instructions", "SYSCALL/SYSRET"},
    {FeatureSource::standard, 13, "PTE global bit", "Page global bit"},
    {FeatureSource::standard, 14, "Machine check architecture", "Machine check architecture"},
    {FeatureSource::standard, 15, "CMOV instruction", "CMOV instruction"},
    {FeatureSource::extended, 15, "iCMOV instruction", "iCMOV instruction"},
    {FeatureSource::standard, 16, "Page attribute table", "Page attribute table"},
    {FeatureSource::standard, 17, "36-bit page size extension", "36-bit page size extension"},
    {FeatureSource::extended, 16, "fCMOV instruction", "fCMOV instruction"},
    {FeatureSource::standard, 23, "MMX Technology", "MMX technology"},
    {FeatureSource::extended, 24, "Extended MMX Technology", "Extended MMX technology"},
    {FeatureSource::standard, 24, "Fast FPU save and restore", "Fast FPU save+restore"},
    {FeatureSource::standard, 25, "Streaming SIMD", "Streaming SIMD"},
    {FeatureSource::standard, 18, "Embedded serial number", "Embedded serial number"},
    {FeatureSource::extended, 31, "3DNow! Technology", "3DNow! technology"},
}};

namespace {

// Four characters as the processor returns them in one register.
constexpr std::uint32_t register_word(const char* text) {
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the other
  // three. "Auth" gives 0x68747541.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The vendors whose extended leaves are read.
bool reads_extended_leaves(const CpuIdLeaf& basic) {
  static const char* const vendors[] = {"AuthenticAMD", "CyrixInstead", "CentaurHauls"};
  // The vendor text runs through EBX, EDX, ECX, so characters 4 to 7 are compared with EDX and 8
  // to 11 with ECX. All three words must match.
  for (const char* v : vendors)
    if (basic.ebx == register_word(v) && basic.edx == register_word(v + 4) && basic.ecx == register_word(v + 8))
      return true;
  return false;
}

// Writes exactly 16 bytes, EAX first and the low byte of each register first, without a
// terminator; the caller provides the room.
void store_words(char* bytes, const CpuIdLeaf& leaf) {
  const std::uint32_t words[4] = {leaf.eax, leaf.ebx, leaf.ecx, leaf.edx};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<char>(words[w] >> (8 * b) & 0xFF);
}

}  // namespace

CpuIdentity probe_processor(const LeafReader& read) {
  CpuIdentity id;
  id.basic = read(0);
  // When leaf 1 is skipped the signature stays zero, so the serial-number flag is clear and leaf 3
  // is skipped too.
  if (id.basic.eax >= 1) id.signature = read(1);
  if (reads_extended_leaves(id.basic)) {
    // The answer may be no extended leaf number at all: 0x00000001 fails both comparisons below,
    // and nothing more is read.
    id.extended_max = read(0x80000000u);
    if (id.extended_max.eax >= 0x80000001u) id.extended_features = read(0x80000001u);
    // The name is read only when all three of its leaves exist. They fill bytes 0 to 47, and byte
    // 48 keeps its initial zero as the terminator.
    if (id.extended_max.eax >= 0x80000004u)
      for (std::uint32_t k = 0; k < 3; ++k) store_words(id.name + 16 * k, read(0x80000002u + k));
  }
  // Read whatever the highest standard leaf says: the flag decides.
  if (has_serial_number(id)) id.serial = read(3);
  return id;
}

CpuIdentity probe_processor() {
  return probe_processor([](std::uint32_t leaf) { return os::cpuid(leaf); });
}

std::string vendor_text(const CpuIdentity& id) {
  char bytes[16];
  // Passing the registers in the order EBX, EDX, ECX lines the text up; the zero word fills the
  // last four bytes, which the explicit length of 12 drops.
  store_words(bytes, {id.basic.ebx, id.basic.edx, id.basic.ecx, 0});
  return std::string(bytes, 12);
}

const char* type_name(const CpuIdentity& id) {
  static const char* const names[] = {"Original", "OverDrive", "Dual", "Reserved"};
  // The shift binds before the mask, so the index is 0 to 3 for every signature: 0x2633 gives 2,
  // "Dual".
  return names[id.signature.eax >> 12 & 3];
}

std::string name_text(const CpuIdentity& id) { return std::string(id.name, strnlen(id.name, sizeof id.name)); }

bool has_feature(const CpuIdentity& id, const FeatureRow& row) {
  // An extended register that was not read is zero, so its rows report the feature as absent.
  const std::uint32_t flags = row.source == FeatureSource::standard ? id.signature.edx : id.extended_features.edx;
  return (flags >> row.bit & 1) != 0;
}

std::string serial_text(const CpuIdentity& id) {
  if (!has_serial_number(id)) return {};
  char text[32];
  // Three groups of eight digits and two dashes make 26 characters, which fit with the terminator.
  std::snprintf(text, sizeof text, "%08x-%08x-%08x", id.signature.eax, id.serial.edx, id.serial.ecx);
  return text;
}

}  // namespace zvx
