// The native-call protocol without a browser: which requests pass the codec's checks, values
// of every kind both ways, answers with shared and cyclic objects and their limits, the value
// tables' scoping to one document of one page, and the page runtime's use of the protocol's
// names.
#include <cmath>
#include <functional>
#include <set>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include "BridgeCodec.h"
#include "BridgeDocuments.h"
#include "BridgeProtocol.h"
#include "TV8Value.h"

namespace {

using Scenario = std::function<QString()>;
using Build = std::function<CefRefPtr<CefV8Value>()>;

// What a request decodes to, in one line; "refused" when it does not.
QString Summary(const std::optional<BridgeRequest>& r) {
  if (!r) return QStringLiteral("refused");
  QStringList parts;
  switch (r->Type) {
    case BridgeRequest::Kind::Open:
      return QStringLiteral("open") + (r->Top ? QStringLiteral(" top") : QString());
    case BridgeRequest::Kind::Extension:
      parts << QStringLiteral("x%1 %2").arg(r->Extension).arg(r->Name);
      break;
    case BridgeRequest::Kind::Function:
      parts << QStringLiteral("f%1").arg(r->Function);
      break;
  }
  parts << QStringLiteral("doc=") + r->Document;
  parts << QStringLiteral("recv=") + (r->Receiver.isEmpty() ? QStringLiteral("-") : r->Receiver.value(u"t").toString());
  parts << QStringLiteral("args=%1").arg(r->Arguments.size());
  for (qint64 id : r->Released) parts << QStringLiteral("rel=%1").arg(id);
  return parts.join(u' ');
}

QString Describe(CefRefPtr<CefV8Value> value) {
  auto* v = dynamic_cast<TV8Value*>(value.get());
  if (!v) return QStringLiteral("none");
  switch (v->GetKind()) {
    case TV8Value::Kind::Undefined: return QStringLiteral("undefined");
    case TV8Value::Kind::Null: return QStringLiteral("null");
    case TV8Value::Kind::Bool: return v->GetBoolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case TV8Value::Kind::Int: return QStringLiteral("int %1").arg(v->GetIntValue());
    case TV8Value::Kind::Double: {
      const double d = v->GetDoubleValue();
      if (d == 0 && std::signbit(d)) return QStringLiteral("double -0");
      return QStringLiteral("double %1").arg(d);
    }
    case TV8Value::Kind::String: {
      const QString s = QString::fromStdU16String(v->GetStringValue());
      if (s.size() > 40) return QStringLiteral("string of %1").arg(s.size());
      QString shown;
      for (QChar c : s) shown += c.isSurrogate() ? QStringLiteral("<%1>").arg(uint(c.unicode()), 0, 16) : QString(c);
      return QStringLiteral("string ") + shown;
    }
    case TV8Value::Kind::Object: return v->GetUserData() ? QStringLiteral("native object") : QStringLiteral("plain object");
    case TV8Value::Kind::Function: return QStringLiteral("function ") + QString::fromStdU16String(v->GetFunctionName());
  }
  return {};
}

// The answer's text with its (random) ids numbered in order of appearance.
QString Text(const QJsonObject& answer) {
  QString text = QString::fromUtf8(BridgeCodec::ToText(answer)), numbered;
  QStringList ids;
  static const QRegularExpression id(QStringLiteral("\"id\":(\\d+)"));
  qsizetype last = 0;
  for (auto it = id.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    if (!ids.contains(match.captured(1))) ids << match.captured(1);
    numbered += text.mid(last, match.capturedStart(1) - last) + QString::number(ids.indexOf(match.captured(1)) + 1);
    last = match.capturedEnd(1);
  }
  return numbered + text.mid(last);
}

QJsonValue Json(const char* text) {
  return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

QByteArray Nested(int depth, const QByteArray& inner) {
  return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

CefRefPtr<TV8Value> Object(std::initializer_list<std::pair<const char16_t*, CefRefPtr<CefV8Value>>> members) {
  CefRefPtr<TV8Value> object = TV8Value::Object(new CefBaseRefCounted);
  for (const auto& [key, value] : members) object->SetValue(key, value);
  return object;
}

std::set<QString> Roles(const BridgeProtocol::Name* begin, const BridgeProtocol::Name* end) {
  std::set<QString> roles;
  for (auto it = begin; it != end; ++it) roles.insert(QLatin1String(it->Role));
  return roles;
}

const char16_t kLoneHigh[] = {u'a', 0xD800, u'b', 0};

}  // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(CefRefPtr<CefV8Value>)

class TestBridgeCodec : public QObject {
  Q_OBJECT

 private slots:
  void requests_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("decoded");
    const QByteArray call = "\"doc\":\"D\",\"x\":0,\"name\":\"hello\"";
    const auto row = [](const char* name, const QByteArray& json, const char* decoded) {
      QTest::newRow(name) << json << QString::fromUtf8(decoded);
    };
    row("open", R"({"open":true,"top":false})", "open");
    row("open, main frame", R"({"open":true,"top":true})", "open top");
    row("open: false", R"({"open":false,"top":true})", "refused");
    row("open: top missing", R"({"open":true})", "refused");
    row("open: top as text", R"({"open":true,"top":"true"})", "refused");
    row("open and a call", R"({"open":true,"top":true,"doc":"D"})", "refused");
    row("extension call", "{" + call + R"(,"recv":{"t":"g"},"args":[]})", "x0 hello doc=D recv=g args=0");
    row("function call with releases", R"({"doc":"D","f":7,"recv":{"t":"o","id":3},"args":[{"t":"u"}],"rel":[1,2]})",
        "f7 doc=D recv=o args=1 rel=1 rel=2");
    row("receiver missing", "{" + call + R"(,"args":[]})", "x0 hello doc=D recv=- args=0");
    row("receiver: page object", "{" + call + R"(,"recv":{"t":"o"},"args":[]})", "x0 hello doc=D recv=o args=0");
    row("receiver: unknown tag", "{" + call + R"(,"recv":{"t":"q"},"args":[]})", "refused");
    row("receiver: a number", "{" + call + R"(,"recv":{"t":"i","v":1},"args":[]})", "refused");
    row("receiver: not an object", "{" + call + R"(,"recv":"g","args":[]})", "refused");
    row("document missing", R"({"x":0,"name":"hello","args":[]})", "refused");
    row("document empty", R"({"doc":"","x":0,"name":"hello","args":[]})", "refused");
    row("document a number", R"({"doc":1,"x":0,"name":"hello","args":[]})", "refused");
    row("extension as text", R"({"doc":"D","x":"0","name":"hello","args":[]})", "refused");
    row("extension negative", R"({"doc":"D","x":-1,"name":"hello","args":[]})", "refused");
    row("extension fractional", R"({"doc":"D","x":0.5,"name":"hello","args":[]})", "refused");
    row("extension beyond int", R"({"doc":"D","x":4294967296,"name":"hello","args":[]})", "refused");
    row("name missing", R"({"doc":"D","x":0,"args":[]})", "refused");
    row("name empty", R"({"doc":"D","x":0,"name":"","args":[]})", "refused");
    row("name a number", R"({"doc":"D","x":0,"name":5,"args":[]})", "refused");
    row("extension and function", R"({"doc":"D","x":0,"name":"hello","f":1,"args":[]})", "refused");
    row("neither extension nor function", R"({"doc":"D","args":[]})", "refused");
    row("function with a name", R"({"doc":"D","f":1,"name":"hello","args":[]})", "refused");
    row("function id zero", R"({"doc":"D","f":0,"args":[]})", "refused");
    row("function id fractional", R"({"doc":"D","f":1.5,"args":[]})", "refused");
    row("function id beyond 2^53", R"({"doc":"D","f":18014398509481984,"args":[]})", "refused");
    row("function id as text", R"({"doc":"D","f":"1","args":[]})", "refused");
    row("arguments missing", "{" + call + "}", "refused");
    row("arguments not a list", "{" + call + R"(,"args":"none"})", "refused");
    row("argument not an object", "{" + call + R"(,"args":[1]})", "refused");
    row("argument of unknown tag", "{" + call + R"(,"args":[{"t":"zz"}]})", "refused");
    row("argument without tag", "{" + call + R"(,"args":[{"v":1}]})", "refused");
    row("argument: global object", "{" + call + R"(,"args":[{"t":"g"}]})", "refused");
    row("argument: bool as text", "{" + call + R"(,"args":[{"t":"b","v":"true"}]})", "refused");
    row("argument: int fractional", "{" + call + R"(,"args":[{"t":"i","v":1.5}]})", "refused");
    row("argument: int beyond int", "{" + call + R"(,"args":[{"t":"i","v":2147483648}]})", "refused");
    row("argument: double as other text", "{" + call + R"(,"args":[{"t":"d","v":"nan"}]})", "refused");
    row("argument: string a number", "{" + call + R"(,"args":[{"t":"s","v":5}]})", "refused");
    row("argument: null with a value", "{" + call + R"(,"args":[{"t":"n","v":0}]})", "refused");
    row("argument: value missing", "{" + call + R"(,"args":[{"t":"s"}]})", "refused");
    row("argument: object id as text", "{" + call + R"(,"args":[{"t":"o","id":"1"}]})", "refused");
    row("argument: object with members", "{" + call + R"(,"args":[{"t":"o","m":[]}]})", "refused");
    row("argument: extra key", "{" + call + R"(,"args":[{"t":"u","pad":1}]})", "refused");
    row("releases not a list", "{" + call + R"(,"args":[],"rel":3})", "refused");
    row("release not an id", "{" + call + R"(,"args":[],"rel":["1"]})", "refused");
    row("unknown key", "{" + call + R"(,"args":[],"pad":1})", "refused");
    // As JSON.parse in the page would read it: the last one counts.
    row("duplicate key, last valid", R"({"doc":"D","x":"0","x":0,"name":"hello","args":[]})", "x0 hello doc=D recv=- args=0");
    row("duplicate key, last invalid", R"({"doc":"D","x":0,"x":"0","name":"hello","args":[]})", "refused");
    row("malformed JSON", "{\"doc\":\"D\",\"x\":0,", "refused");
    row("number out of range", R"({"doc":"D","x":1e400,"name":"hello","args":[]})", "refused");
    row("not an object", "[\"D\",0,\"hello\"]", "refused");
    row("empty", "", "refused");
    row("nested 10,000 deep", "{" + call + R"(,"args":)" + Nested(10000, "") + "}", "refused");
    row("nested 10,000 deep in a key nobody reads", "{" + call + R"(,"args":[],"pad":)" + Nested(10000, "") + "}",
        "refused");
    row("1 MiB string", "{" + call + ",\"args\":[{\"t\":\"s\",\"v\":\"" + QByteArray(1 << 20, 'a') + "\"}]}",
        "x0 hello doc=D recv=- args=1");
    row("larger than a request may be", "{" + call + ",\"args\":[{\"t\":\"s\",\"v\":\"" +
                                              QByteArray(BridgeCodec::kMaxRequestBytes, 'a') + "\"}]}",
        "refused");
  }
  void requests() {
    QFETCH(QByteArray, json);
    QFETCH(QString, decoded);
    QCOMPARE(Summary(BridgeCodec::DecodeRequest(json)), decoded);
  }

  // A request's values as the handler gets them; objects named by an id of this document are
  // its native values.
  void values_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("receiver");
    QTest::addColumn<QString>("decoded");
    const auto row = [](const char* name, const char* json, bool receiver, const QString& decoded) {
      QTest::newRow(name) << QByteArray(json) << receiver << decoded;
    };
    row("undefined", R"({"t":"u"})", false, "undefined");
    row("null", R"({"t":"n"})", false, "null");
    row("bool", R"({"t":"b","v":true})", false, "true");
    row("int", R"({"t":"i","v":-2147483648})", false, "int -2147483648");
    row("double", R"({"t":"d","v":1.5})", false, "double 1.5");
    row("NaN", R"({"t":"d","v":"NaN"})", false, "double nan");
    row("Infinity", R"({"t":"d","v":"Infinity"})", false, "double inf");
    row("-Infinity", R"({"t":"d","v":"-Infinity"})", false, "double -inf");
    row("-0", R"({"t":"d","v":"-0"})", false, "double -0");
    row("string", R"({"t":"s","v":"h\u00e9"})", false, QStringLiteral("string h\u00e9"));
    row("lone surrogate", R"({"t":"s","v":"a\ud800b"})", false, "string a<d800>b");
    row("page object", R"({"t":"o"})", false, "plain object");
    row("native object of this document", R"({"t":"o","id":OBJECT})", false, "native object");
    row("native function of this document", R"({"t":"o","id":FUNCTION})", false, "function hello");
    row("id this document does not hold", R"({"t":"o","id":3})", false, "plain object");
    row("global object as argument", R"({"t":"g"})", false, "none");
    row("receiver: global object", R"({"t":"g"})", true, "plain object");
    row("receiver: native object", R"({"t":"o","id":OBJECT})", true, "native object");
    row("receiver: none", R"({"t":"u"})", true, "none");
    row("receiver: a string", R"({"t":"s","v":"x"})", true, "none");
  }
  void values() {
    QFETCH(QByteArray, json);
    QFETCH(bool, receiver);
    QFETCH(QString, decoded);
    BridgeValueTable table;
    json.replace("OBJECT", QByteArray::number(*table.Keep(TV8Value::Object(new CefBaseRefCounted))));
    json.replace("FUNCTION", QByteArray::number(*table.Keep(TV8Value::Function(u"hello", nullptr))));
    const QJsonValue value = Json(json.constData());
    QCOMPARE(Describe(receiver ? BridgeCodec::DecodeReceiver(value, &table) : BridgeCodec::DecodeValue(value, &table)),
             decoded);
  }

