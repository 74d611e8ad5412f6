/*
 * Notes what reaches the renderer side as lines of text that the tests compare literally.
 * OnWebKitInitialized hands the engine two native handlers; script calls then arrive in their
 * Execute methods, which format receiver, arguments and result through the shared helpers.
 * CountingExtension and the message override call the base class first and return its answer
 * unchanged, so recording does not alter the outcome. The lists are static, so tests reach them
 * without holding the handler objects, and they grow until a test clears them.
 */
#include "CountingRenderProcessHandler.h"

#include <cmath>

#include "app/CefWrappers.h"
#include "renderer/TTestExtension.h"

QStringList CountingExtension::Calls;
QStringList ProbeExtension::Calls;
const char16_t ProbeExtension::kSource[] =
    u"native function quesselProbe(first, second); globalThis.quesselProbe = quesselProbe;";
int CountingRenderProcessHandler::WebKitInitialized = 0;
QStringList CountingRenderProcessHandler::Messages;

namespace {

QString Receiver(CefRefPtr<CefV8Value> object) {
  if (!object) return QStringLiteral("none");
  return object->GetUserData() ? QStringLiteral("native") : QStringLiteral("plain");
}

// The handled flag is tested first, so a refused call reads "not handled" whatever retval holds.
// Functions are tested before objects because a JavaScript function is an object too.
QString Outcome(bool handled, CefRefPtr<CefV8Value> retval) {
  if (!handled) return QStringLiteral("not handled");
  if (!retval) return QStringLiteral("nothing");
  if (retval->IsString()) return u'"' + QString::fromStdU16String(retval->GetStringValue()) + u'"';
  if (retval->IsFunction()) return QStringLiteral("function");
  if (retval->IsObject()) return QStringLiteral("object");
  return QStringLiteral("other");
}

// The order of the tests decides the label: integers come before doubles, so 7 gives "int 7" and
// 2.5 gives "double 2.5".
QString Argument(CefRefPtr<CefV8Value> value) {
  if (!value) return QStringLiteral("missing");
  if (value->IsUndefined()) return QStringLiteral("undefined");
  if (value->IsNull()) return QStringLiteral("null");
  if (value->IsBool()) return value->GetBoolValue() ? QStringLiteral("true") : QStringLiteral("false");
  if (value->IsInt()) return QStringLiteral("int %1").arg(value->GetIntValue());
  if (value->IsDouble()) {
    const double d = value->GetDoubleValue();
    // -0 equals 0 in a comparison, so only the sign bit tells them apart; without this check the
    // sign could be lost in the text.
    return QStringLiteral("double ") + (d == 0 && std::signbit(d) ? QStringLiteral("-0") : QString::number(d));
  }
  if (value->IsString()) {
    QString shown;
    for (QChar c : QString::fromStdU16String(value->GetStringValue()))
      shown += c.isSurrogate() ? QStringLiteral("<%1>").arg(uint(c.unicode()), 0, 16) : QString(c);
    return QStringLiteral("string ") + shown;
  }
  if (value->IsFunction()) return QStringLiteral("function");
  return Receiver(value) + QStringLiteral(" object");
}

}  // namespace

bool ProbeExtension::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                             const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                             CefString&) {
  QStringList shown;
  for (const auto& argument : arguments) shown << Argument(argument);
  const QString call = QString::fromStdU16String(name) + u' ' + Receiver(object) + QStringLiteral(": ") +
                       shown.join(QStringLiteral(", "));
  Calls << call;
  // The recorded line is also the script's return value, so a page can check it without access to
  // Calls.
  retval = CefV8ValueCreateString(call.toStdU16String());
  return true;
}

bool CountingExtension::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                                const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString& exception) {
  // The real handler has to run before the line is built, since the outcome comes from its return
  // value and retval. A call of hello with one argument is noted as "hello native 1 not handled".
  const bool handled = TCefRTTIExtension::Execute(name, object, arguments, retval, exception);
  Calls << QStringLiteral("%1 %2 %3 %4")
               .arg(QString::fromStdU16String(name), Receiver(object))
               .arg(arguments.size())
               .arg(Outcome(handled, retval));
  return handled;
}

// The base version is not called, because it registers `app` itself, with a handler that does not
// record calls.
void CountingRenderProcessHandler::OnWebKitInitialized() {
  ++WebKitInitialized;
  // What TCustomRenderProcessHandler registers, with a handler that keeps count.
  CefRegisterExtension(u"app", TCefRTTIExtension::ExtensionSource(u"app"),
                       new CountingExtension(TTestExtension::ScriptClass()));
  CefRegisterExtension(u"probe", ProbeExtension::kSource, new ProbeExtension);
}

bool CountingRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                            CefProcessId source_process,
                                                            CefRefPtr<CefProcessMessage> message) {
  const bool handled =
      TCustomRenderProcessHandler::OnProcessMessageReceived(browser, source_process, message);
  // A null message or argument list is noted as -1, which keeps it distinct from an empty list,
  // noted as 0. A mouseover message with one argument gives "mouseover from browser 1 not
  // handled".
  CefRefPtr<CefListValue> arguments = message ? message->GetArgumentList() : nullptr;
  Messages << QStringLiteral("%1 from %2 %3 %4")
                  .arg(message ? QString::fromStdU16String(message->GetName()) : QString())
                  .arg(source_process == PID_BROWSER ? "browser" : "renderer")
                  .arg(arguments ? int(arguments->GetSize()) : -1)
                  .arg(handled ? "handled" : "not handled");
  return handled;
}
