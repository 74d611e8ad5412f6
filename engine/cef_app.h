#pragma once

#include "cef_render_process_handler.h"
#include "cef_scheme.h"

class CefCommandLine : public virtual CefBaseRefCounted {};
class CefResourceBundleHandler : public virtual CefBaseRefCounted {};
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {};

// The application object handed to the engine in every process.
class CefApp : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type,
                                             CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};
