#include "BridgeValueTable.h"

#include <QRandomGenerator>

std::optional<qint64> BridgeValueTable::Keep(CefRefPtr<CefV8Value> value) {
  if (!value || FValues.size() >= FCapacity) return std::nullopt;
  for (;;) {
    const qint64 id = QRandomGenerator::system()->generate64() & ((1LL << 53) - 1);
    if (id != 0 && FValues.try_emplace(id, value).second) return id;
  }
}

CefRefPtr<CefV8Value> BridgeValueTable::Find(qint64 id) const {
  const auto it = FValues.find(id);
  return it == FValues.end() ? nullptr : it->second;
}

void BridgeValueTable::Release(qint64 id) { FValues.erase(id); }
