// ZONEWIZ: composes a POSIX TZ string in a window.
#include "frame/frame.h"
#include "zonewiz/zonewiz_form.h"

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::zonewiz::run); }
