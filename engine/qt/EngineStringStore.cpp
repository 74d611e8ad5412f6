#include "EngineStringStore.h"

std::optional<QByteArray> EngineStringStore::Find(const QUrl& url) const {
  const auto it = FContent.constFind(Key(url));
  if (it == FContent.constEnd()) return std::nullopt;
  return *it;
}
