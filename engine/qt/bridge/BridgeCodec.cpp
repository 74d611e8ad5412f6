#include "BridgeCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <QJsonDocument>

#include "BridgeProtocol.h"
#include "EngineString.h"
#include "TV8Value.h"

namespace Key = BridgeProtocol::Key;
namespace Tag = BridgeProtocol::Tag;
namespace Number = BridgeProtocol::Number;

namespace {

constexpr double kMaxId = 9007199254740992.0;  // 2^53: every id below is exact in a double

bool OnlyKeys(const QJsonObject& object, std::initializer_list<QLatin1String> allowed) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) return false;
  return true;
}

std::optional<qint64> Id(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double id = value.toDouble();
  if (!(id >= 1 && id <= kMaxId) || std::trunc(id) != id) return std::nullopt;
  return static_cast<qint64>(id);
}

std::optional<int> Int(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double v = value.toDouble();
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) ||
      std::trunc(v) != v)
    return std::nullopt;
  return static_cast<int>(v);
}

std::optional<double> Double(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  const QString text = value.toString();
  if (!value.isString()) return std::nullopt;
  if (text == Number::NaN) return std::numeric_limits<double>::quiet_NaN();
  if (text == Number::Infinity) return std::numeric_limits<double>::infinity();
  if (text == Number::NegativeInfinity) return -std::numeric_limits<double>::infinity();
  if (text == Number::NegativeZero) return -0.0;
  return std::nullopt;
}

QJsonValue DoubleJson(double v) {
  if (std::isnan(v)) return QString(Number::NaN);
  if (std::isinf(v)) return QString(v > 0 ? Number::Infinity : Number::NegativeInfinity);
  if (v == 0 && std::signbit(v)) return QString(Number::NegativeZero);
  return v;
}

QJsonObject Tagged(QLatin1String tag) { return {{Key::Tag, tag}}; }

QJsonObject Tagged(QLatin1String tag, const QJsonValue& value) {
  return {{Key::Tag, tag}, {Key::Value, value}};
}

// One answer being built: the objects already in it (for cycles and sharing) and the ids it
// took from the table, handed back when the answer cannot be given.
class Encoder {
 public:
  explicit Encoder(BridgeValueTable& table) : FTable(table) {}
  ~Encoder() {
    if (!FDone)
      for (qint64 id : FKept) FTable.Release(id);
  }

  std::optional<QJsonObject> Encode(CefRefPtr<CefV8Value> value, int depth) {
    auto* v = dynamic_cast<TV8Value*>(value.get());
    if (!v) return Tagged(Tag::Undefined);
    switch (v->GetKind()) {
      case TV8Value::Kind::Undefined: return Tagged(Tag::Undefined);
      case TV8Value::Kind::Null: return Tagged(Tag::Null);
      case TV8Value::Kind::Bool: return Tagged(Tag::Bool, v->GetBoolValue());
      case TV8Value::Kind::Int: return Tagged(Tag::Int, v->GetIntValue());
      case TV8Value::Kind::Double: return Tagged(Tag::Double, DoubleJson(v->GetDoubleValue()));
      case TV8Value::Kind::String:
        return Tagged(Tag::String, toQt(v->GetStringValue()));
      case TV8Value::Kind::Function:
      case TV8Value::Kind::Object: break;
    }
    if (const auto seen = FSeen.find(v); seen != FSeen.end())
      return QJsonObject{{Key::Tag, Tag::Reference}, {Key::Id, double(seen->second)}};
    if (depth > BridgeCodec::kMaxDepth) return Fail(QStringLiteral("native value nested too deep"));
    const std::optional<qint64> id = FTable.Keep(value);
    if (!id) return Fail(QStringLiteral("too many native values held by this document"));
    FKept.push_back(*id);
    FSeen.emplace(v, *id);
    if (v->GetKind() == TV8Value::Kind::Function)
      return QJsonObject{{Key::Tag, Tag::Function},
                         {Key::Id, double(*id)},
                         {Key::Name, toQt(v->GetFunctionName())}};
    QJsonArray members;
    for (const CefString& key : v->GetKeys()) {
      const std::optional<QJsonObject> member = Encode(v->GetValue(key), depth + 1);
      if (!member) return std::nullopt;
      members.append(QJsonObject{{Key::MemberKey, toQt(key)}, {Key::Value, *member}});
    }
    return QJsonObject{{Key::Tag, Tag::Object}, {Key::Id, double(*id)}, {Key::Members, members}};
  }

  QJsonObject Answer(CefRefPtr<CefV8Value> value) {
    const std::optional<QJsonObject> answer = Encode(value, 0);
    if (!answer) return BridgeCodec::EncodeException(FError);
    FDone = true;
    return *answer;
  }

 private:
  std::nullopt_t Fail(const QString& error) {
    FError = error;
    return std::nullopt;
  }

  BridgeValueTable& FTable;
  std::map<const TV8Value*, qint64> FSeen;
  std::vector<qint64> FKept;
  QString FError;
  bool FDone = false;
};

