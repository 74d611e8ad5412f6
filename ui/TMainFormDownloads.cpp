// What the window says when the lock-down refuses or stops a download for the downloads folder's
// limit.
#include <cstdio>

#include <QLocale>

#include "kiosk/LoggedAddress.h"
#include "kiosk/TLockdown.h"
#include "TMainForm.h"

void TMainForm::RefuseDownload(const QString& url, qint64 bytes, bool stopped) {
  const QLocale c = QLocale::c();
  const QString limit = c.formattedDataSize(FLockdown->DownloadLimit(), 1, QLocale::DataSizeTraditionalFormat);
  if (stopped)
    std::fprintf(stderr, "Quessel: stopped a download of %s of unknown or untrue size: the downloads folder "
                 "would pass its limit of %s\n", qPrintable(LoggedAddress(url)), qPrintable(limit));
  else
    std::fprintf(stderr, "Quessel: refused a download of %s (%s): the downloads folder may hold %s in all\n",
                 qPrintable(LoggedAddress(url)),
                 qPrintable(c.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat)), qPrintable(limit));
  std::fflush(stderr);
  ShowNotice(stopped ? QStringLiteral("This download was stopped: it is too large for this computer.")
                     : QStringLiteral("This download is too large for this computer."));
}
