#pragma once

#include "cef_browser.h"

// The dialogs a page's script opens.
typedef enum {
  JSDIALOGTYPE_ALERT = 0,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
} cef_jsdialog_type_t;

// Asked before the engine shows a page's dialog; the engine shows its own unless the handler
// suppresses it (suppress_message set, or true returned). A suppressed dialog is answered at once
// as a dismissed one: alert returns, confirm gives false, prompt null.
class CefJSDialogHandler : public virtual CefBaseRefCounted {
 public:
  virtual bool OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                          cef_jsdialog_type_t dialog_type, const CefString& message_text,
                          const CefString& default_prompt_text, bool& suppress_message) {
    return false;
  }
  // The page asks whether to leave it (its beforeunload handler); suppressed, the page is left
  // without asking.
  virtual bool OnBeforeUnloadDialog(CefRefPtr<CefBrowser> browser, const CefString& message_text,
                                    bool is_reload, bool& suppress_message) {
    return false;
  }
};
