/*
 * Hands out the window code through one process-wide pointer: linked-in code sets it at start-up,
 * otherwise the first request loads a module whose initialisers should set it during dlopen.
 */
#include "WindowModule.h"

#ifdef COINRIG_WINDOW_MODULE
#include <dlfcn.h>
#endif

#include <system_error>

namespace coinrig::app {

namespace {

// Constant-initialised, so a provider called from another file's static initialiser is not
// overwritten afterwards.
const WindowFunctions* provided = nullptr;

}  // namespace

void provideWindowFunctions(const WindowFunctions* functions) { provided = functions; }

const WindowFunctions* windowFunctions(std::string& error) {
  if (provided != nullptr) return provided;
#ifdef COINRIG_WINDOW_MODULE
  // Beside the executable, as the build puts it. Once loaded it stays for the process.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the "." still puts a slash in the path, so dlopen does not
  // search the library directories.
  const std::filesystem::path module = (ec ? std::filesystem::path(".") : exe.parent_path()) / COINRIG_WINDOW_MODULE;
  if (dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
    const char* why = dlerror();
    error = "cannot load the window's module: " + std::string(why != nullptr ? why : module.string());
    return nullptr;
  }
  // dlopen can succeed without anything having registered; the caller then gets null with this
  // reason.
  if (provided == nullptr) error = "the window's module " + module.string() + " holds no window";
  return provided;
#else
  error = "this build has no desktop window";
  return nullptr;
#endif
}

}  // namespace coinrig::app
