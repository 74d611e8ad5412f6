#include "TTestExtension.h"

CefString TTestExtension::hello() { return u"Hello from Quessel!"; }

const TScriptClass& TTestExtension::ScriptClass() {
  static const TScriptClass scriptClass{
      "TTestExtension",
      {{u"hello", 0, [] { return TScriptResult(hello()); }}},
  };
  return scriptClass;
}
