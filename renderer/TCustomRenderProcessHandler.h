// The application's render-process handler: one per process, used in renderer processes.
#pragma once

#include "components/TCefRenderProcessHandlerOwn.h"

class TCustomRenderProcessHandler : public TCefRenderProcessHandlerOwn {
 public:
  // Registers the `app` extension, the readdressing of scripts' requests to "home" and the
  // watching of form fields once the page engine is ready.
  void OnWebKitInitialized() override;

  // Typed fields handed back ("restorefields") go into the page; other messages from the
  // browser ("visitdom") are not acted on.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
};
