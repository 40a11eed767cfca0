// LQ7Panel: the 2-axis GUI of the LQ7 controllers.
#include "lq7panel/twoaxisapp.h"

int main(int argc, char** argv) { return kinovar::runTwoAxisPanel(argc, argv, kinovar::lq7Edition()); }
