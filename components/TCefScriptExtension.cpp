#include "TCefScriptExtension.h"

#include "app/CefWrappers.h"
#include "cef_browser.h"
#include "cef_v8.h"

namespace {

// The engine takes an extension with a handler only; this one is never called.
class TNoNatives : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
               CefString&) override {
    return false;
  }
};

// Native calls become messages of the calling page's browser to the browser process.
class TMessageNatives : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    CefRefPtr<CefV8Context> context = CefV8ContextGetCurrentContext();
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    CefRefPtr<CefProcessMessage> message = CefProcessMessageCreate(name);
    if (browser && message) {
      CefRefPtr<CefListValue> list = message->GetArgumentList();
      for (size_t i = 0; list && i < arguments.size(); ++i) {
        const CefRefPtr<CefV8Value>& argument = arguments[i];
        list->SetString(i, argument && argument->IsString() ? argument->GetStringValue() : CefString());
      }
      browser->SendProcessMessage(PID_BROWSER, message);
    }
    retval = CefV8ValueCreateUndefined();
    return true;
  }
};

}  // namespace

namespace TCefScriptExtension {

bool Register(const CefString& name, const CefString& code) {
  return CefRegisterExtension(name, code, new TNoNatives);
}

bool RegisterMessenger(const CefString& name, const CefString& code) {
  return CefRegisterExtension(name, code, new TMessageNatives);
}

}  // namespace TCefScriptExtension
