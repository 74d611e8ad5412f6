// The application's render-process handler: one per process, used in renderer processes.
#pragma once

#include "components/TCefRenderProcessHandlerOwn.h"

class TCustomRenderProcessHandler : public TCefRenderProcessHandlerOwn {
 public:
  // Process messages from the browser ("visitdom") are not acted on.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
};