  // Each kind of value a handler returns, as the page gets it and as the page hands it back:
  // scalars come back equal, objects and functions as the same native value.
  void roundTrip_data() {
    QTest::addColumn<CefRefPtr<CefV8Value>>("value");
    QTest::addColumn<QString>("answer");
    const auto row = [](const char* name, CefRefPtr<CefV8Value> value, const char* answer) {
      QTest::newRow(name) << value << QString::fromUtf8(answer);
    };
    row("undefined", TV8Value::Undefined(), R"({"t":"u"})");
    row("nothing", nullptr, R"({"t":"u"})");
    row("null", TV8Value::Null(), R"({"t":"n"})");
    row("bool", TV8Value::Bool(false), R"({"t":"b","v":false})");
    row("int", TV8Value::Int(2147483647), R"({"t":"i","v":2147483647})");
    row("double", TV8Value::Double(0.1), R"({"t":"d","v":0.1})");
    row("NaN", TV8Value::Double(NAN), R"({"t":"d","v":"NaN"})");
    row("Infinity", TV8Value::Double(INFINITY), R"({"t":"d","v":"Infinity"})");
    row("-Infinity", TV8Value::Double(-INFINITY), R"({"t":"d","v":"-Infinity"})");
    row("-0", TV8Value::Double(-0.0), R"({"t":"d","v":"-0"})");
    row("string with a lone surrogate", TV8Value::String(kLoneHigh), R"({"t":"s","v":"a\ud800b"})");
    row("1 MiB string", TV8Value::String(std::u16string(1 << 20, u'\xdc00')), nullptr);
    row("function", TV8Value::Function(u"hello", nullptr), R"({"id":1,"name":"hello","t":"f"})");
    row("object", Object({{u"a", TV8Value::Int(1)}}),
        R"({"id":1,"m":[{"k":"a","v":{"t":"i","v":1}}],"t":"o"})");
  }
  void roundTrip() {
    QFETCH(CefRefPtr<CefV8Value>, value);
    QFETCH(QString, answer);
    BridgeValueTable table;
    const QJsonObject encoded = BridgeCodec::EncodeValue(value, table);
    if (!answer.isNull()) QCOMPARE(Text(encoded), answer);
    // Back from the page, through the answer's text.
    QJsonObject back = QJsonDocument::fromJson(BridgeCodec::ToText(encoded)).object();
    if (back.contains(u"id")) back = {{"t", "o"}, {"id", back.value(u"id")}};
    const CefRefPtr<CefV8Value> decoded = BridgeCodec::DecodeValue(back, &table);
    if (back.contains(u"id"))
      QCOMPARE(decoded.get(), value.get());
    else
      QCOMPARE(Describe(decoded), Describe(value ? value : CefRefPtr<CefV8Value>(TV8Value::Undefined())));
    if (value && value->IsString()) QVERIFY(decoded->GetStringValue() == value->GetStringValue());
  }

