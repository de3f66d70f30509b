// fermalux: the desktop program (see desktop.h).
#include "desktop.h"

int main(int argc, char** argv) {
    return fmx::runDesktop(argc, argv);
}
