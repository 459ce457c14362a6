/*
 * Checks the probe and the decoders against recorded processors and hand-made identities, so no
 * result depends on the machine running the tests. The probe tests look at which leaves were
 * requested and in what order, and at the stored name. The decoding tests set registers directly
 * and compare the resulting fields, texts and flags.
 */
#include "cpu/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/recorded_cpu.h"

namespace zvx {
namespace {

using Reads = std::vector<std::uint32_t>;

// Probes one recorded processor and returns the identity and the leaves read.
std::pair<CpuIdentity, Reads> probe(const RecordedProcessor& processor) {
  // The recorded machine logs each read as a processor and leaf pair; only the leaf numbers are
  // kept, in the order requested.
  RecordedMachine machine({processor});
  const CpuIdentity id = probe_processor(machine.access().read_leaf);
  Reads leaves;
  for (const auto& [cpu, leaf] : machine.reads) leaves.push_back(leaf);
  return {id, leaves};
}

TEST(Probe, ReadsTheLeavesTheProcessorHas) {
  const std::uint32_t serial_flag = serial_number_bit;
  // The expected list is compared as a whole, so an extra, missing or reordered read fails the
  // case.
  struct Case {
    const char* what;
    RecordedProcessor processor;
    Reads expected;
  };
  // Several cases record a leaf that must not be asked for: the first has leaf 1 although leaf 0
  // reports a maximum of 0, and the second has extended leaves under a vendor that is not on the
  // list. The AMD case reports 0x80000005 to show that reading still stops at 0x80000004. The last
  // case spells the vendor across EBX, ECX, EDX, which must not match.
  const std::vector<Case> cases = {
      {"highest standard leaf 0", RecordedProcessor().vendor(0, "GenuineIntel").leaf(1, {0x633, 0, 0, 0x1}), {0}},
      {"Intel: no extended leaf", RecordedProcessor().vendor(2, "GenuineIntel").leaf(0x80000000u, {0x80000008u, 0, 0, 0}),
       {0, 1}},
      {"AMD, every extended leaf",
       RecordedProcessor().vendor(1, "AuthenticAMD").leaf(0x80000000u, {0x80000005u, 0, 0, 0}),
       {0, 1, 0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u, 0x80000004u}},
      {"AMD, highest extended leaf 0x80000001",
       RecordedProcessor().vendor(1, "AuthenticAMD").leaf(0x80000000u, {0x80000001u, 0, 0, 0}),
       {0, 1, 0x80000000u, 0x80000001u}},
      {"Cyrix, highest extended leaf 0x80000000",
       RecordedProcessor().vendor(1, "CyrixInstead").leaf(0x80000000u, {0x80000000u, 0, 0, 0}), {0, 1, 0x80000000u}},
      {"Centaur, no extended leaves (highest below 0x80000000)",
       RecordedProcessor().vendor(1, "CentaurHauls").leaf(0x80000000u, {0x00000001u, 0, 0, 0}), {0, 1, 0x80000000u}},
      {"serial flag: leaf 3 beyond the highest standard leaf",
       RecordedProcessor().vendor(1, "GenuineIntel").leaf(1, {0x686, 0, 0, serial_flag}), {0, 1, 3}},
      {"one vendor word differs", RecordedProcessor().vendor(1, "AuthenticAMX"), {0, 1}},
      {"vendor words in register order, not EBX ECX EDX", RecordedProcessor().leaf(0, {1, 0x68747541, 0x69746e65, 0x444d4163}),
       {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(probe(c.processor).second, c.expected) << c.what;
}

TEST(Probe, StoresTheNameLittleEndianAndTerminated) {
  const char text[] = "  AMD-K6(tm) 3D processor with a long name 123456";  // 50 bytes: cut at 48
  const auto [id, reads] =
      probe(RecordedProcessor().vendor(1, "AuthenticAMD").leaf(0x80000000u, {0x80000004u, 0, 0, 0}).name(text));
  // The text has 49 characters, so the final "6" is lost while the two leading blanks stay.
  EXPECT_EQ(std::string(id.name), std::string(text, 48));
  EXPECT_EQ(id.name[48], '\0');
  EXPECT_EQ(name_text(id), std::string(text, 48));
}

TEST(Decode, SignatureFieldsAndTypeNames) {
  CpuIdentity id;
  EXPECT_STREQ(type_name(id), "Original");
  EXPECT_EQ(family(id), 0u);
  // Family 0xF with an extended family and model: the raw fields only.
  id.signature.eax = 0x00830F10;
  // In 0x00830F10 bits 8-11 are 0xF, bits 4-7 are 1 and bits 0-3 are 0; the 0x83 above them must
  // not leak in.
  EXPECT_EQ(family(id), 15u);
  EXPECT_EQ(model(id), 1u);
  EXPECT_EQ(stepping(id), 0u);
  const char* names[] = {"Original", "OverDrive", "Dual", "Reserved"};
  for (std::uint32_t type = 0; type < 4; ++type) {
    // Sets every bit above the type field, so a missing mask would show: type 2 gives 0xFFFFE000
    // and must still read as 2.
    id.signature.eax = type << 12 | 0xFFFFC000u;
    EXPECT_STREQ(type_name(id), names[type]);
  }
}

TEST(Decode, VendorTextIsTwelveRawBytes) {
  // Holds an embedded NUL, a byte above 0x7F and a percent sign, which string functions, sign
  // extension or formatting would spoil. The thirteenth byte is only a terminator and is not
  // compared.
  const char odd[13] = {'A', '\0', '\xff', '\n', 'b', 'c', 'd', 'e', '\x7f', ' ', '%', '1', '\0'};
  const auto [id, reads] = probe(RecordedProcessor().vendor(0, odd));
  EXPECT_EQ(vendor_text(id), std::string(odd, 12));
  EXPECT_EQ(vendor_text(CpuIdentity{}), std::string(12, '\0'));
}

TEST(Decode, SerialNumberOnlyWithTheFlag) {
  CpuIdentity id;
  id.signature = {0x686, 0, 0, 0};
  // The registers are listed EAX, EBX, ECX, EDX, while the text prints EDX before ECX. Without the
  // flag these values must not appear.
  id.serial = {0, 0, 0x89abcdef, 0x00012345};
  EXPECT_EQ(serial_text(id), "");
  id.signature.edx = serial_number_bit;
  EXPECT_EQ(serial_text(id), "00000686-00012345-89abcdef");
}

TEST(FeatureTable, RowsTestTheirRegisterAndBit) {
  for (const FeatureRow& row : FeatureTable) {
    // With one bit set in a fresh identity, just the row under test may answer true. This catches
    // two rows sharing a bit as well as a row reading the wrong register.
    CpuIdentity id;
    (row.source == FeatureSource::standard ? id.signature.edx : id.extended_features.edx) = 1u << row.bit;
    for (const FeatureRow& other : FeatureTable)
      EXPECT_EQ(has_feature(id, other), &other == &row) << row.chipinfo_label << " / " << other.chipinfo_label;
  }
  EXPECT_STREQ(FeatureTable[23].chipinfo_label, "Embedded serial number");
  EXPECT_EQ(FeatureTable[23].bit, 18);
  EXPECT_STREQ(FeatureTable[24].chippane_label, "3DNow! technology");
}

}  // namespace
}  // namespace zvx
