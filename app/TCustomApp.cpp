#include "TCustomApp.h"

TCustomApp::TCustomApp(RegisterSchemesProc onRegisterCustomSchemes,
                       CefRefPtr<CefRenderProcessHandler> renderProcessHandler)
    : FOnRegisterCustomSchemes(onRegisterCustomSchemes),
      FRenderProcessHandler(std::move(renderProcessHandler)) {}

void TCustomApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  if (FOnRegisterCustomSchemes) FOnRegisterCustomSchemes(registrar);
}

CefRefPtr<CefRenderProcessHandler> TCustomApp::GetRenderProcessHandler() {
  return FRenderProcessHandler;
}
