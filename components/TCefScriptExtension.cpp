#include "TCefScriptExtension.h"

#include "app/CefWrappers.h"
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

}  // namespace

namespace TCefScriptExtension {

bool Register(const CefString& name, const CefString& code) {
  return CefRegisterExtension(name, code, new TNoNatives);
}

}  // namespace TCefScriptExtension
