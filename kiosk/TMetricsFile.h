// The metrics file, quessel.prom in its folder: written whole aside in the same folder, readable
// by all (the node exporter runs as another user) and renamed into place, so that a scrape never
// reads half a file. Relies on Qt Core and POSIX (fchmod).
#pragma once

#include <QByteArray>
#include <QString>

class TMetricsFile {
 public:
  static constexpr const char* kFileName = "quessel.prom";

  // Why the file cannot be kept in folder, in a few words; empty when it can (a file is made
  // there and removed again to see).
  static QString Problem(const QString& folder);
  // Puts text in place; false, and why in error, when it could not.
  static bool Write(const QString& folder, const QByteArray& text, QString* error = nullptr);
};
