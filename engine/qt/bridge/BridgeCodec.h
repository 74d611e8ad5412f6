// The engine's side of the native-call protocol: checks a page's request (untrusted text) and
// turns its values into script values, and turns a native handler's result into the answer the
// page's runtime rebuilds. Objects and functions handed to a page are named by their id in the
// document's value table. Relies on Qt Core, the engine's script values and nothing of a
// browser, so it builds and runs without one (and under a fuzzer).
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "BridgeValueTable.h"
#include "cef_v8.h"

// A request that passed the checks: its receiver and arguments are well-formed values.
struct BridgeRequest {
  enum class Kind { Open, Extension, Function };
  Kind Type = Kind::Open;
  bool Top = false;            // Open: for a window's main frame
  QString Document;            // calls: the document's token
  int Extension = -1;          // Extension: which one, and the name of its native function
  QString Name;
  qint64 Function = 0;         // Function: the id of a native function value
  QJsonObject Receiver;        // empty: none
  QJsonArray Arguments;
  std::vector<qint64> Released;
};

class BridgeCodec {
 public:
  static constexpr qsizetype kMaxRequestBytes = 1 << 22;
  // Nesting of native objects in an answer.
  static constexpr int kMaxDepth = 32;

  // None for anything but a well-formed request of one of the kinds.
  static std::optional<BridgeRequest> DecodeRequest(const QByteArray& json);

  // A value of a request; null when malformed. An object whose id table holds is that native
  // value; any other object is a plain one without native data.
  static CefRefPtr<CefV8Value> DecodeValue(const QJsonValue& value, const BridgeValueTable* table);
  // A request's receiver: also the global object; null for none or when malformed.
  static CefRefPtr<CefV8Value> DecodeReceiver(const QJsonValue& value, const BridgeValueTable* table);

  // The answer for a result. The objects and functions in it are kept in table; when they do
  // not fit, or nest too deep, the answer is an exception and table is left as it was.
  static QJsonObject EncodeValue(CefRefPtr<CefV8Value> value, BridgeValueTable& table);
  static QJsonObject EncodeException(const QString& message);
  // The answer to a call whose document has no table (any more): the call was not made.
  static QJsonObject EncodeUnknownDocument();
  static QByteArray ToText(const QJsonObject& answer);

  // What the page's runtime starts with: the marker of its calls and the protocol's names.
  static QJsonObject RuntimeConfig(const QString& marker);
};
