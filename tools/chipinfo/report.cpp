/*
 * Prints a processor count and then one block of label and value lines per processor.
 * report_processors hands visit_processors a callback that does the printing, and write_processor
 * runs only for a visit whose binding succeeded, since a probe describes the processor the thread
 * is on. Normal text goes to the given stream, failures to standard error.
 */
#include "report.h"

#include <iomanip>

#include "con/messages.h"

namespace zvx {
namespace {

// Every label is right-aligned in a field of 30.
std::ostream& label(std::ostream& out, const char* text) {
  // setw pads just the next item, so the colon and the value that callers append keep their own
  // width.
  return out << std::setw(30) << std::right << text << ": ";
}

}  // namespace

void write_processor(std::ostream& out, const CpuIdentity& id) {
  label(out, "Vendor ID") << vendor_text(id) << '\n';
  label(out, "Type") << type_name(id) << ", Family " << family(id) << " Model ID " << model(id) << " Stepping "
                     << stepping(id) << '\n';
  label(out, "CPU name") << name_text(id) << '\n';
  for (const FeatureRow& row : FeatureTable)
    label(out, row.chipinfo_label) << (has_feature(id, row) ? "" : "Not ") << "Supported\n";
  const std::string serial = serial_text(id);
  label(out, "Serial number") << (serial.empty() ? "Not Available" : serial) << '\n';
}

int report_processors(std::ostream& out, const ProcessorAccess& access) {
  const std::uint32_t count = count_processors(access);
  label(out, "Processors") << count << "\n\n" << std::flush;
  if (!access.cpuid_available()) {
    print_error_message(29, "");
    return 1;
  }
  visit_processors(access, count, [&](const ProcessorVisit& visit) {
    label(out, "CPU") << visit.index + 1 << '\n';
    switch (visit.binding) {
      case Binding::not_selectable:
        out << "This processor is not selectable.\n";
        break;
      case Binding::affinity_failed:
        // Flushed first so that the CPU line comes out before the message, which goes to another
        // stream.
        out << std::flush;
        print_syserror_message(visit.error);
        break;
      case Binding::bound:
        write_processor(out, probe_processor(access.read_leaf));
        break;
    }
  });
  out << std::flush;
  return 0;
}

}  // namespace zvx
