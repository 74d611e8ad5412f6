#include "EngineScriptBridge.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "TV8Value.h"

namespace {

// Page-side runtime shared by every extension script. Captures what it needs at document
// creation, before page scripts can replace it.
const char* const kRuntime = R"JS(
var __G = globalThis, __prompt = __G.prompt, __stringify = JSON.stringify, __parse = JSON.parse;
var __apply = Reflect.apply;
var __ids = new WeakMap();
// Ids of native values this page no longer holds; the next call hands them back.
var __released = [];
var __registry = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry(function (id) { __released.push(id); }) : null;
var __register = __registry ? FinalizationRegistry.prototype.register : null;
function __hold(v, id) {
  __ids.set(v, id);
  if (__registry) __apply(__register, __registry, [v, id]);
}
function __ser(v) {
  if (v === undefined) return {t: "u"};
  if (v === null) return {t: "n"};
  switch (typeof v) {
    case "boolean": return {t: "b", v: v};
    case "number":
      return (v === (v | 0)) ? {t: "i", v: v} : {t: "d", v: isFinite(v) ? v : 0};
    case "string": return {t: "s", v: v};
    case "object": case "function":
      return __ids.has(v) ? {t: "o", id: __ids.get(v)} : {t: "o"};
    default: return {t: "u"};
  }
}
function __recv(self) {
  if (self === undefined || self === null) return {t: "u"};
  if (self === __G) return {t: "g"};
  return __ser(self);
}
function __mat(r) {
  switch (r.t) {
    case "n": return null;
    case "b": case "i": case "d": case "s": return r.v;
    case "f": {
      var f = function() { return __call({f: r.id}, this, arguments); };
      Object.defineProperty(f, "name", {value: r.name});
      __hold(f, r.id);
      return f;
    }
    case "o": {
      var o = {};
      __hold(o, r.id);
      for (var i = 0; i < r.m.length; i++) o[r.m[i].k] = __mat(r.m[i].v);
      return o;
    }
    case "x": throw new Error(r.v);
    default: return undefined;
  }
}
function __call(target, self, args) {
  var list = [];
  for (var i = 0; i < args.length; i++) list.push(__ser(args[i]));
  target.recv = __recv(self);
  target.args = list;
  if (__released.length) {
    target.rel = __released;
    __released = [];
  }
  // Not __prompt.call: a page may have replaced Function.prototype.call and would see the marker.
  var answer = __apply(__prompt, __G, [__MARK, __stringify(target)]);
  if (answer === null || answer === undefined) return undefined;
  return __mat(__parse(answer));
}
)JS";

QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

}  // namespace

EngineScriptBridge& EngineScriptBridge::Instance() {
  static EngineScriptBridge bridge;
  return bridge;
}

EngineScriptBridge::EngineScriptBridge()
    : FMarker(QStringLiteral("\x01quessel-native:") +
              QUuid::createUuid().toString(QUuid::WithoutBraces)),
      FCallName(QStringLiteral("__quessel_") + QUuid::createUuid().toString(QUuid::Id128)) {}

bool EngineScriptBridge::RegisterExtension(const CefString& name, const CefString& code,
                                           CefRefPtr<CefV8Handler> handler) {
  if (name.empty() || !handler) return false;
  FExtensions.push_back({name, code, handler});
  Install(static_cast<int>(FExtensions.size()) - 1);
  return true;
}

void EngineScriptBridge::Attach(QWebEngineProfile* profile) {
  if (!profile) return;
  FProfiles.emplace_back(profile);
  for (int i = 0; i < static_cast<int>(FExtensions.size()); ++i) Install(i);
}

