#include "TCustomRenderProcessHandler.h"

bool TCustomRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                                           CefRefPtr<CefProcessMessage>) {
  return false;
}
