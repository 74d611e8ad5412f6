// Registers script code that calls no native function as an extension: it runs in every
// document before the page's own scripts.
#pragma once

#include "cef_base.h"

namespace TCefScriptExtension {

// The engine's answer is returned.
bool Register(const CefString& name, const CefString& code);

}  // namespace TCefScriptExtension
