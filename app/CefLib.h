// Process-wide engine state: the loaded library and its entry points; engine start and shutdown.
#pragma once

#include <stdexcept>
#include <string>

#include "TCefStartSettings.h"
#include "cef_capi.h"

// The file name the program loads the engine from (the system's search, from its own folder on).
inline constexpr const char* kCefLibraryName = "libquessel_engine.so";

// Start-up failure: its what() is the whole text of the error box.
class ECefError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library loaded but the engine refused to start (it says why on stderr, e.g. another
// instance holds the cache). Reported without a box: the running instance is what the user needs.
class ECefStartError : public ECefError {
 public:
  using ECefError::ECefError;
};

struct CefEntryPoints {
#define QUESSEL_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
  CEF_ENTRY_POINTS(QUESSEL_DECLARE_ENTRY)
#undef QUESSEL_DECLARE_ENTRY
};

// The loaded library; every pointer is null until CefLoadLib has loaded it.
const CefEntryPoints& CefApi();
bool CefIsLoaded();
bool CefIsInitialized();

// Loads the library and resolves every entry point without starting the engine (for what the
// library can answer before start, such as its versions). Throws ECefError like CefLoadLib; a
// later CefLoadLib then finds the library loaded and starts nothing.
void CefOpenLib(const char* libraryName = kCefLibraryName);

// Engine start with `settings`: true in the browser process (engine initialised), false in a
// finished sub-process. Throws ECefError when the library cannot be used, ECefStartError when the
// engine does not start. Once loaded, returns true.
bool CefLoadLib(const TCefStartSettings& settings, const char* libraryName = kCefLibraryName);
// The exit code the engine gave a finished sub-process; it is the process's own.
int CefSubProcessExitCode();

// End of the process: cef_shutdown once, only if the engine was initialised. The library stays
// loaded: Chromium inside it does not support being unloaded.
void CefShutDown();
