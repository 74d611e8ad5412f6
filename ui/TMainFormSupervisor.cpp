// The window with a supervisor: the panel's hand-over and end, and the state it shows.
#include "TMainForm.h"

#include <QUrl>

#include "app/CefLib.h"
#include "components/TChromium.h"
#include "app/TEventLog.h"
#include "kiosk/TKioskProof.h"
#include "kiosk/TNetworkRetry.h"
#include "kiosk/TSupervisor.h"
#include "quessel_config.h"

void TMainForm::UseSupervisor(const QByteArray& hash, const QKeySequence& keys, const QString& settingsHash) {
  if (FSupervisor || hash.isEmpty()) return;
  FSettingsHash = settingsHash;
  FSupervisor = new TSupervisor(hash, keys, [this] { return SupervisorState(); }, this);
  // As after the idle time, at once: open dialogs first, then the session.
  connect(FSupervisor, &TSupervisor::startClean, this, &TMainForm::EndIdleSession);
  connect(FSupervisor, &TSupervisor::endSession, this, [this] {
    FExitCode = kEndSessionExitCode;
    TEventLog::Event("supervisor-ended", QStringLiteral("a supervisor ended the kiosk session; closing"));
    close();
  });
  connect(crm, &TChromium::loadEnd, this,
          [this](QObject*, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
            if (!IsMainBrowserFrame(browser, frame) || httpStatusCode <= 0) return;
            FLastAnswer = httpStatusCode;
            FLastAnswerTime = QDateTime::currentDateTime();
          });
}

QString TMainForm::SupervisorState() const {
  const auto version = [](int entry) {
    const char* text = CefApi().cef_version_text ? CefApi().cef_version_text(entry) : nullptr;
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("unknown");
  };
  const bool outage = crm->BrowserId() != 0 && FNetworkRetry->InOutage(crm->BrowserId());
  const QString answer = FLastAnswer ? QStringLiteral("HTTP %1 at %2").arg(FLastAnswer).arg(FLastAnswerTime.toString(Qt::ISODate))
                                     : QStringLiteral("none yet");
  return QStringList{
      QStringLiteral("Quessel %1").arg(QStringLiteral(QUESSEL_VERSION)),
      QStringLiteral("Engine: Qt WebEngine %1, Chromium %2").arg(version(CEF_VERSION_ENGINE), version(CEF_VERSION_CHROMIUM)),
      QStringLiteral("Security patches up to Chromium %1").arg(version(CEF_VERSION_SECURITY_PATCH)),
      QStringLiteral("Portal %1: %2").arg(QStringLiteral(QUESSEL_PORTAL_HOST),
                                          outage ? QStringLiteral("not reachable (retrying)") : QStringLiteral("reachable")),
      QStringLiteral("Portal's last answer: %1").arg(answer),
      QStringLiteral("Kiosk proof key id: %1").arg(FProof ? FProof->KeyId() : QStringLiteral("none")),
      QStringLiteral("Settings hash: %1").arg(FSettingsHash.isEmpty() ? QStringLiteral("none") : FSettingsHash),
      QStringLiteral("Lock-down: %1").arg(LockedDown() ? QStringLiteral("on") : QStringLiteral("off")),
  }.join(u'\n');
}
