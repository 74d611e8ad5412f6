#include "BridgeDocuments.h"

#include <algorithm>
#include <tuple>

#include <QRandomGenerator>

namespace {

QString NewToken() {
  quint64 bits[2];
  QRandomGenerator::system()->fillRange(bits);
  return QString::number(bits[0], 16).rightJustified(16, u'0') +
         QString::number(bits[1], 16).rightJustified(16, u'0');
}

}  // namespace

QString BridgeDocuments::Open(const void* owner, bool top) {
  Documents& documents = FOwners[owner];
  if (top) documents.clear();
  if (documents.size() >= kMaxDocumentsPerOwner) {
    const auto oldest = std::min_element(documents.begin(), documents.end(), [](auto& a, auto& b) {
      // A frame's document before the main frame's.
      return std::tie(a.second.Top, a.second.LastUse) < std::tie(b.second.Top, b.second.LastUse);
    });
    documents.erase(oldest);
  }
  QString token = NewToken();
  documents[token] = {std::make_unique<BridgeValueTable>(FValuesPerDocument), top, ++FUses};
  return token;
}

BridgeValueTable* BridgeDocuments::Find(const void* owner, const QString& token) {
  const auto documents = FOwners.find(owner);
  if (documents == FOwners.end()) return nullptr;
  const auto document = documents->second.find(token);
  if (document == documents->second.end()) return nullptr;
  document->second.LastUse = ++FUses;
  return document->second.Table.get();
}

void BridgeDocuments::Drop(const void* owner) { FOwners.erase(owner); }
