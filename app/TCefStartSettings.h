// What the engine starts with: the main arguments, the engine settings the program sets and the
// application object's parts. Filled in once by the entry routine (QuesselStartSettings) and
// handed to engine start (CefLoadLib); zero values are the engine's own defaults.
#pragma once

#include "cef_app.h"
#include "cef_types.h"

struct TCefStartSettings {
  int argc = 0;
  char** argv = nullptr;
  CefString cachePath;
  int remoteDebuggingPort = 0;
  bool singleProcess = false;
  int logSeverity = LOGSEVERITY_DISABLE;
  // Declares the custom schemes when the engine asks (in every process).
  void (*registerCustomSchemes)(CefRefPtr<CefSchemeRegistrar> registrar) = nullptr;
  CefRefPtr<CefRenderProcessHandler> renderProcessHandler;
  // Nothing of an earlier run's browsing (cookies, storage, cache) is kept.
  bool cleanStart = false;
};
