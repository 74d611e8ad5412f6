#include "TCustomRenderProcessHandler.h"

#include "THomeRequests.h"
#include "TTestExtension.h"
#include "components/TCefRTTIExtension.h"
#include "quessel_config.h"

void TCustomRenderProcessHandler::OnWebKitInitialized() {
  TCefRTTIExtension::Register(u"app", TTestExtension::ScriptClass());
  THomeRequests::Register(QStringLiteral(QUESSEL_SEARCH_HOST));
}

bool TCustomRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                                           CefRefPtr<CefProcessMessage>) {
  return false;
}
