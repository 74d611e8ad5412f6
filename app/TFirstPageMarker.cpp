#include "TFirstPageMarker.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include "TEventLog.h"

bool TFirstPageMarker::Write(const QString& folder) {
  // Written aside and renamed into place: the session never reads half a file.
  QSaveFile file(QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(QLatin1String(kFileName)));
  const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return true;
  TEventLog::Event("first-page-marker-unwritten",
                   QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
  return false;
}
