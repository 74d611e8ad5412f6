#include "FakeBrowser.h"

#include "EngineNavigationEntry.h"

#include "FakeEngine.h"
#include "FakeEventObjects.h"
#include "FakeEngineState.h"

using FakeEngine::Log;

// --- FakeFrame ----------------------------------------------------------------------------------

FakeFrame::FakeFrame(FakeBrowser* browser, bool isMain, int64_t id)
    : FBrowser(browser), FIsMain(isMain), FId(id) {}

bool FakeFrame::IsValid() { return FBrowser != nullptr; }

bool FakeFrame::IsMain() {
  Log(QStringLiteral("IsMain"));
  return FIsMain;
}

bool FakeFrame::IsFocused() { return FIsMain; }
CefString FakeFrame::GetName() { return FIsMain ? CefString() : CefString(u"sub"); }
int64_t FakeFrame::GetIdentifier() { return FId; }

CefRefPtr<CefFrame> FakeFrame::GetParent() {
  if (FIsMain || !FBrowser) return nullptr;
  return FBrowser->MainFrame.get();
}

CefString FakeFrame::GetURL() { return toCef(Url); }
CefRefPtr<CefBrowser> FakeFrame::GetBrowser() { return FBrowser; }

void FakeFrame::LoadURL(const CefString& url) {
  Url = toQt(url);
  Log(QStringLiteral("LoadURL(%1)").arg(Url));
}

void FakeFrame::LoadString(const CefString& string_val, const CefString& url) {
  Url = toQt(url);
  Content = toQt(string_val);
  Log(QStringLiteral("LoadString(%1)").arg(Url));
}

void FakeFrame::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  Log(QStringLiteral("GetSource"));
  PendingSource.push_back(visitor);
}

void FakeFrame::GetText(CefRefPtr<CefStringVisitor> visitor) {
  Log(QStringLiteral("GetText"));
  PendingText.push_back(visitor);
}

void FakeFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                  int start_line) {
  Log(QStringLiteral("ExecuteJavaScript(%1,%2,%3)")
          .arg(toQt(code), toQt(script_url)).arg(start_line));
}

void FakeFrame::CheckReachable(const CefString& url, CefRefPtr<CefReachCallback> callback) {
  if (!FBrowser || !callback) return;
  FBrowser->ReachAsked << toQt(url);
  if (FBrowser->Reachable) callback->OnReached(*FBrowser->Reachable);
}

namespace {

void Deliver(std::vector<CefRefPtr<CefStringVisitor>>& pending, const QString& content) {
  // The engine lets go of each visitor once it has delivered to it.
  std::vector<CefRefPtr<CefStringVisitor>> visitors;
  visitors.swap(pending);
  for (auto& visitor : visitors) {
    if (visitor) visitor->Visit(toCef(content));
  }
}

}  // namespace

void FakeFrame::DeliverSource(const QString& source) { Deliver(PendingSource, source); }
void FakeFrame::DeliverText(const QString& text) { Deliver(PendingText, text); }

// --- FakeBrowserHost ----------------------------------------------------------------------------

CefRefPtr<CefBrowser> FakeBrowserHost::GetBrowser() { return FBrowser; }

void FakeBrowserHost::CloseBrowser(bool force_close) {
  Log(QStringLiteral("CloseBrowser(%1)").arg(force_close ? 1 : 0));
  // The fake closes at once; like the engine after closing, it lets go of the client.
  if (FBrowser) {
    FBrowser->Closed = true;
    FBrowser->Client = nullptr;
  }
}

void FakeBrowserHost::SetFocus(bool focus) {
  Log(QStringLiteral("SetFocus(%1)").arg(focus ? 1 : 0));
}

cef_window_handle_t FakeBrowserHost::GetWindowHandle() { return nullptr; }

CefRefPtr<CefClient> FakeBrowserHost::GetClient() {
  return FBrowser ? FBrowser->Client : nullptr;
}

double FakeBrowserHost::GetZoomLevel() {
  Log(QStringLiteral("GetZoomLevel"));
  return FBrowser ? FBrowser->ZoomLevel : 0.0;
}

void FakeBrowserHost::SetZoomLevel(double zoomLevel) {
  Log(QStringLiteral("SetZoomLevel(%1)").arg(zoomLevel));
  if (FBrowser) FBrowser->ZoomLevel = zoomLevel;
}

void FakeBrowserHost::Print() { Log(QStringLiteral("Print")); }

