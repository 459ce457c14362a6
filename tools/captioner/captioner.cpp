// CAPTIONER: edits the descriptions of files (their .SUBJECT extended
// attribute) in a window. Files are chosen as the file tools choose them:
// file specifications walked with the /A and /S attribute rules, each with
// the rules given before it.
#include "captioner/captioner_program.h"
#include "frame/frame.h"

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::captioner::run); }
