#include "TLockdown.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "TDownloadNames.h"
#include "TRetryPage.h"
#include "cef_types.h"

TLockdown::TLockdown(const TLockdownOptions& options, const QString& portalHost,
                     const QString& searchHost, const QString& downloadsFolder)
    : FOptions(options),
      FPortalHost(portalHost.toLower()),
      FSearchHost(searchHost.toLower()),
      FDownloads(downloadsFolder) {}

bool TLockdown::AllowsHost(const QString& name) const {
  const QString host = name.toLower();
  if (host.isEmpty()) return false;
  if (host == FPortalHost) return true;
  if (host == u"home") return host != FSearchHost && AllowsHost(FSearchHost);
  for (const QString& allowed : FOptions.AllowedHosts) {
    if (allowed.startsWith(u"*.")) {
      const QStringView domain = QStringView(allowed).mid(2);
      if (host == domain || (host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == u'.'))
        return true;
    } else if (host == allowed) {
      return true;
    }
  }
  return false;
}

bool TLockdown::AllowsAddress(const QUrl& url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") return AllowsHost(url.host(QUrl::FullyEncoded));
  if (scheme == u"local") return true;
  // Frames that editors fill themselves.
  if (scheme == u"about") return url.path() == u"blank" || url.path() == u"srcdoc";
  // Quessel's own pages: the refusal and the retry page.
  static const QUrl refusal(RefusalAddress());
  static const QUrl retry(QString::fromLatin1(TRetryPage::kUrl));
  return scheme == refusal.scheme() && (url.host() == refusal.host() || url.host() == retry.host());
}

bool TLockdown::KeepsMenuCommand(int commandId) {
  switch (commandId) {
    case MENU_ID_BACK:
    case MENU_ID_FORWARD:
    case MENU_ID_RELOAD:
    case MENU_ID_RELOAD_NOCACHE:
    case MENU_ID_STOPLOAD:
    case MENU_ID_UNDO:
    case MENU_ID_REDO:
    case MENU_ID_CUT:
    case MENU_ID_COPY:
    case MENU_ID_PASTE:
    case MENU_ID_DELETE:
    case MENU_ID_SELECT_ALL:
    case MENU_ID_PASTE_AND_MATCH_STYLE:
      return true;
    default:
      return commandId >= MENU_ID_SPELLCHECK_SUGGESTION_0 &&
             commandId <= MENU_ID_SPELLCHECK_SUGGESTION_LAST;
  }
}

bool TLockdown::Grants(uint32_t permissions) const {
  return permissions != 0 && (permissions & ~FOptions.AllowedPermissions) == 0;
}

QString TLockdown::SafeFileName(const QString& suggestedName) {
  // The last component of a path, so "../../x" is "x".
  const QString last = QString(suggestedName).replace(u'\\', u'/').section(u'/', -1);
  QString name;
  for (const QChar c : last) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
    name += c;
  }
  // No hidden files, and nothing that reads as "." or "..".
  while (name.startsWith(u'.') || name.startsWith(u' ')) name.remove(0, 1);
  name = name.trimmed();
  if (name.isEmpty()) name = QStringLiteral("download");
  // A file name has at most 255 bytes; the ending (type) is kept.
  while (QFile::encodeName(name).size() > 200) {
    const int dot = name.lastIndexOf(u'.');
    const QString ending = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    name = name.left(name.size() - ending.size() - 1) + ending;
  }
  return name;
}

QString TLockdown::DownloadPath(const QString& suggestedName, const QStringList& held) const {
  if (FDownloads.isEmpty() || !QDir().mkpath(FDownloads)) return {};
  // The folder itself, not a link someone put in its place.
  const QFileInfo folder(FDownloads);
  if (folder.isSymLink() || !folder.isDir()) return {};
  const QDir dir(FDownloads);
  // Also a dangling link counts as taken: the engine would write through it.
  const QString name = TDownloadNames::Choose(SafeFileName(suggestedName), held, [&dir](const QString& file) {
    const QString path = dir.filePath(file);
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
  });
  return name.isEmpty() ? QString() : dir.filePath(name);
}

QString TLockdown::DefaultDownloadsFolder() { return QDir::current().absoluteFilePath(QStringLiteral("downloads")); }

qint64 TLockdown::DownloadsBytes() const {
  if (FDownloads.isEmpty()) return 0;
  qint64 bytes = 0;
  QDirIterator it(FDownloads, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    bytes += it.fileInfo().size();
  }
  return bytes;
}

void TLockdown::RemovePartialDownload(const QString& path) const {
  const QFileInfo target(path);
  // Only inside the downloads folder, whatever the engine reports.
  if (FDownloads.isEmpty() || target.fileName().isEmpty() ||
      QDir::cleanPath(target.absolutePath()) != QDir::cleanPath(QFileInfo(FDownloads).absoluteFilePath()))
    return;
  for (const QString& file : TDownloadNames::FilesOf(target.fileName())) QFile::remove(target.dir().filePath(file));
}

qint64 TLockdown::DownloadBytesOnDisk(const QString& path) {
  qint64 bytes = 0;
  const QFileInfo target(path);
  for (const QString& name : TDownloadNames::FilesOf(target.fileName())) {
    const QFileInfo file(target.dir().filePath(name));
    if (file.isFile() && !file.isSymLink()) bytes += file.size();
  }
  return bytes;
}

QString TLockdown::RefusalAddress() { return QStringLiteral("source://refused/"); }

QString TLockdown::BackAddress() { return QStringLiteral("source://refused/back"); }

QString TLockdown::RefusalPage(const QString& url) {
  const QString shown = url.toHtmlEscaped();
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not allowed</title>"
             "<style>body{font:16px sans-serif;margin:4em auto;max-width:40em;color:#222}"
             "code{word-break:break-all}button{font:inherit;padding:.4em 1.2em}</style></head>"
             "<body><h1>This address is not allowed</h1>"
             "<p>This computer only shows the portal. The address <code>%1</code> is not "
             "allowed here.</p>"
             "<p><button id=\"back\" onclick=\"location.replace('%2')\">Back to the portal</button>"
             "</p></body></html>")
      .arg(shown, BackAddress());
}
