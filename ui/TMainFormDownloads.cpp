// What the window says when the lock-down refuses or stops a download for the downloads folder's
// limit.
#include <QLocale>

#include "kiosk/LoggedAddress.h"
#include "app/TEventLog.h"
#include "kiosk/TLockdown.h"
#include "TMainForm.h"

void TMainForm::RefuseDownload(const QString& url, qint64 bytes, bool stopped) {
  const QLocale c = QLocale::c();
  const QString limit = c.formattedDataSize(FLockdown->DownloadLimit(), 1, QLocale::DataSizeTraditionalFormat);
  const TEventLog::Fields fields = {{"HOST", LoggedHost(url)},
                                    {"STOPPED", stopped ? QStringLiteral("yes") : QStringLiteral("no")}};
  if (stopped)
    TEventLog::Event("download-refused",
                     QStringLiteral("stopped a download of %1 of unknown or untrue size: the downloads folder "
                                    "would pass its limit of %2").arg(LoggedAddress(url), limit),
                     fields);
  else
    TEventLog::Event("download-refused",
                     QStringLiteral("refused a download of %1 (%2): the downloads folder may hold %3 in all")
                         .arg(LoggedAddress(url), c.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), limit),
                     fields);
  ShowNotice(stopped ? QStringLiteral("This download was stopped: it is too large for this computer.")
                     : QStringLiteral("This download is too large for this computer."));
}
