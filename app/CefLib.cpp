#include "CefLib.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FloatingPoint.h"
#include "TCustomApp.h"

namespace {

constinit void* LibHandle = nullptr;
constinit bool Initialized = false;
constinit int SubProcessExitCode = 0;
CefEntryPoints Api;
cef_main_args_t MainArgs;

std::string SystemErrorMessage(int code, const char* text) {
  char head[64];
  std::snprintf(head, sizeof head, "System Error.  Code: %d.", code);
  return std::string(head) + "\n" + text;
}

}  // namespace

const CefEntryPoints& CefApi() { return Api; }
int CefSubProcessExitCode() { return SubProcessExitCode; }
bool CefIsLoaded() { return LibHandle != nullptr; }
bool CefIsInitialized() { return Initialized; }

void CefOpenLib(const char* libraryName) {
  if (LibHandle) return;
  // Bare name: the loader searches the program's RUNPATH ($ORIGIN) before the system folders.
  errno = 0;
  void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const int code = errno ? errno : ENOENT;
    const char* text = dlerror();
    throw ECefError(SystemErrorMessage(code, text ? text : std::strerror(code)));
  }

  CefEntryPoints api;
  bool complete = true;
#define QUESSEL_RESOLVE_ENTRY(name)                                           \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name));      \
  complete = complete && api.name != nullptr;
  CEF_ENTRY_POINTS(QUESSEL_RESOLVE_ENTRY)
#undef QUESSEL_RESOLVE_ENTRY
  if (!complete) {
    dlclose(handle);
    throw ECefError("Invalid CEF Library version");
  }
  LibHandle = handle;
  Api = api;
}

bool CefLoadLib(const TCefStartSettings& start, const char* libraryName) {
  if (LibHandle) return true;

  MaskFloatingPointExceptions();
  CefOpenLib(libraryName);

  // The engine may keep pointers into the main arguments for the life of the process.
  MainArgs.argc = start.argc;
  MainArgs.argv = start.argv;
  CefSettings settings;
  settings.single_process = start.singleProcess;
  settings.cache_path = start.cachePath;
  settings.remote_debugging_port = start.remoteDebuggingPort;
  settings.log_severity = start.logSeverity;
  settings.clean_start = start.cleanStart;

  CefRefPtr<CefApp> app = new TCustomApp(start.registerCustomSchemes, start.renderProcessHandler);
  const int processResult = Api.cef_execute_process(&MainArgs, app.get(), nullptr);
  if (processResult >= 0) {
    SubProcessExitCode = processResult;
    return false;
  }

  if (!Api.cef_initialize(&MainArgs, &settings, app.get(), nullptr))
    throw ECefStartError("the browser engine did not start");
  Initialized = true;
  return true;
}

void CefShutDown() {
  if (Initialized && Api.cef_shutdown) Api.cef_shutdown();
  Initialized = false;
}
