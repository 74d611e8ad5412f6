#include "CountingRenderProcessHandler.h"

#include "app/CefWrappers.h"
#include "renderer/TTestExtension.h"

QStringList CountingExtension::Calls;
int CountingRenderProcessHandler::WebKitInitialized = 0;
QStringList CountingRenderProcessHandler::Messages;

namespace {

QString Receiver(CefRefPtr<CefV8Value> object) {
  if (!object) return QStringLiteral("none");
  return object->GetUserData() ? QStringLiteral("native") : QStringLiteral("plain");
}

QString Outcome(bool handled, CefRefPtr<CefV8Value> retval) {
  if (!handled) return QStringLiteral("not handled");
  if (!retval) return QStringLiteral("nothing");
  if (retval->IsString()) return u'"' + QString::fromStdU16String(retval->GetStringValue()) + u'"';
  if (retval->IsFunction()) return QStringLiteral("function");
  if (retval->IsObject()) return QStringLiteral("object");
  return QStringLiteral("other");
}

}  // namespace

bool CountingExtension::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                                const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString& exception) {
  const bool handled = TCefRTTIExtension::Execute(name, object, arguments, retval, exception);
  Calls << QStringLiteral("%1 %2 %3 %4")
               .arg(QString::fromStdU16String(name), Receiver(object))
               .arg(arguments.size())
               .arg(Outcome(handled, retval));
  return handled;
}

void CountingRenderProcessHandler::OnWebKitInitialized() {
  ++WebKitInitialized;
  // What TCustomRenderProcessHandler registers, with a handler that keeps count.
  CefRegisterExtension(u"app", TCefRTTIExtension::ExtensionSource(u"app"),
                       new CountingExtension(TTestExtension::ScriptClass()));
}

bool CountingRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                            CefProcessId source_process,
                                                            CefRefPtr<CefProcessMessage> message) {
  const bool handled =
      TCustomRenderProcessHandler::OnProcessMessageReceived(browser, source_process, message);
  CefRefPtr<CefListValue> arguments = message ? message->GetArgumentList() : nullptr;
  Messages << QStringLiteral("%1 from %2 %3 %4")
                  .arg(message ? QString::fromStdU16String(message->GetName()) : QString())
                  .arg(source_process == PID_BROWSER ? "browser" : "renderer")
                  .arg(arguments ? int(arguments->GetSize()) : -1)
                  .arg(handled ? "handled" : "not handled");
  return handled;
}