void FakeBrowserHost::ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefBrowserSettings&,
                                   const CefPoint* inspect_element_at) {
  if (inspect_element_at) {
    Log(QStringLiteral("ShowDevTools(%1,%2)").arg(inspect_element_at->x).arg(inspect_element_at->y));
    DevToolsPoint = *inspect_element_at;
  } else {
    Log(QStringLiteral("ShowDevTools()"));
    DevToolsPoint.reset();
  }
  DevToolsWindow = windowInfo;
  DevToolsClient = client;
  DevToolsOpen = true;
}

void FakeBrowserHost::CloseDevTools() {
  Log(QStringLiteral("CloseDevTools"));
  DevToolsOpen = false;
}

namespace {
class FakeRequestContext : public CefRequestContext {
 public:
  void ClearBrowsingData() override { Log(QStringLiteral("ClearBrowsingData")); }
};
}  // namespace

CefRefPtr<CefRequestContext> FakeBrowserHost::GetRequestContext() { return new FakeRequestContext; }

CefRefPtr<CefNavigationEntry> FakeBrowserHost::GetVisibleNavigationEntry() {
  Log(QStringLiteral("GetVisibleNavigationEntry"));
  if (!FBrowser || !FBrowser->MainFrame) return nullptr;
  return new EngineNavigationEntry(FBrowser->MainFrame->Url.toStdU16String(), FBrowser->FormAnswer,
                                   FBrowser->EntryIndex);
}

// --- FakeBrowser --------------------------------------------------------------------------------

FakeBrowser::FakeBrowser(const FakeBrowserSetup& setup, CefRefPtr<CefClient> client)
    : Id(setup.id),
      BackPossible(setup.canGoBack),
      ForwardPossible(setup.canGoForward),
      ZoomLevel(setup.zoomLevel),
      Popup(setup.isPopup),
      Client(client),
      FHost(new FakeBrowserHost(this)) {
  const int64_t firstFrameId = int64_t(setup.id) * 1000;
  if (setup.hasMainFrame) MainFrame = new FakeFrame(this, true, firstFrameId);
  for (int i = 0; i < setup.subFrames; ++i)
    SubFrames.push_back(new FakeFrame(this, false, firstFrameId + 1 + i));
}

FakeBrowser::~FakeBrowser() {
  if (MainFrame) MainFrame->Orphan();
  for (auto& frame : SubFrames) frame->Orphan();
  FHost->Orphan();
}

CefRefPtr<CefBrowserHost> FakeBrowser::GetHost() {
  Log(QStringLiteral("GetHost"));
  return HostGone ? nullptr : FHost.get();
}

bool FakeBrowser::CanGoBack() {
  Log(QStringLiteral("CanGoBack"));
  return BackPossible;
}

void FakeBrowser::GoBack() { Log(QStringLiteral("GoBack")); }
void FakeBrowser::GoToEntry(int index) { Log(QStringLiteral("GoToEntry(%1)").arg(index)); }

bool FakeBrowser::CanGoForward() {
  Log(QStringLiteral("CanGoForward"));
  return ForwardPossible;
}

void FakeBrowser::GoForward() { Log(QStringLiteral("GoForward")); }

bool FakeBrowser::IsLoading() {
  Log(QStringLiteral("IsLoading"));
  return Loading;
}

void FakeBrowser::Reload() { Log(QStringLiteral("Reload")); }
void FakeBrowser::ReloadIgnoreCache() { Log(QStringLiteral("ReloadIgnoreCache")); }

void FakeBrowser::StopLoad() {
  Log(QStringLiteral("StopLoad"));
  Loading = false;
}

int FakeBrowser::GetIdentifier() {
  Log(QStringLiteral("GetIdentifier"));
  return Id;
}

bool FakeBrowser::IsSame(CefRefPtr<CefBrowser> that) { return that.get() == this; }
bool FakeBrowser::IsPopup() { return Popup; }

CefRefPtr<CefFrame> FakeBrowser::GetMainFrame() {
  Log(QStringLiteral("GetMainFrame"));
  return MainFrame.get();
}

CefRefPtr<CefFrame> FakeBrowser::GetFocusedFrame() { return MainFrame.get(); }

bool FakeBrowser::SendProcessMessage(CefProcessId target_process,
                                     CefRefPtr<CefProcessMessage> message) {
  // The name as the engine sees it, without counting as a call of the program's.
  auto* fake = dynamic_cast<FakeProcessMessage*>(message.get());
  const QString name = fake ? fake->Name : message ? toQt(message->GetName()) : QString();
  Log(QStringLiteral("SendProcessMessage(%1,%2)").arg(int(target_process)).arg(name));
  SentMessages.push_back(message);
  return message != nullptr;
}
