#include "THandOver.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>

#include "app/TEventLog.h"

void THandOver::ClearTraces(const QString& downloadsFolder) {
  if (!EmptyFolder(downloadsFolder)) {
    TEventLog::Event("downloads-not-emptied", QStringLiteral("cannot empty the downloads folder %1").arg(downloadsFolder));
  }
  ClearClipboard();
  ClearFileDialogHistory();
}

bool THandOver::EmptyFolder(const QString& folder) {
  if (folder.isEmpty()) return true;
  const QFileInfo info(folder);
  // A link in the folder's place goes, never what it points to.
  if (info.isSymLink()) return QFile::remove(folder);
  if (!info.isDir()) return !info.exists();
  bool emptied = true;
  for (const QFileInfo& entry :
       QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                             : QFile::remove(entry.filePath());
    emptied = emptied && removed;
  }
  return emptied;
}

void THandOver::ClearClipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear(QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->clear(QClipboard::Selection);
}

void THandOver::ClearFileDialogHistory() {
  // Where QFileDialog keeps them (Qt 6): the group "FileDialog" of the user's QtProject
  // settings, and before that the key "Qt/filedialog", which it still reads when the group is
  // missing.
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  settings.remove(QStringLiteral("FileDialog"));
  settings.remove(QStringLiteral("Qt/filedialog"));
  settings.sync();
}
