#include "SandboxLocaltime.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

using Localtime = struct tm* (*)(const time_t*);
using LocaltimeR = struct tm* (*)(const time_t*, struct tm*);

struct LocaltimeFunctions {
  Localtime localtime = nullptr;
  LocaltimeR localtime_r = nullptr;
  Localtime localtime64 = nullptr;
  LocaltimeR localtime64_r = nullptr;
};

const LocaltimeFunctions& libcFunctions() {
  static const LocaltimeFunctions functions = [] {
    LocaltimeFunctions libc;
    libc.localtime = reinterpret_cast<Localtime>(dlsym(RTLD_NEXT, "localtime"));
    libc.localtime_r = reinterpret_cast<LocaltimeR>(dlsym(RTLD_NEXT, "localtime_r"));
    libc.localtime64 = reinterpret_cast<Localtime>(dlsym(RTLD_NEXT, "localtime64"));
    libc.localtime64_r = reinterpret_cast<LocaltimeR>(dlsym(RTLD_NEXT, "localtime64_r"));
    // With a 64-bit time_t libc has no separate 64-bit variants.
    if (!libc.localtime64) libc.localtime64 = libc.localtime;
    if (!libc.localtime64_r) libc.localtime64_r = libc.localtime_r;
    return libc;
  }();
  return functions;
}

// Chromium's replacements, once the engine has loaded Qt WebEngine (which is never loaded from
// here); the handle kept pins the library while the pointers are in use.
const LocaltimeFunctions* engineFunctions() {
  static std::atomic<const LocaltimeFunctions*> found = nullptr;
  if (const LocaltimeFunctions* functions = found.load(std::memory_order_acquire)) return functions;
  static std::mutex lookup;
  const std::lock_guard<std::mutex> locked(lookup);
  if (const LocaltimeFunctions* functions = found.load(std::memory_order_relaxed)) return functions;
  void* core = dlopen("libQt6WebEngineCore.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!core) return nullptr;
  static LocaltimeFunctions overrides;
  overrides.localtime = reinterpret_cast<Localtime>(dlsym(core, "_ZN7sandbox18localtime_overrideEPKl"));
  overrides.localtime_r = reinterpret_cast<LocaltimeR>(dlsym(core, "_ZN7sandbox20localtime_r_overrideEPKlP2tm"));
  overrides.localtime64 = reinterpret_cast<Localtime>(dlsym(core, "_ZN7sandbox20localtime64_overrideEPKl"));
  overrides.localtime64_r =
      reinterpret_cast<LocaltimeR>(dlsym(core, "_ZN7sandbox22localtime64_r_overrideEPKlP2tm"));
  if (!overrides.localtime || !overrides.localtime_r || !overrides.localtime64 || !overrides.localtime64_r) {
    // A Qt WebEngine without the replacements: libc it stays, without asking again.
    overrides = libcFunctions();
  }
  found.store(&overrides, std::memory_order_release);
  return &overrides;
}

const LocaltimeFunctions& current() {
  const LocaltimeFunctions* engine = engineFunctions();
  return engine ? *engine : libcFunctions();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) struct tm* localtime(const time_t* time) noexcept {
  return current().localtime(time);
}

__attribute__((visibility("default"))) struct tm* localtime_r(const time_t* time, struct tm* result) noexcept {
  return current().localtime_r(time, result);
}

__attribute__((visibility("default"))) struct tm* localtime64(const time_t* time) noexcept {
  return current().localtime64(time);
}

__attribute__((visibility("default"))) struct tm* localtime64_r(const time_t* time, struct tm* result) noexcept {
  return current().localtime64_r(time, result);
}

}  // extern "C"
