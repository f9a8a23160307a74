// Under Node, the test programs' getpid: the C library's answers 42 in every process, and the
// tests name their temporary folders by it, so tests run side by side by ctest would share them.
#include <emscripten.h>
#include <sys/types.h>

EM_JS(int, coinrigNodeProcessId, (), { return process.pid; });

extern "C" pid_t getpid(void) { return coinrigNodeProcessId(); }
