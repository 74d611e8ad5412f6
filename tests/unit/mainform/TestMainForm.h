// The main window on the fake engine: its components and layout, its browser-event handlers
// and its commands. One test class (the window's friend), its cases spread over a few files.
#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QTest>
#include <QStringList>

#include "FakeEngine.h"

namespace QTest {
// Call logs compared as text, so that a failure shows both lists whole.
inline bool qCompare(const QStringList& t1, const QStringList& t2, const char* actual,
                     const char* expected, const char* file, int line) {
  return qCompare(t1.join(QStringLiteral(" | ")), t2.join(QStringLiteral(" | ")), actual,
                  expected, file, line);
}
}  // namespace QTest

class TAction;
class TMainForm;

class TestMainForm : public QObject {
  Q_OBJECT

 public:
  // Engine calls that are not operations of a handler or command: the pump, the queries of
  // IsMainBrowserFrame and whether a browser loads (asked at a load's end or failure).
  static const QStringList kNoise;

  // A window on a fake browser made from setup, or on none (the engine returns no browser);
  // with its late parts made at once unless lateParts is false.
  static std::unique_ptr<TMainForm> MakeForm(
      std::optional<FakeBrowserSetup> setup = FakeBrowserSetup{}, bool lateParts = true);

  // The engine calls since the last ClearCalls, less the noise and the look at the history
  // entry on screen (through the host) that every reload makes first.
  static QStringList Calls() {
    QStringList calls = FakeEngine::Calls(kNoise);
    for (qsizetype i = calls.indexOf(QStringLiteral("GetVisibleNavigationEntry")); i >= 0;
         i = calls.indexOf(QStringLiteral("GetVisibleNavigationEntry"))) {
      calls.removeAt(i);
      if (i > 0 && calls[i - 1] == u"GetHost") calls.removeAt(i - 1);
    }
    return calls;
  }

  // Reaches the private state of the window.
  static bool& Loading(TMainForm& form);
  static bool IsMainBrowserFrame(TMainForm& form, CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame);

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  // Window: creation, components, layout, closing (TestMainFormWindow.cpp).
  void creationLoadsTheLoginPage();
  void creationWithoutBrowser();
  void componentsAndOwnership();
  void hiddenAtStart();
  void latePartsAfterTheFirstPage_data();
  void latePartsAfterTheFirstPage();
  void layoutGivesHiddenSpaceBack_data();
  void layoutGivesHiddenSpaceBack();
  void actionsCaptionsAndInitialStates_data();
  void actionsCaptionsAndInitialStates();
  void captionStaysAfterTitleChange();
  void closingIsNeverRefused_data();
  void closingIsNeverRefused();
  void destructionOrderAndDisconnect_data();
  void destructionOrderAndDisconnect();
  void isMainBrowserFrame_data();
  void isMainBrowserFrame();

  // Browser events (TestMainFormEvents.cpp).
  void loadingFollowsMainFrameOnly_data();
  void loadingFollowsMainFrameOnly();
  void addressFollowsMainFrameOnly_data();
  void addressFollowsMainFrameOnly();
  void statusMessageFromEveryBrowser_data();
  void statusMessageFromEveryBrowser();
  void downloadProgress_data();
  void downloadProgress();
  void downloadProposedInProgramFolder_data();
  void downloadProposedInProgramFolder();
  void popupGetsTheWindowsClient();
  void homeRequestsRewritten_data();
  void homeRequestsRewritten();
  void proofMadeForTheAddressSent_data();
  void proofMadeForTheAddressSent();
  void portalHttps_data();
  void portalHttps();
  void certificateErrorRefused();
  void contextMenuLosesFifthItem_data();
  void contextMenuLosesFifthItem();
  void otherContextMenuCommandsLeftToEngine_data();
  void otherContextMenuCommandsLeftToEngine();
  void inspectElement_data();
  void inspectElement();
  void processMessages_data();
  void processMessages();
  void renderProcessEnds_data();
  void renderProcessEnds();
  void repeatedEndsFallBackToTheLoginPage();
  void popupThatCannotComeBackCloses_data();
  void popupThatCannotComeBackCloses();
  void typedFieldsComeBack_data();
  void typedFieldsComeBack();
  void recoveryPlan_data();
  void recoveryPlan();
  void eventsOffTheMainThreadAreRefused();

  // A page's file dialogs, open and locked down (TestMainFormFileDialog.cpp).
  void fileDialogs_data();
  void fileDialogs();

  // Pages that cannot be reached, forms never sent twice (TestMainFormNetwork.cpp).
  void unreachablePageIsRetried_data();
  void unreachablePageIsRetried();
  void retriesBackOffUntilAnAnswer();
  void navigationElsewhereDropsThePlannedTry();
  void networkBackTriesAtOnce();
  void tryNowIsTheProgramsOwnLoad_data();
  void tryNowIsTheProgramsOwnLoad();
  void retryPage();
  void retrySchedule();
  void crashAfterAFormLoadsTheLoginPage_data();
  void crashAfterAFormLoadsTheLoginPage();
  void reloadAsksBeforeSendingAgain_data();
  void reloadAsksBeforeSendingAgain();
  void pageClosingItself_data();
  void pageClosingItself();
  void noAnswerCountsAsTimedOut_data();
  void noAnswerCountsAsTimedOut();

  // Commands and the address box (TestMainFormCommands.cpp).
  void commandsWithBrowser_data();
  void commandsWithBrowser();
  void commandsWithoutBrowser_data();
  void commandsWithoutBrowser();
  void commandsWithoutHost_data();
  void commandsWithoutHost();
  void updateRules_data();
  void updateRules();
  void idleUpdatesFollowVisibleToolbar();
  void zoomSteps_data();
  void zoomSteps();
  void devToolsToggle_data();
  void devToolsToggle();
  void sourceAndTextPages_data();
  void sourceAndTextPages();
  void pendingPagesOutliveTheWindow();
  void addressBoxEnter_data();
  void addressBoxEnter();

  // The end of an idle session (TestMainFormSession.cpp).
  void idleCountdown_data();
  void idleCountdown();
  void sessionReset_data();
  void sessionReset();
  void idleTimeEndsTheSession_data();
  void idleTimeEndsTheSession();

  // The candidate's zoom (TestMainFormZoom.cpp).
  void zoomKeysAndWheel_data();
  void zoomKeysAndWheel();
  void zoomStaysWithItsHost_data();
  void zoomStaysWithItsHost();
};

// Every command of the window by its field name, in the action list's order.
QList<QPair<QString, TAction*>> Commands(TMainForm& form);
