/*
 * Turns signals of the form's browser view into one ordered list of events that a test can filter,
 * search or print. The constructor's lambdas reduce the signal arguments to a kind, a browser id,
 * a frame flag and a text, and Add stamps these with the form's state at that moment. The queries
 * read the list without changing it. Create the log after the form has connected its own handlers,
 * because Qt runs directly connected slots in connection order and the recorded state depends on
 * running after them.
 */
#include "WindowEventLog.h"
#include "EngineString.h"

#include <algorithm>

#include <QLineEdit>

#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

// A null browser becomes 0, the id also recorded for certificate errors, whose signal carries no
// browser.
int idOf(const CefRefPtr<CefBrowser>& browser) { return browser ? browser->GetIdentifier() : 0; }
// A missing frame counts as the main frame, so describe() does not mark such an event as a
// sub-frame.
bool isMain(const CefRefPtr<CefFrame>& frame) { return !frame || frame->IsMain(); }

}  // namespace

// The form is also the QObject parent, so it deletes the log with itself and FForm stays valid for
// the log's lifetime.
WindowEventLog::WindowEventLog(TMainForm* form) : QObject(form), FForm(form) {
  TChromium* crm = form->crm;
  connect(crm, &TChromium::loadStart, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f) {
            Add(QStringLiteral("loadstart"), idOf(b), isMain(f), {});
          });
  connect(crm, &TChromium::loadEnd, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f, int status) {
            Add(QStringLiteral("loadend"), idOf(b), isMain(f), QString::number(status));
          });
  connect(crm, &TChromium::addressChange, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f, const CefString& url) {
            Add(QStringLiteral("address"), idOf(b), isMain(f), toQt(url));
          });
  connect(crm, &TChromium::titleChange, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, const CefString& title) {
            Add(QStringLiteral("title"), idOf(b), true, toQt(title));
          });
  // Result is read and never written here: it holds what the earlier slots decided, and " allowed"
  // is appended if it is true by then.
  connect(crm, &TChromium::certificateError, this,
          [this](QObject*, cef_errorcode_t, const CefString& url,
                 CefRefPtr<CefAllowCertificateErrorCallback>, bool& Result) {
            Add(QStringLiteral("certificate"), 0, true,
                toQt(url) + (Result ? QStringLiteral(" allowed") : QString()));
          });
  connect(crm, &TChromium::beforeDownload, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefDownloadItem>,
                 const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback>) {
            Add(QStringLiteral("download"), idOf(b), true, toQt(suggestedName));
          });
  connect(crm, &TChromium::downloadUpdated, this,
          [this](QObject*, CefRefPtr<CefBrowser> b, CefRefPtr<CefDownloadItem> item,
                 CefRefPtr<CefDownloadItemCallback>) {
            QString state = QStringLiteral("other");
            if (item->IsInProgress()) state = QStringLiteral("progress");
            else if (item->IsComplete()) state = QStringLiteral("complete");
            else if (item->IsCanceled()) state = QStringLiteral("cancelled");
            Add(QStringLiteral("progress"), idOf(b), true, state);
          });
}

void WindowEventLog::Add(const QString& kind, int browserId, bool mainFrame, const QString& text) {
  FEvents.append({kind, browserId, mainFrame, text, FForm->Loading(), FForm->edAddress->text()});
}

QList<WindowEvent> WindowEventLog::eventsOf(const QString& kind) const {
  QList<WindowEvent> found;
  for (const WindowEvent& e : FEvents)
    if (e.kind == kind) found << e;
  return found;
}

// Compares with the window's browser id at the time of this call, not at the time the event was
// recorded.
QList<WindowEvent> WindowEventLog::popupEvents() const {
  QList<WindowEvent> found;
  for (const WindowEvent& e : FEvents)
    if (e.browserId != FForm->crm->BrowserId()) found << e;
  return found;
}

// Stops at the first match; an empty log gives false.
bool WindowEventLog::contains(const std::function<bool(const WindowEvent&)>& matches) const {
  return std::any_of(FEvents.begin(), FEvents.end(), matches);
}

QString WindowEventLog::describe() const {
  QStringList lines;
  for (const WindowEvent& e : FEvents)
    lines << QStringLiteral("%1 browser %2%3 \"%4\" -> loading %5, address %6")
                 .arg(e.kind)
                 .arg(e.browserId)
                 .arg(e.mainFrame ? QString() : QStringLiteral(" sub-frame"))
                 .arg(e.text)
                 .arg(e.loading)
                 .arg(e.address);
  return lines.join(u'\n');
}