void EngineScriptBridge::AttachToPage(QWebEnginePage* page) {
  if (!page) return;
  std::erase_if(FPages, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
  if (std::find(FPages.begin(), FPages.end(), page) != FPages.end()) return;
  FPages.emplace_back(page);
  for (int i = 0; i < static_cast<int>(FExtensions.size()); ++i) Replace(page->scripts(), Script(i));
}

void EngineScriptBridge::Reset() {
  FProfiles.clear();
  FPages.clear();
  FValues.clear();
}

QWebEngineScript EngineScriptBridge::Script(int extensionIndex) const {
  QWebEngineScript script;
  script.setName(QStringLiteral("quessel-extension-%1").arg(extensionIndex));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(PageScript(extensionIndex));
  return script;
}

void EngineScriptBridge::Replace(QWebEngineScriptCollection& scripts,
                                 const QWebEngineScript& script) {
  for (const QWebEngineScript& old : scripts.find(script.name())) scripts.remove(old);
  scripts.insert(script);
}

void EngineScriptBridge::Install(int extensionIndex) {
  const QWebEngineScript script = Script(extensionIndex);
  for (const QPointer<QWebEngineProfile>& profile : FProfiles)
    if (profile) Replace(*profile->scripts(), script);
  for (const QPointer<QWebEnginePage>& page : FPages)
    if (page) Replace(page->scripts(), script);
}

QString EngineScriptBridge::PageScript(int extensionIndex) const {
  const Extension& extension = FExtensions.at(extensionIndex);
  // `native function f();` declares f as a call into the extension's handler.
  static const QRegularExpression native(
      QStringLiteral(R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(\s*\)\s*;?)"));
  const QString code = QString::fromStdU16String(extension.Code);
  QString source;
  qsizetype last = 0;
  for (auto it = native.globalMatch(code); it.hasNext();) {
    const auto match = it.next();
    source += code.mid(last, match.capturedStart() - last);
    source += QStringLiteral("function %1(){return %2({x:%3,name:%4},this,arguments);}")
                  .arg(match.captured(1), FCallName)
                  .arg(extensionIndex)
                  .arg(JsString(match.captured(1)));
    last = match.capturedEnd();
  }
  source += code.mid(last);

  // The classic engine ran extension code at global scope, where an unqualified call of a global
  // object's method has the global object as receiver; `with` gives today's engines the same.
  // Names the page resolves inside `with` must not collide with the page's own globals.
  QString runtime = QString::fromLatin1(kRuntime);
  runtime.replace(QStringLiteral("__call"), FCallName);
  // A page's own copy and the profile's may both reach a document: the first one in runs, under
  // a name pages cannot guess.
  const QString once = JsString(FCallName + QStringLiteral("_x%1").arg(extensionIndex));
  return QStringLiteral(
             "(function(){\nif (Object.prototype.hasOwnProperty.call(globalThis, %4)) return;\n"
             "Object.defineProperty(globalThis, %4, {value: true});\n"
             "var __MARK = %1;\n%2\nwith (globalThis) {\n%3\n}\n})();")
      .arg(JsString(FMarker), runtime, source, once);
}

bool EngineScriptBridge::HandlePrompt(const QString& message, const QString& defaultValue,
                                      QString* result) {
  static const QString prefix = QStringLiteral("\x01quessel-native:");
  if (!message.startsWith(prefix)) return false;
  // Ours from here on: a wrong marker or a malformed request is answered "not handled".
  if (result) *result = QString();
  if (message != FMarker || defaultValue.size() > kMaxRequestLength) return true;

  QJsonParseError error;
  const QJsonDocument request = QJsonDocument::fromJson(defaultValue.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !request.isObject()) return true;
  const QJsonObject answer = Call(request.object());
  if (answer.isEmpty()) return true;
  if (result) *result = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
  return true;
}

QJsonObject EngineScriptBridge::Call(const QJsonObject& request) {
  for (const QJsonValue& id : request.value(QStringLiteral("rel")).toArray())
    FValues.erase(static_cast<qint64>(id.toDouble(-1)));

  CefRefPtr<CefV8Handler> handler;
  CefString name;
  if (request.contains(QStringLiteral("x"))) {
    const int index = request.value(QStringLiteral("x")).toInt(-1);
    if (index < 0 || index >= static_cast<int>(FExtensions.size())) return {};
    handler = FExtensions[index].Handler;
    name = request.value(QStringLiteral("name")).toString().toStdU16String();
  } else {
    auto it = FValues.find(static_cast<qint64>(request.value(QStringLiteral("f")).toDouble(-1)));
    if (it == FValues.end() || !it->second->IsFunction()) return {};
    handler = it->second->GetFunctionHandler();
    name = it->second->GetFunctionName();
  }
  if (!handler || name.empty()) return {};

  CefV8ValueList arguments;
  if (!request.value(QStringLiteral("args")).isArray()) return {};
  const QJsonArray args = request.value(QStringLiteral("args")).toArray();
  for (const QJsonValue& arg : args) {
    CefRefPtr<CefV8Value> value = FromJson(arg.toObject());
    if (!value) return {};
    arguments.push_back(value);
  }

  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (!handler->Execute(name, Receiver(request.value(QStringLiteral("recv")).toObject()),
                        arguments, retval, exception))
    return {};
  if (!exception.empty())
    return {{QStringLiteral("t"), QStringLiteral("x")},
            {QStringLiteral("v"), QString::fromStdU16String(exception)}};
  return ToJson(retval, 0);
}

CefRefPtr<CefV8Value> EngineScriptBridge::Receiver(const QJsonObject& value) {
  const QString type = value.value(QStringLiteral("t")).toString();
  if (type == QLatin1String("g")) return TV8Value::Object(nullptr);  // the global object
  if (type == QLatin1String("o")) return FromJson(value);
  return nullptr;  // no receiver
}

CefRefPtr<CefV8Value> EngineScriptBridge::FromJson(const QJsonObject& value) {
  const QString type = value.value(QStringLiteral("t")).toString();
  const QJsonValue v = value.value(QStringLiteral("v"));
  if (type == QLatin1String("u")) return TV8Value::Undefined();
  if (type == QLatin1String("n")) return TV8Value::Null();
  if (type == QLatin1String("b")) return TV8Value::Bool(v.toBool());
  if (type == QLatin1String("i")) return TV8Value::Int(v.toInt());
  if (type == QLatin1String("d")) return TV8Value::Double(v.toDouble());
  if (type == QLatin1String("s")) return TV8Value::String(v.toString().toStdU16String());
  if (type == QLatin1String("o")) {
    if (value.contains(QStringLiteral("id"))) {
      auto it = FValues.find(static_cast<qint64>(value.value(QStringLiteral("id")).toDouble(-1)));
      if (it != FValues.end()) return it->second;
    }
    return TV8Value::Object(nullptr);  // a script object without native data
  }
  return nullptr;
}

QJsonObject EngineScriptBridge::ToJson(CefRefPtr<CefV8Value> value, int depth) {
  auto* v = dynamic_cast<TV8Value*>(value.get());
  if (!v || depth > 8) return {{QStringLiteral("t"), QStringLiteral("u")}};
  switch (v->GetKind()) {
    case TV8Value::Kind::Undefined:
      return {{QStringLiteral("t"), QStringLiteral("u")}};
    case TV8Value::Kind::Null:
      return {{QStringLiteral("t"), QStringLiteral("n")}};
    case TV8Value::Kind::Bool:
      return {{QStringLiteral("t"), QStringLiteral("b")}, {QStringLiteral("v"), v->GetBoolValue()}};
    case TV8Value::Kind::Int:
      return {{QStringLiteral("t"), QStringLiteral("i")}, {QStringLiteral("v"), v->GetIntValue()}};
    case TV8Value::Kind::Double:
      return {{QStringLiteral("t"), QStringLiteral("d")},
              {QStringLiteral("v"), v->GetDoubleValue()}};
    case TV8Value::Kind::String:
      return {{QStringLiteral("t"), QStringLiteral("s")},
              {QStringLiteral("v"), QString::fromStdU16String(v->GetStringValue())}};
    case TV8Value::Kind::Function:
      return {{QStringLiteral("t"), QStringLiteral("f")},
              {QStringLiteral("id"), static_cast<double>(Keep(value))},
              {QStringLiteral("name"), QString::fromStdU16String(v->GetFunctionName())}};
    case TV8Value::Kind::Object: {
      QJsonArray members;
      for (const CefString& key : v->GetKeys())
        members.append(QJsonObject{{QStringLiteral("k"), QString::fromStdU16String(key)},
                                   {QStringLiteral("v"), ToJson(v->GetValue(key), depth + 1)}});
      return {{QStringLiteral("t"), QStringLiteral("o")},
              {QStringLiteral("id"), static_cast<double>(Keep(value))},
              {QStringLiteral("m"), members}};
    }
  }
  return {{QStringLiteral("t"), QStringLiteral("u")}};
}

qint64 EngineScriptBridge::Keep(CefRefPtr<CefV8Value> value) {
  // Pages hand back what they no longer hold, but a page may also hold objects without end (or
  // be gone before it could hand them back): beyond the limit the oldest are forgotten, and
  // calls on them go unhandled. Ids grow, so the oldest comes first.
  while (FValues.size() >= kMaxLiveValues) FValues.erase(FValues.begin());
  const qint64 id = FNextId++;
  FValues.emplace(id, value);
  return id;
}