  // Answers with objects in them: each object once, again by reference; too deep or too many
  // for the document's table: an exception, and the table as it was.
  void answers_data() {
    QTest::addColumn<Build>("scenario");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("capacity");
    QTest::newRow("nested") << Build([]() -> CefRefPtr<CefV8Value> {
      return Object({{u"inner", Object({{u"f", TV8Value::Function(u"g", nullptr)}})}});
    }) << R"({"id":1,"m":[{"k":"inner","v":{"id":2,"m":[{"k":"f","v":{"id":3,"name":"g","t":"f"}}],"t":"o"}}],"t":"o"})"
       << 3 << 100;
    QTest::newRow("cycle") << Build([]() -> CefRefPtr<CefV8Value> {
      CefRefPtr<TV8Value> a = Object({});
      a->SetValue(u"self", a);
      return a;
    }) << R"({"id":1,"m":[{"k":"self","v":{"id":1,"t":"r"}}],"t":"o"})" << 1 << 100;
    QTest::newRow("shared, 2^30 paths") << Build([]() -> CefRefPtr<CefV8Value> {
      CefRefPtr<TV8Value> level = Object({{u"f", TV8Value::Function(u"g", nullptr)}});
      for (int i = 0; i < 30; ++i) level = Object({{u"a", level}, {u"b", level}});
      return level;
    }) << QString() << 32 << 100;
    QTest::newRow("10,000 deep") << Build([]() -> CefRefPtr<CefV8Value> {
      CefRefPtr<TV8Value> level = Object({});
      for (int i = 0; i < 10000; ++i) level = Object({{u"a", level}});
      return level;
    }) << R"({"t":"x","v":"native value nested too deep"})" << 0 << 100;
    QTest::newRow("more than the table takes") << Build([]() -> CefRefPtr<CefV8Value> {
      CefRefPtr<TV8Value> object = Object({});
      for (int i = 0; i < 10; ++i)
        object->SetValue(QString::number(i).toStdU16String(), TV8Value::Function(u"g", nullptr));
      return object;
    }) << R"({"t":"x","v":"too many native values held by this document"})" << 0 << 8;
  }
  void answers() {
    QFETCH(Build, scenario);
    QFETCH(QString, answer);
    QFETCH(int, kept);
    QFETCH(int, capacity);
    BridgeValueTable table(capacity);
    const CefRefPtr<CefV8Value> value = scenario();
    const QJsonObject encoded = BridgeCodec::EncodeValue(value, table);
    // A cycle holds itself: cut it, or its values are never freed.
    if (value->HasValue(u"self")) value->SetValue(u"self", TV8Value::Undefined());
    if (!answer.isEmpty()) QCOMPARE(Text(encoded), answer);
    QCOMPARE(int(table.Size()), kept);
  }

