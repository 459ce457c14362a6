// CHIPPANE: shows what each processor's CPUID instruction reports, in a
// notebook with one page per processor.
#include "chippane/chippane_form.h"
#include "frame/frame.h"

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::chippane::run); }
