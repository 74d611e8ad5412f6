#include "TCustomRenderProcessHandler.h"

#include "TTestExtension.h"
#include "components/TCefRTTIExtension.h"

void TCustomRenderProcessHandler::OnWebKitInitialized() {
  TCefRTTIExtension::Register(u"app", TTestExtension::ScriptClass());
}

bool TCustomRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                                           CefRefPtr<CefProcessMessage>) {
  return false;
}
