// The application object handed to the engine in every process.
#pragma once

#include "cef_app.h"

class TCustomApp : public CefApp {
 public:
  using RegisterSchemesProc = void (*)(CefRefPtr<CefSchemeRegistrar> registrar);

  TCustomApp(RegisterSchemesProc onRegisterCustomSchemes,
             CefRefPtr<CefRenderProcessHandler> renderProcessHandler);

  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

 private:
  RegisterSchemesProc FOnRegisterCustomSchemes;
  CefRefPtr<CefRenderProcessHandler> FRenderProcessHandler;
};
