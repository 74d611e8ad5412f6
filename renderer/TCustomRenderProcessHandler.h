// The application's render-process handler: one per process, used in renderer processes.
#pragma once

#include "components/TCefRenderProcessHandlerOwn.h"

class TCustomRenderProcessHandler : public TCefRenderProcessHandlerOwn {
 public:
  // Registers the `app` extension and the readdressing of scripts' requests to "home" once the
  // page engine is ready.
  void OnWebKitInitialized() override;

  // Process messages from the browser ("visitdom") are not acted on.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
};
