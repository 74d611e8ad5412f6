// What a native class publishes to scripts: its public class-level functions, by name.
// C++ has no run-time reflection, so each exposed class lists them itself.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cef_base.h"

// The result of a class function, converted into a script value by the bridge.
using TScriptResult = std::variant<std::monostate, bool, int, double, CefString>;

struct TScriptFunction {
  CefString Name;
  int ParameterCount = 0;
  std::function<TScriptResult()> Invoke;  // class-level functions without parameters
};

struct TScriptClass {
  std::string ClassName;
  std::vector<TScriptFunction> Functions;

  const TScriptFunction* Find(const CefString& name) const {
    for (const auto& function : Functions)
      if (function.Name == name) return &function;
    return nullptr;
  }
};
