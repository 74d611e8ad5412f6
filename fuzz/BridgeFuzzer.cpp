// Fuzzes the script bridge codec with request text from a page: the request decoder, and the
// values of an accepted request both ways. A decoded value encoded into an answer must decode
// to the same value (an object: to the very native object the answer's id names in the table).
// The request's released ids also wire the decoded objects into a graph (cycles and sharing
// included), whose answer must name every object once and every repeat by an id already given,
// or be an exception that leaves the table as it was.
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "BridgeCodec.h"
#include "BridgeProtocol.h"
#include "TV8Value.h"

namespace Key = BridgeProtocol::Key;
namespace Tag = BridgeProtocol::Tag;

namespace {

[[noreturn]] void Fail(const char* what, const QJsonValue& detail) {
  const QJsonDocument doc = detail.isObject() ? QJsonDocument(detail.toObject())
                                              : QJsonDocument(QJsonArray{detail});
  std::fprintf(stderr, "bridge codec invariant broken: %s\n  %s\n", what,
               doc.toJson(QJsonDocument::Compact).constData());
  std::abort();
}

#define CHECK(cond, detail) \
  do {                      \
    if (!(cond)) Fail(#cond, detail); \
  } while (0)

TV8Value* AsValue(const CefRefPtr<CefV8Value>& v) { return dynamic_cast<TV8Value*>(v.get()); }

bool SameValue(TV8Value* a, TV8Value* b) {
  if (!a || !b || a->GetKind() != b->GetKind()) return false;
  switch (a->GetKind()) {
    case TV8Value::Kind::Bool: return a->GetBoolValue() == b->GetBoolValue();
    case TV8Value::Kind::Int: return a->GetIntValue() == b->GetIntValue();
    case TV8Value::Kind::Double: {
      const double x = a->GetDoubleValue(), y = b->GetDoubleValue();
      return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    case TV8Value::Kind::String: return a->GetStringValue() == b->GetStringValue();
    case TV8Value::Kind::Object:
    case TV8Value::Kind::Function: return a == b;
    default: return true;
  }
}

// Walks an answer: every object or function is new (its id not seen yet) and is in the table
// as the native value it stands for; a reference names an id given before in this answer.
void CheckAnswer(const QJsonObject& answer, const BridgeValueTable& table, TV8Value* native,
                 std::set<qint64>& given) {
  const QString tag = answer.value(Key::Tag).toString();
  if (tag == Tag::Reference) {
    const qint64 id = qint64(answer.value(Key::Id).toDouble());
    CHECK(given.count(id) && AsValue(table.Find(id)) == native, answer);
    return;
  }
  if (tag != Tag::Object && tag != Tag::Function) return;
  const qint64 id = qint64(answer.value(Key::Id).toDouble());
  CHECK(id > 0 && double(id) == answer.value(Key::Id).toDouble() && !given.count(id), answer);
  CHECK(AsValue(table.Find(id)) == native, answer);
  given.insert(id);
  const QJsonArray members = answer.value(Key::Members).toArray();
  const std::vector<CefString> keys = native->GetKeys();
  CHECK(members.size() == qsizetype(keys.size()), answer);
  for (qsizetype k = 0; k < members.size(); ++k) {
    const QJsonObject member = members[k].toObject();
    CHECK(member.value(Key::MemberKey).toString().toStdU16String() == keys[size_t(k)], member);
    CheckAnswer(member.value(Key::Value).toObject(), table, AsValue(native->GetValue(keys[size_t(k)])),
                given);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::optional<BridgeRequest> request =
      BridgeCodec::DecodeRequest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!request) return 0;

  BridgeValueTable table(64);
  // An accepted receiver decodes; "undefined" stands for none.
  if (!request->Receiver.isEmpty())
    CHECK(!BridgeCodec::DecodeReceiver(request->Receiver, &table) ==
              (request->Receiver.value(Key::Tag).toString() == Tag::Undefined),
          request->Receiver);

  // Each value alone, there and back.
  std::vector<CefRefPtr<CefV8Value>> values;
  for (const QJsonValue& argument : request->Arguments) {
    CefRefPtr<CefV8Value> value = BridgeCodec::DecodeValue(argument, &table);
    CHECK(value, argument);
    values.push_back(value);
    // What the page reads: the answer's text, parsed again.
    const QJsonObject sent = BridgeCodec::EncodeValue(value, table);
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(BridgeCodec::ToText(sent), &error);
    CHECK(error.error == QJsonParseError::NoError && read.isObject(), sent);
    const QJsonObject answer = read.object();
    const QString tag = answer.value(Key::Tag).toString();
    if (tag == Tag::Object) {
      CHECK(table.Find(qint64(answer.value(Key::Id).toDouble())) == value, answer);
      const QJsonObject again{{Key::Tag, Tag::Object}, {Key::Id, answer.value(Key::Id)}};
      CHECK(BridgeCodec::DecodeValue(again, &table) == value, again);
    } else {
      CHECK(tag != Tag::Exception, answer);
      CHECK(SameValue(AsValue(BridgeCodec::DecodeValue(answer, &table)), AsValue(value)), answer);
    }
  }

  // The objects wired into a graph by the released ids, answered from the first value.
  if (!values.empty()) {
    const size_t n = values.size();
    for (qint64 edge : request->Released) {
      const CefRefPtr<CefV8Value>& from = values[size_t(edge) % n];
      from->SetValue(QString::number(edge).toStdU16String(), values[size_t(edge / qint64(n)) % n]);
    }
    const size_t before = table.Size();
    const QJsonObject answer = BridgeCodec::EncodeValue(values.front(), table);
    if (answer.value(Key::Tag).toString() == Tag::Exception) {
      CHECK(table.Size() == before, answer);
    } else {
      std::set<qint64> given;
      CheckAnswer(answer, table, AsValue(values.front()), given);
    }
    // Cycles hold themselves: cut them, or every object would leak.
    for (const CefRefPtr<CefV8Value>& value : values)
      if (auto* v = AsValue(value))
        for (const CefString& key : v->GetKeys()) v->SetValue(key, TV8Value::Undefined());
  }
  return 0;
}
