// STARTPANEL: edits the Boot Manager's menu settings in a window. The record
// is read from the first disc's Boot Manager partition or from the volume
// or image named on the command line, and written back, once, after the
// window has closed, if a setting was changed.
#include "frame/frame.h"
#include "startpanel/startpanel_program.h"

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::startpanel::run); }
