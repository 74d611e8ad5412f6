// The class behind the script object `app`.
#pragma once

#include "components/TScriptClass.h"

class TTestExtension {
 public:
  TTestExtension() = delete;  // only the class itself is exposed

  static CefString hello();

  // The class-level functions scripts may call.
  static const TScriptClass& ScriptClass();
};
