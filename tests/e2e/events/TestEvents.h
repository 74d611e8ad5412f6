// The window's handling of browser events on the real engine, in the test process: an
// in-process TMainForm whose portal and search hosts (and a few look-alikes of "home") lead to a
// loopback fixture, driven by real loads, clicks, pop-ups, downloads and context menus.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTest>
#include <QVariant>

#include "FixtureCertificate.h"
#include "FixtureServer.h"

class QWebEngineView;
class QWidget;
class TMainForm;
class WindowEventLog;

class TestEvents : public QObject {
  Q_OBJECT

 public:
  // The portal and search hosts, "home", "homes" and "home.example" lead to this port.
  explicit TestEvents(quint16 port);
  ~TestEvents() override;

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();

  // Loading state, pop-ups and the caption (TestEventsLoading.cpp).
  void mainFrameLoadSetsAndClearsLoading_data();
  void mainFrameLoadSetsAndClearsLoading();
  void subFrameNavigationLeavesLoadingAlone();
  void popupIsATopLevelWindowThatLeavesTheWindowAlone_data();
  void popupIsATopLevelWindowThatLeavesTheWindowAlone();
  void titleChangeLeavesTheCaption();

  // Downloads (TestEventsDownloads.cpp).
  void downloadProposedInProgramFolder_data();
  void downloadProposedInProgramFolder();
  void hostileSuggestedNameStaysInProgramFolder_data();
  void hostileSuggestedNameStaysInProgramFolder();
  void bigDownloadKeepsItsBytes();

  // Requests: the "home" rewrite and certificate errors (TestEventsRequests.cpp).
  void homeRequestsGoToTheSearchHost_data();
  void homeRequestsGoToTheSearchHost();
  void certificateErrorsAreRefusedSilently_data();
  void certificateErrorsAreRefusedSilently();

  // Context menus and inspect element (TestEventsMenus.cpp).
  void contextMenuLacksTheFifthItem_data();
  void contextMenuLacksTheFifthItem();
  void inspectElementOpensTheToolsInThePane();

 private:
  QString Url(const QString& path) const;  // on the portal host
  QString TlsUrl(const QString& path) const;
  QString LoginUrl() const;

  // The engine's view widget of the window's browser.
  QWebEngineView* MainView() const;
  // Loads url in the window's browser and waits until the window has seen the load end.
  bool LoadAndWait(const QString& url);
  // Runs script in the page of view and waits for its value.
  QVariant RunScript(QWebEngineView* view, const QString& script);
  // The visible top-level engine views other than the window's (its pop-ups).
  QList<QWebEngineView*> PopupViews() const;
  // Runs trigger (in the window's page) and waits for a new pop-up window; null if none came.
  QWebEngineView* OpenPopup(const std::function<void()>& trigger);
  QWebEngineView* OpenPopup(const QString& url);
  // Visible top-level widgets that are neither the window nor an engine view (dialogs, boxes).
  QList<QWidget*> VisibleDialogs() const;
  // Removes files a download may have left in the program's folder.
  void RemoveProgramFolderDownloads();

  quint16 FPort;
  FixtureServer FServer;
  FixtureCertificate FCertificate;
  FixtureServer FTls;
  std::unique_ptr<TMainForm> FForm;
  WindowEventLog* FLog = nullptr;  // owned by the window
};
