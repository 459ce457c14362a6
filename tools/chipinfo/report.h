// Chipinfo's report: the processor count, then one block per processor.
#pragma once
#include <ostream>

#include "cpu/identity.h"
#include "cpu/visit.h"

namespace zvx {

// Writes one probed processor's lines.
void write_processor(std::ostream& out, const CpuIdentity& id);

// Counts and visits the processors of `access`, writing the report to `out`
// and failures to standard error. Returns the exit status.
int report_processors(std::ostream& out, const ProcessorAccess& access);

}  // namespace zvx
