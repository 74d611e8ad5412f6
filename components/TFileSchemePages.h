#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The pages the `local` scheme generates: a folder's listing and the "not found" page. Built from
// names and an address path alone (the caller reads the folder), so they can be checked on any
// names. Every name and address is HTML-escaped; links are absolute paths on the page's own host.
class TFileSchemePages {
 public:
  struct TEntry {
    QString Name;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Modified;
  };

  // urlPath: the folder's decoded address path, "/" separated; entries in the order shown.
  static QString Listing(const QString& urlPath, const QList<TEntry>& entries);
  // url: the refused address, shown cut short.
  static QString NotFound(const QString& url);
};
