#include "EngineScriptBridge.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "EngineString.h"
#include "TV8Value.h"

namespace {

// What every bridge prompt starts with; the rest of the marker is random per run.
const QString kMarkerPrefix = QStringLiteral("\x01quessel-native:");

QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

QString RandomName() { return QStringLiteral("__quessel_") + QUuid::createUuid().toString(QUuid::Id128); }

QString Runtime() {
  QFile file(QStringLiteral(":/quessel/bridge/runtime.js"));
  if (!file.open(QIODevice::ReadOnly)) qFatal("the script bridge's runtime is missing");
  return QString::fromUtf8(file.readAll());
}

}  // namespace

EngineScriptBridge::EngineScriptBridge()
    : FMarker(kMarkerPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      FCallName(RandomName()),
      FOnceName(RandomName()) {}

bool EngineScriptBridge::RegisterExtension(const CefString& name, const CefString& code,
                                           CefRefPtr<CefV8Handler> handler) {
  if (name.empty() || !handler) return false;
  FExtensions.push_back({name, code, handler});
  Install();
  return true;
}

void EngineScriptBridge::Attach(QWebEngineProfile* profile) {
  if (!profile) return;
  FProfiles.emplace_back(profile);
  if (!FExtensions.empty()) Replace(*profile->scripts(), Script());
}

void EngineScriptBridge::AttachToPage(QWebEnginePage* page) {
  if (!page) return;
  std::erase_if(FPages, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
  if (std::find(FPages.begin(), FPages.end(), page) != FPages.end()) return;
  FPages.emplace_back(page);
  if (!FExtensions.empty()) Replace(page->scripts(), Script());
}

CefRefPtr<CefBrowser> EngineScriptBridge::SetCaller(CefRefPtr<CefBrowser> browser) {
  std::swap(FCaller, browser);
  return browser;
}

void EngineScriptBridge::ForgetPage(const void* page) { FDocuments.Drop(page); }

void EngineScriptBridge::Reset() {
  FCaller = nullptr;
  FProfiles.clear();
  FPages.clear();
  FDocuments.Clear();
}

QWebEngineScript EngineScriptBridge::Script() const {
  QWebEngineScript script;
  script.setName(QStringLiteral("quessel-extensions"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(PageScript());
  return script;
}

void EngineScriptBridge::Replace(QWebEngineScriptCollection& scripts,
                                 const QWebEngineScript& script) {
  for (const QWebEngineScript& old : scripts.find(script.name())) scripts.remove(old);
  scripts.insert(script);
}

void EngineScriptBridge::Install() {
  const QWebEngineScript script = Script();
  for (const QPointer<QWebEngineProfile>& profile : FProfiles)
    if (profile) Replace(*profile->scripts(), script);
  for (const QPointer<QWebEnginePage>& page : FPages)
    if (page) Replace(page->scripts(), script);
}

QString EngineScriptBridge::PageScript() const {
  // One runtime per document serves all extensions, so a document has one token and one table.
  // A page's own copy and the profile's may both reach a document: the first one in runs.
  static const QString runtime = Runtime();
  // The guard is a global variable: no function a page may have replaced decides it.
  QString script = QStringLiteral(
                       "var %1;\n"
                       "if (!%1) (function () {\n"
                       "%1 = true;\n"
                       "var later = setTimeout;\n"
                       "var native = (%2)(%3);\n")
                       .arg(FOnceName, runtime,
                            QString::fromUtf8(QJsonDocument(BridgeCodec::RuntimeConfig(FMarker))
                                                  .toJson(QJsonDocument::Compact)));
  for (int i = 0; i < static_cast<int>(FExtensions.size()); ++i) script += ExtensionScript(i);
  return script + QStringLiteral("})();\n");
}

QString EngineScriptBridge::ExtensionScript(int extensionIndex) const {
  const Extension& extension = FExtensions.at(extensionIndex);
  // `native function f(a, b);` declares f as a call into the extension's handler.
  static const QRegularExpression native(QStringLiteral(
      R"(native\s+function\s+([A-Za-z_$][\w$]*)\s*\(\s*((?:[A-Za-z_$][\w$]*\s*(?:,\s*[A-Za-z_$][\w$]*\s*)*)?)\)\s*;?)"));
  const QString code = toQt(extension.Code);
  QString source;
  qsizetype last = 0;
  for (auto it = native.globalMatch(code); it.hasNext();) {
    const auto match = it.next();
    source += code.mid(last, match.capturedStart() - last);
    source += QStringLiteral("function %1(%2){return %3(%4,%5,this,arguments);}")
                  .arg(match.captured(1), match.captured(2).trimmed(), FCallName)
                  .arg(extensionIndex)
                  .arg(JsString(match.captured(1)));
    last = match.capturedEnd();
  }
  source += code.mid(last);

  // The classic engine ran extension code at global scope, where an unqualified call of a global
  // object's method has the global object as receiver; `with` gives today's engines the same.
  // The call function is bound inside it, where page globals cannot shadow it. An extension
  // that throws leaves the others running, and its error reaches the page as usual.
  return QStringLiteral("(function (n) { try { with (globalThis) { const %1 = n;\n%2\n} }"
                        " catch (e) { later(function () { throw e; }); } })(native);\n")
      .arg(FCallName, source);
}

bool EngineScriptBridge::HandlePrompt(const void* page, const QString& origin,
                                      const QString& message, const QString& defaultValue,
                                      QString* result) {
  if (!message.startsWith(kMarkerPrefix)) return false;
  // Ours from here on: a wrong marker or a malformed request is answered "not handled".
  if (result) *result = QString();
  // A request's UTF-8 is at least as long as its UTF-16.
  if (message != FMarker || defaultValue.size() > BridgeCodec::kMaxRequestBytes) return true;

  const std::optional<BridgeRequest> request = BridgeCodec::DecodeRequest(defaultValue.toUtf8());
  if (!request) return true;
  const QJsonObject answer = Call(page, origin, *request);
  if (!answer.isEmpty() && result) *result = QString::fromUtf8(BridgeCodec::ToText(answer));
  return true;
}

QJsonObject EngineScriptBridge::Call(const void* page, const QString& origin,
                                     const BridgeRequest& request) {
  if (request.Type == BridgeRequest::Kind::Open) {
    BridgeValueTable none(0);
    const QString token = FDocuments.Open(page, origin, request.Top);
    return BridgeCodec::EncodeValue(TV8Value::String(toCef(token)), none);
  }

  BridgeValueTable* table = FDocuments.Find(page, origin, request.Document);
  // The table went (a cap on frames' documents) or never was: the runtime opens a new one and
  // calls again, since nothing ran.
  if (!table) return BridgeCodec::EncodeUnknownDocument();
  for (qint64 id : request.Released) table->Release(id);

  CefRefPtr<CefV8Handler> handler;
  CefString name;
  if (request.Type == BridgeRequest::Kind::Extension) {
    if (request.Extension >= static_cast<int>(FExtensions.size())) return {};
    handler = FExtensions[request.Extension].Handler;
    name = toCef(request.Name);
  } else {
    CefRefPtr<CefV8Value> function = table->Find(request.Function);
    if (!function || !function->IsFunction()) return {};
    handler = function->GetFunctionHandler();
    name = function->GetFunctionName();
  }
  if (!handler || name.empty()) return {};

  CefV8ValueList arguments;
  for (const QJsonValue& argument : request.Arguments)
    arguments.push_back(BridgeCodec::DecodeValue(argument, table));
  const CefRefPtr<CefV8Value> receiver =
      request.Receiver.isEmpty() ? nullptr : BridgeCodec::DecodeReceiver(request.Receiver, table);

  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (!handler->Execute(name, receiver, arguments, retval, exception)) return {};
  if (!exception.empty()) return BridgeCodec::EncodeException(toQt(exception));
  // A handler that waits in an event loop may outlive the document's table.
  table = FDocuments.Find(page, origin, request.Document);
  if (!table) return {};
  return BridgeCodec::EncodeValue(retval, *table);
}
