// DIALFACE: an analogue clock in a window.
#include "dialface/dialface_form.h"
#include "frame/frame.h"

int main(int argc, char** argv) { return zvx::guarded_main(argc, argv, zvx::dialface::run); }
