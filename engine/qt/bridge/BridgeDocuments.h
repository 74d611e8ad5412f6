// The value tables of the documents of every page, each found by its owner (the page), the
// document's origin and a random token that the document's runtime asked for when it started.
// A token from another page, or from a frame of another origin, finds nothing. Documents leave
// no sign when they go: a page's tables go with the page, and all of them when its main frame
// starts a new document; a frame's documents that came and went are bounded by a cap per page,
// beyond which the least recently used frame document's table goes. Relies on Qt Core and the
// engine's script values only.
#pragma once

#include <map>
#include <memory>

#include <QString>

#include "BridgeValueTable.h"

class BridgeDocuments {
 public:
  static constexpr size_t kMaxDocumentsPerOwner = 32;

  explicit BridgeDocuments(size_t valuesPerDocument = BridgeValueTable::kDefaultCapacity)
      : FValuesPerDocument(valuesPerDocument) {}

  // The token of a new, empty table for a document of owner; top for a main frame's document,
  // which replaces all earlier tables of owner.
  QString Open(const void* owner, const QString& origin, bool top);
  // Null for a token that owner's documents of that origin do not have.
  BridgeValueTable* Find(const void* owner, const QString& origin, const QString& token);
  // The owner has gone, or all its documents have.
  void Drop(const void* owner);
  void Clear() { FOwners.clear(); }

 private:
  struct Document {
    std::unique_ptr<BridgeValueTable> Table;
    QString Origin;
    bool Top = false;
    quint64 LastUse = 0;
  };
  using Documents = std::map<QString, Document>;

  const size_t FValuesPerDocument;
  std::map<const void*, Documents> FOwners;
  quint64 FUses = 0;
};
