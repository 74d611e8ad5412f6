// The native values one document holds: objects and functions handed to its scripts, by the id
// its runtime names them with. Ids are random (53 bits, exact in a script number), so an id of
// another document's table names nothing here. A value stays until the document hands it back
// or the table goes; a full table takes no more. Relies on Qt Core and the engine's script
// values only.
#pragma once

#include <unordered_map>
#include <optional>

#include <QtGlobal>

#include "cef_v8.h"

class BridgeValueTable {
 public:
  static constexpr size_t kDefaultCapacity = 20000;

  explicit BridgeValueTable(size_t capacity = kDefaultCapacity) : FCapacity(capacity) {}

  // The new value's id; none when the table is full.
  std::optional<qint64> Keep(CefRefPtr<CefV8Value> value);
  // Null for an id this table does not hold.
  CefRefPtr<CefV8Value> Find(qint64 id) const;
  void Release(qint64 id);

  size_t Size() const { return FValues.size(); }
  size_t Room() const { return FCapacity - FValues.size(); }

 private:
  const size_t FCapacity;
  // Hashed: a busy document holds thousands of values, and every call looks some up.
  std::unordered_map<qint64, CefRefPtr<CefV8Value>> FValues;
};
