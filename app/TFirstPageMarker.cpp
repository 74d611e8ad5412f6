#include "TFirstPageMarker.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

bool TFirstPageMarker::Write(const QString& folder) {
  // Written aside and renamed into place: the session never reads half a file.
  QSaveFile file(QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(QLatin1String(kFileName)));
  const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return true;
  std::fprintf(stderr, "Quessel: cannot write %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
  std::fflush(stderr);
  return false;
}