// A well-formed value of a request; the receiver may also be the global object.
bool IsValue(const QJsonValue& json, bool receiver) {
  if (!json.isObject()) return false;
  const QJsonObject value = json.toObject();
  const QJsonValue tagValue = value.value(Key::Tag);
  if (!tagValue.isString()) return false;
  const QString tag = tagValue.toString();
  const QJsonValue v = value.value(Key::Value);
  if (tag == Tag::Undefined || (receiver && tag == Tag::Global))
    return OnlyKeys(value, {Key::Tag});
  if (tag == Tag::Object)
    return OnlyKeys(value, {Key::Tag, Key::Id}) && (!value.contains(Key::Id) || Id(value.value(Key::Id)));
  if (receiver) return false;
  if (!OnlyKeys(value, {Key::Tag, Key::Value})) return false;
  if (tag == Tag::Null) return !value.contains(Key::Value);
  if (tag == Tag::Bool) return v.isBool();
  if (tag == Tag::Int) return Int(v).has_value();
  if (tag == Tag::Double) return Double(v).has_value();
  if (tag == Tag::String) return v.isString();
  return false;
}

CefRefPtr<CefV8Value> Decode(const QJsonValue& json, const BridgeValueTable* table, bool receiver) {
  if (!IsValue(json, receiver)) return nullptr;
  const QJsonObject value = json.toObject();
  const QString tag = value.value(Key::Tag).toString();
  const QJsonValue v = value.value(Key::Value);
  if (tag == Tag::Undefined) return receiver ? nullptr : TV8Value::Undefined();
  if (tag == Tag::Global) return TV8Value::Object(nullptr);
  if (tag == Tag::Null) return TV8Value::Null();
  if (tag == Tag::Bool) return TV8Value::Bool(v.toBool());
  if (tag == Tag::Int) return TV8Value::Int(*Int(v));
  if (tag == Tag::Double) return TV8Value::Double(*Double(v));
  if (tag == Tag::String) return TV8Value::String(toCef(v.toString()));
  // An object: the native value of that id in this document, or a page's own object.
  if (const auto id = Id(value.value(Key::Id)); id && table)
    if (CefRefPtr<CefV8Value> known = table->Find(*id)) return known;
  return TV8Value::Object(nullptr);
}

}  // namespace

std::optional<BridgeRequest> BridgeCodec::DecodeRequest(const QByteArray& json) {
  if (json.size() > kMaxRequestBytes) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject r = document.object();

  BridgeRequest request;
  if (r.contains(Key::Open)) {
    if (!OnlyKeys(r, {Key::Open, Key::Top}) || r.value(Key::Open) != QJsonValue(true) ||
        !r.value(Key::Top).isBool())
      return std::nullopt;
    request.Type = BridgeRequest::Kind::Open;
    request.Top = r.value(Key::Top).toBool();
    return request;
  }

  if (!OnlyKeys(r, {Key::Document, Key::Extension, Key::Name, Key::Function, Key::Receiver,
                    Key::Arguments, Key::Released}))
    return std::nullopt;
  const QJsonValue token = r.value(Key::Document);
  if (!token.isString() || token.toString().isEmpty()) return std::nullopt;
  request.Document = token.toString();

  if (r.contains(Key::Extension)) {
    const std::optional<int> index = Int(r.value(Key::Extension));
    const QJsonValue name = r.value(Key::Name);
    if (r.contains(Key::Function) || !index || *index < 0 || !name.isString() ||
        name.toString().isEmpty())
      return std::nullopt;
    request.Type = BridgeRequest::Kind::Extension;
    request.Extension = *index;
    request.Name = name.toString();
  } else {
    const std::optional<qint64> id = Id(r.value(Key::Function));
    if (!id || r.contains(Key::Name)) return std::nullopt;
    request.Type = BridgeRequest::Kind::Function;
    request.Function = *id;
  }

  if (r.contains(Key::Receiver)) {
    if (!IsValue(r.value(Key::Receiver), true)) return std::nullopt;
    request.Receiver = r.value(Key::Receiver).toObject();
  }
  if (!r.value(Key::Arguments).isArray()) return std::nullopt;
  request.Arguments = r.value(Key::Arguments).toArray();
  for (const QJsonValue& argument : request.Arguments)
    if (!IsValue(argument, false)) return std::nullopt;
  if (r.contains(Key::Released)) {
    if (!r.value(Key::Released).isArray()) return std::nullopt;
    for (const QJsonValue& released : r.value(Key::Released).toArray()) {
      const std::optional<qint64> id = Id(released);
      if (!id) return std::nullopt;
      request.Released.push_back(*id);
    }
  }
  return request;
}

CefRefPtr<CefV8Value> BridgeCodec::DecodeValue(const QJsonValue& value,
                                               const BridgeValueTable* table) {
  return Decode(value, table, false);
}

CefRefPtr<CefV8Value> BridgeCodec::DecodeReceiver(const QJsonValue& value,
                                                  const BridgeValueTable* table) {
  return Decode(value, table, true);
}

QJsonObject BridgeCodec::EncodeValue(CefRefPtr<CefV8Value> value, BridgeValueTable& table) {
  return Encoder(table).Answer(value);
}

QJsonObject BridgeCodec::EncodeException(const QString& message) {
  return Tagged(Tag::Exception, message);
}

QJsonObject BridgeCodec::EncodeUnknownDocument() { return Tagged(Tag::UnknownDocument); }

QByteArray BridgeCodec::ToText(const QJsonObject& answer) {
  return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QJsonObject BridgeCodec::RuntimeConfig(const QString& marker) {
  const auto names = [](const auto& table) {
    QJsonObject object;
    for (const BridgeProtocol::Name& name : table)
      object.insert(QLatin1String(name.Role), QString(name.Wire));
    return object;
  };
  return {{QStringLiteral("mark"), marker},
          {QStringLiteral("key"), names(BridgeProtocol::kKeys)},
          {QStringLiteral("tag"), names(BridgeProtocol::kTags)},
          {QStringLiteral("number"), names(BridgeProtocol::kNumbers)}};
}
