// The window's commands and the address box's key handler.
#include <QLineEdit>

#include "TMainForm.h"
#include "TPageContentVisitor.h"
#include "app/CefWrappers.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"

namespace {

constexpr double kZoomStep = 0.5;

// The command an update rule was called for, else the window's own.
TAction* Command(QObject* Sender, TAction* own) {
  auto* action = qobject_cast<TAction*>(Sender);
  return action ? action : own;
}

}  // namespace

void TMainForm::actPrevUpdate(QObject* Sender) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  Command(Sender, actPrev)->setEnabled(browser && browser->CanGoBack());
}

void TMainForm::actNextUpdate(QObject* Sender) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  Command(Sender, actNext)->setEnabled(browser && browser->CanGoForward());
}

void TMainForm::actHomeUpdate(QObject* Sender) {
  Command(Sender, actHome)->setEnabled(crm->Browser() != nullptr);
}

void TMainForm::actReloadUpdate(QObject* Sender) {
  TAction* action = Command(Sender, actReload);
  action->setText(FLoading ? QStringLiteral("X") : QStringLiteral("R"));
  action->setEnabled(crm->Browser() != nullptr);
}

void TMainForm::actPrevExecute(QObject*) {
  if (CefRefPtr<CefBrowser> browser = crm->Browser()) browser->GoBack();
}

void TMainForm::actNextExecute(QObject*) {
  if (CefRefPtr<CefBrowser> browser = crm->Browser()) browser->GoForward();
}

void TMainForm::actHomeExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
    frame->LoadURL(crm->DefaultUrl().toStdU16String());
}

void TMainForm::actReloadExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  // The window's own loading state decides, not the engine's.
  if (FLoading)
    browser->StopLoad();
  else
    ReloadAsking(browser);
}

void TMainForm::actGoToExecute(QObject*) {
  EnsureLateParts();
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
    frame->LoadURL(edAddress->text().toStdU16String());
}

// Source and text, print and the renderer message need a browser as much as the guarded
// commands do; without one they do nothing.

void TMainForm::actGetSourceExecute(QObject*) {
  if (LockedDown()) return;  // no source, text, script or DOM walk: they reveal or change the page
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
    frame->GetSource(new TPageContentVisitor(QStringLiteral("<html><body>Source:<pre>"),
                                             QStringLiteral("source://html")));
  }
}

void TMainForm::actGetTextExecute(QObject*) {
  if (LockedDown()) return;
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
    frame->GetText(new TPageContentVisitor(QStringLiteral("<html><body>Text:<pre>"),
                                           QStringLiteral("source://text")));
  }
}

void TMainForm::actZoomInExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost())
    host->SetZoomLevel(host->GetZoomLevel() + kZoomStep);
}

void TMainForm::actZoomOutExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost())
    host->SetZoomLevel(host->GetZoomLevel() - kZoomStep);
}

void TMainForm::actZoomResetExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->SetZoomLevel(0.0);
}

void TMainForm::actExecuteJSExecute(QObject*) {
  if (LockedDown()) return;
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
    frame->ExecuteJavaScript(u"alert('JavaScript execute works!');", u"about:blank", 0);
}

void TMainForm::actDomExecute(QObject*) {
  if (LockedDown()) return;
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  browser->SendProcessMessage(PID_RENDERER, CefProcessMessageCreate(u"visitdom"));
}

// The framework has flipped the toggle already: on shows the pane and opens the tools, off
// closes them and hides the pane.
void TMainForm::actDevToolExecute(QObject*) {
  if (LockedDown()) {
    actDevTool->setChecked(false);
    return;
  }
  if (actDevTool->isChecked()) {
    DevTools->setVisible(true);
    Splitter->setVisible(true);
    DevTools->ShowDevTools(crm->Browser());
  } else {
    DevTools->CloseDevTools(crm->Browser());
    Splitter->setVisible(false);
    DevTools->setVisible(false);
  }
}

void TMainForm::actDocExecute(QObject*) { crm->Load(QStringLiteral(QUESSEL_DOC_URL)); }

void TMainForm::actGroupExecute(QObject*) { crm->Load(QStringLiteral(QUESSEL_GROUP_URL)); }

void TMainForm::actFileSchemeExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) frame->LoadURL(u"local://c/");
}

void TMainForm::actPrintExecute(QObject*) {
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->Print();
}

void TMainForm::edAddressKeyPress(QObject*, QChar& Key) {
  if (Key != QChar(13)) return;
  CefRefPtr<CefBrowser> browser = crm->Browser();
  if (!browser) return;
  // Loaded exactly as typed: no trimming, no scheme added.
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
    frame->LoadURL(edAddress->text().toStdU16String());
  Key = QChar();
}
