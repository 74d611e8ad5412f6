// Registers a native class as a script extension: reading the global `<name>` yields a new
// object whose members are the class's published functions.
#pragma once

#include "TScriptClass.h"
#include "cef_v8.h"

class TCefRTTIExtension : public CefV8Handler {
 public:
  // The class is copied: the caller's may be a temporary.
  explicit TCefRTTIExtension(TScriptClass exposedClass);

  // Builds the extension source for `name` and registers it with this kind of handler.
  // The engine's answer is returned but callers need not look at it.
  static bool Register(const CefString& name, const TScriptClass& exposedClass);

  // The source defining the global accessor `name` on top of the natives $g and $s.
  static CefString ExtensionSource(const CefString& name);

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  CefRefPtr<CefV8Value> NewClassObject();
  bool IsOwnObject(CefRefPtr<CefV8Value> object);

  const TScriptClass FClass;
};