  // Scoping of values: what one document's runtime may name, across documents and pages, and
  // when tables go.
  void scoping_data() {
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("outcome");
    static int pageA, pageB;
    static const QString O = QStringLiteral("http://portal");
    const auto row = [](const char* name, Scenario scenario, const char* outcome) {
      QTest::newRow(name) << scenario << QString::fromUtf8(outcome);
    };
    row("own token", [] {
      BridgeDocuments d;
      return QString::number(d.Find(&pageA, O, d.Open(&pageA, O, true)) != nullptr);
    }, "1");
    row("token of another page", [] {
      BridgeDocuments d;
      return QString::number(d.Find(&pageB, O, d.Open(&pageA, O, true)) != nullptr);
    }, "0");
    row("id of another frame's document", [] {
      BridgeDocuments d;
      BridgeValueTable* main = d.Find(&pageA, O, d.Open(&pageA, O, true));
      BridgeValueTable* frame = d.Find(&pageA, O, d.Open(&pageA, O, false));
      const qint64 id = *main->Keep(TV8Value::Object(new CefBaseRefCounted));
      return Describe(BridgeCodec::DecodeValue(QJsonObject{{"t", "o"}, {"id", double(id)}}, frame));
    }, "plain object");
    row("token of a frame of another origin", [] {
      BridgeDocuments d;
      return QString::number(d.Find(&pageA, QStringLiteral("http://other"), d.Open(&pageA, O, false)) != nullptr);
    }, "0");
    row("tokens are 128 random bits", [] {
      BridgeDocuments d;
      const QString a = d.Open(&pageA, O, false), b = d.Open(&pageA, O, false);
      return QString::number(a != b && QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
    }, "1");
    row("a main frame's new document drops the page's others", [] {
      BridgeDocuments d;
      const QString old = d.Open(&pageA, O, true), frame = d.Open(&pageA, O, false), other = d.Open(&pageB, O, true);
      d.Open(&pageA, O, true);
      return QStringLiteral("%1 %2 %3").arg(!!d.Find(&pageA, O, old)).arg(!!d.Find(&pageA, O, frame)).arg(!!d.Find(&pageB, O, other));
    }, "0 0 1");
    row("a frame's new document keeps the others", [] {
      BridgeDocuments d;
      const QString main = d.Open(&pageA, O, true), frame = d.Open(&pageA, O, false);
      d.Open(&pageA, O, false);
      return QStringLiteral("%1 %2").arg(!!d.Find(&pageA, O, main)).arg(!!d.Find(&pageA, O, frame));
    }, "1 1");
    row("page gone", [] {
      BridgeDocuments d;
      const QString a = d.Open(&pageA, O, true), b = d.Open(&pageB, O, true);
      d.Drop(&pageA);
      return QStringLiteral("%1 %2").arg(!!d.Find(&pageA, O, a)).arg(!!d.Find(&pageB, O, b));
    }, "0 1");
    row("held values are not evicted; a full table refuses more", [] {
      BridgeDocuments d(3);
      BridgeValueTable* t = d.Find(&pageA, O, d.Open(&pageA, O, true));
      std::vector<std::optional<qint64>> kept;
      for (int i = 0; i < 4; ++i) kept.push_back(t->Keep(TV8Value::Null()));
      t->Release(*kept[1]);
      kept.push_back(t->Keep(TV8Value::Null()));
      QString outcome;
      for (const auto& id : kept) outcome += id ? u'+' : u'-';
      return outcome + (t->Find(*kept[0]) ? QStringLiteral(" held") : QStringLiteral(" lost"));
    }, "+++-+ held");
    row("beyond the documents a page may have, its least used frame's goes", [] {
      BridgeDocuments d;
      const QString main = d.Open(&pageA, O, true), first = d.Open(&pageA, O, false), second = d.Open(&pageA, O, false);
      d.Find(&pageA, O, first);
      for (size_t i = 3; i < BridgeDocuments::kMaxDocumentsPerOwner; ++i) d.Open(&pageA, O, false);
      const QString last = d.Open(&pageA, O, false);
      return QStringLiteral("%1 %2 %3 %4")
          .arg(!!d.Find(&pageA, O, main)).arg(!!d.Find(&pageA, O, first)).arg(!!d.Find(&pageA, O, second))
          .arg(!!d.Find(&pageA, O, last));
    }, "1 1 0 1");
  }
  void scoping() {
    QFETCH(Scenario, scenario);
    QFETCH(QString, outcome);
    QCOMPARE(scenario(), outcome);
  }

  // The runtime names the protocol only by role, through its config: every role the protocol
  // defines is used, and no other.
  void runtimeNames_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("roles");
    const auto list = [](const std::set<QString>& roles) { return QStringList(roles.begin(), roles.end()); };
    using namespace BridgeProtocol;
    QTest::newRow("keys") << "K" << list(Roles(std::begin(kKeys), std::end(kKeys)));
    QTest::newRow("tags") << "T" << list(Roles(std::begin(kTags), std::end(kTags)));
    QTest::newRow("numbers") << "N" << list(Roles(std::begin(kNumbers), std::end(kNumbers)));
  }
  void runtimeNames() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, roles);
    QFile file(QStringLiteral(QUESSEL_BRIDGE_RUNTIME));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString runtime = QString::fromUtf8(file.readAll());
    QVERIFY(runtime.contains(QStringLiteral("%1 = config.").arg(prefix)));
    std::set<QString> used;
    const QRegularExpression use(QStringLiteral("\\b%1\\.(\\w+)").arg(prefix));
    for (auto it = use.globalMatch(runtime); it.hasNext();) used.insert(it.next().captured(1));
    QCOMPARE(QStringList(used.begin(), used.end()), roles);
  }
};

QTEST_GUILESS_MAIN(TestBridgeCodec)
#include "TestBridgeCodec.moc"
