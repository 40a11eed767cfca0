// KW9Panel: the GUI of the KW9 controller over USB.
#include "kw9panel/kw9app.h"

int main(int argc, char** argv) { return kinovar::runKw9Panel(argc, argv); }
