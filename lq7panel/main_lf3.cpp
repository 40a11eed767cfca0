// LF3Panel: the 2-axis GUI of the LF3 controllers.
#include "lq7panel/twoaxisapp.h"

int main(int argc, char** argv) { return kinovar::runTwoAxisPanel(argc, argv, kinovar::lf3Edition()); }
