// Registers script code as an extension: it runs in every document before the page's own
// scripts. Its `native function`s, where it has any, become process messages to the browser.
#pragma once

#include "cef_base.h"

namespace TCefScriptExtension {

// The engine's answer is returned.
bool Register(const CefString& name, const CefString& code);

// The same, where each call of one of the code's `native function`s sends the browser process
// a message named after the function, from the calling page's browser, with the call's
// arguments as strings (a non-string as an empty one); the call returns undefined.
bool RegisterMessenger(const CefString& name, const CefString& code);

}  // namespace TCefScriptExtension
