// The application's render-process handler with a record of what reached it: the extension it
// registers is the real `app` (the real source and the greeting class) behind a native handler
// that notes each call and its outcome, and every process message is noted with the answer the
// real handler gave. A probe extension beside it shows the arguments of its calls.
#pragma once

#include <QStringList>

#include "components/TCefRTTIExtension.h"
#include "renderer/TCustomRenderProcessHandler.h"

// One line per Execute: "<name> <receiver> <argument count> <outcome>", where the receiver is
// "none", "plain" (no native data: the global object or a page's own object) or "native", and
// the outcome is "not handled" or the result ("object", "function", or the string in quotes).
class CountingExtension : public TCefRTTIExtension {
 public:
  using TCefRTTIExtension::TCefRTTIExtension;

  static QStringList Calls;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;
};

// A second extension, `native function quesselProbe(first, second);` made global: each call's
// arguments as the handler got them, one line per call ("<receiver>: <argument>, ..."), which is
// also the call's result.
class ProbeExtension : public CefV8Handler {
 public:
  static const char16_t kSource[];
  static QStringList Calls;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;
};

class CountingRenderProcessHandler : public TCustomRenderProcessHandler {
 public:
  static int WebKitInitialized;
  // "<name> from <browser|renderer> <argument count> <handled|not handled>"
  static QStringList Messages;

  void OnWebKitInitialized() override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
};
