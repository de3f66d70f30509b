// fermalux: the desktop program (see desktop.h).
#include "desktop.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: g++ 12's leak check follows the dynamic TLS that __tls_get_addr hands out,
// and on this glibc it reads a stale entry of the printing libraries (libcups) at exit and crashes
// instead of checking; the TLS blocks themselves are still scanned.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    return fmx::runDesktop(argc, argv);
}
