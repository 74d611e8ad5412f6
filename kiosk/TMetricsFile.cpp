/*
 * Tests a folder with a throwaway file, and replaces the metrics file through QSaveFile.
 */
#include "TMetricsFile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

QString TMetricsFile::Problem(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) return QStringLiteral("no such folder");
  if (!info.isDir()) return QStringLiteral("not a folder");
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quessel.prom.XXXXXX")));
  if (!probe.open()) return probe.errorString().isEmpty() ? QStringLiteral("cannot write there") : probe.errorString();
  return {};
}

bool TMetricsFile::Write(const QString& folder, const QByteArray& text, QString* error) {
  QSaveFile file(QDir(folder).filePath(QLatin1String(kFileName)));
  // The chain stops at the first failure, and without commit QSaveFile drops its temporary file
  // and leaves the old one in place. The mode is set before the rename, so the new file appears
  // already readable.
  const bool written = file.open(QIODevice::WriteOnly) && ::fchmod(file.handle(), 0644) == 0 &&
                       file.write(text) == text.size() && file.commit();
  if (!written && error) *error = file.errorString();
  return written;
}
