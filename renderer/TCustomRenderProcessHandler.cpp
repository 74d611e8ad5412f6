#include "TCustomRenderProcessHandler.h"

#include "TFormFields.h"
#include "THomeRequests.h"
#include "TTestExtension.h"
#include "components/TCefRTTIExtension.h"
#include "quessel_config.h"

void TCustomRenderProcessHandler::OnWebKitInitialized() {
  TCefRTTIExtension::Register(u"app", TTestExtension::ScriptClass());
  THomeRequests::Register(QStringLiteral(QUESSEL_SEARCH_HOST));
  TFormFields::Register();
}

bool TCustomRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                                           CefRefPtr<CefProcessMessage> message) {
  return TFormFields::Restore(browser, message);
}
