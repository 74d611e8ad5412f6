// What the lock-down lets through, for the window's handlers to ask: which addresses a page or
// a pop-up may go to, which context-menu items and permissions stay, and where a download goes.
// Relies on the start-up options (app/TLockdownOptions) and the engine interface's ids only;
// when the lock-down is off it is never asked.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

#include "app/TLockdownOptions.h"

class QUrl;

class TLockdown {
 public:
  // The portal host is always allowed; requests to "home" go to the search host, so "home"
  // counts as allowed exactly when the search host is. downloadsFolder: where downloads land.
  TLockdown(const TLockdownOptions& options, const QString& portalHost, const QString& searchHost,
            const QString& downloadsFolder);

  bool Enabled() const { return FOptions.Enabled; }
  bool AllowsHost(const QString& host) const;
  // A page, frame or pop-up may show url: http(s) on an allowed host, a `local:` page,
  // about:blank or about:srcdoc, or Quessel's own refusal and retry pages.
  bool AllowsAddress(const QUrl& url) const;
  // A context-menu command that stays: history, reload and editing.
  static bool KeepsMenuCommand(int commandId);
  // The asked permissions (cef_permission_request_types_t bits) are all listed.
  bool Grants(uint32_t permissions) const;
  // The one folder whose files pages may be given; empty when pages get none.
  QString UploadFolder() const { return FOptions.UploadFolder; }
  // A new file's path inside the downloads folder for the page's suggested name: a plain name
  // without path, leading dots or control characters, not yet taken (TDownloadNames) by a file
  // there nor by the downloads named in `held` (file names in the folder) that have not let go.
  // Empty when the folder cannot be made.
  QString DownloadPath(const QString& suggestedName, const QStringList& held = {}) const;
  // The plain file name a suggested name comes down to.
  static QString SafeFileName(const QString& suggestedName);
  // Where downloads land: "downloads" in the working folder.
  static QString DefaultDownloadsFolder();
  const QString& DownloadsFolder() const { return FDownloads; }
  // Bytes the downloads folder may hold in all.
  qint64 DownloadLimit() const { return FOptions.DownloadLimit; }
  // Bytes the downloads folder holds now, its files below it included; links count as links.
  qint64 DownloadsBytes() const;
  // Removes what a cancelled download to path left in the downloads folder: the file itself and
  // the engine's partial files beside it, no other download's (their names never meet).
  void RemovePartialDownload(const QString& path) const;
  // Bytes a download to path has on disk so far, in either of those files.
  static qint64 DownloadBytesOnDisk(const QString& path);

  // Where the refusal page is shown, and the page itself: says that url is not allowed, with a
  // button back to the portal. The button goes to BackAddress, which the window cancels and
  // turns into its own load of the portal: newer engines refuse a page under a local scheme the
  // way to the network.
  static QString RefusalAddress();
  static QString BackAddress();
  static QString RefusalPage(const QString& url);

 private:
  TLockdownOptions FOptions;
  QString FPortalHost;
  QString FSearchHost;
  QString FDownloads;
};
