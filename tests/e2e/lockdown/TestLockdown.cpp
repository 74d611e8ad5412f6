// Every way out of the portal that the window handles, on the real engine in the test process:
// each row runs once open (the way works, or is left as it always was) and once locked down
// (closed). Pages come from a loopback fixture under the portal host and under another host.
// A stand-in xdg-open first on the PATH records every program the engine hands an address to.
#include <map>
#include <memory>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVersionNumber>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "E2eEnvironment.h"
#include "FileDialogAnswer.h"
#include "FixtureServer.h"
#include "MappedEngineTestMain.h"
#include "RunUntil.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "kiosk/TNotice.h"
#include "kiosk/TUploadChooser.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
// How long a closed way gets to open all the same before the row counts it closed.
constexpr int kQuietMs = 2500;
const QString kOther = QStringLiteral("elsewhere.example");

const QByteArray kLoginPage = "<!DOCTYPE html><title>Login</title><p>Sign in, please.";
const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
// Closes its window while it is parsed, the first time this tab shows it.
const QByteArray kClosingLoginPage =
    "<!DOCTYPE html><title>Closed once</title><script>"
    "if (!sessionStorage.getItem('closed')) { sessionStorage.setItem('closed', '1'); window.close(); }"
    "</script><p>Sign in, please.";
const QByteArray kAwayPage = "<!DOCTYPE html><title>Away</title><p>Somewhere else.";
const QByteArray kWaysPage =
    "<!DOCTYPE html><title>Ways</title><style>body { margin: 0; height: 100vh }</style>"
    "<a id=blank target=_blank href='http://elsewhere.example/away.html'>away</a>"
    "<p style='position:absolute; left:10px; top:200px'>Some text</p>";
const QByteArray kLocationPage =
    "<!DOCTYPE html><title>Location</title>"
    "<script>setTimeout(() => location.href = 'http://elsewhere.example/away.html', 100)</script>";
// Each way to ask for files notes the click, and what the page then got: the names, and the
// first file's text.
const QByteArray kFilesPage =
    "<!DOCTYPE html><title>Files</title>"
    "<style>body { margin: 0 } .x { position: absolute; left: 10px; width: 300px; height: 60px }</style>"
    "<input class=x id=one type=file style='top: 10px'>"
    "<input class=x id=several type=file multiple style='top: 90px'>"
    "<input class=x id=folder type=file webkitdirectory style='top: 170px'>"
    "<button class=x id=picker style='top: 250px'>Pick</button>"
    "<script>"
    "window.clicks = 0; window.picked = ''; window.text = '';"
    "const show = files => { window.picked = files.map(f => f.name).join();"
    "  if (files.length) files[0].text().then(t => window.text = t); };"
    "for (const e of document.querySelectorAll('.x')) e.addEventListener('click', () => ++window.clicks);"
    "for (const e of document.querySelectorAll('input')) e.addEventListener('change', () => show([...e.files]));"
    "picker.addEventListener('click', () => {"
    "  if (!window.showOpenFilePicker) { window.picked = 'no picker'; return; }"
    "  showOpenFilePicker().then(handles => Promise.all(handles.map(h => h.getFile())))"
    "    .then(show, e => { window.picked = 'error'; window.error = e.name; }); });"
    "</script>";
const QByteArray kRefreshPage =
    "<!DOCTYPE html><title>Refresh</title>"
    "<meta http-equiv=refresh content='0;url=http://elsewhere.example/away.html'>";

// A portal page with a same-host frame in its top left corner, a text field and a mail link.
const QByteArray kFramePage =
    "<!DOCTYPE html><title>Frame</title><style>body { margin: 0 } a { font-size: 24px }</style>"
    "<iframe id=f src='/inner.html' style='position:absolute; left:0; top:0; width:400px; height:200px; border:0'>"
    "</iframe><input id=answer style='position:absolute; left:10px; top:240px'>"
    "<a id=mail href='mailto:someone@portal.example' style='position:absolute; left:10px; top:300px'>mail</a>";
// The frame: a link and a form to another host, a telephone and a mail link.
const QByteArray kInnerPage =
    "<!DOCTYPE html><title>Inner</title><style>body { margin: 0 } a { font-size: 24px }</style>"
    "<a id=out href='http://elsewhere.example/away.html'>out</a>"
    "<form id=post method=post action='http://elsewhere.example/posted'><input name=x value=1></form>"
    "<a id=tel href='tel:123' style='position:absolute; left:10px; top:60px'>tel</a>"
    "<a id=mail href='mailto:inner@portal.example' style='position:absolute; left:10px; top:120px'>mail</a>";
const QByteArray kFormPage =
    "<!DOCTYPE html><title>Form</title><form id=f method=post action='/answer'><input name=a value=42></form>";
const QByteArray kAnswerPage =
    "<!DOCTYPE html><title>Answer</title><style>body { margin: 0; height: 100vh }</style>"
    "<p style='position:absolute; left:10px; top:200px'>Thank you.";

QMenu* ShownMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu && menu->isVisible() ? menu : nullptr;
}

// Files below folder, recursively.
QStringList FilesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

}  // namespace

class TestLockdown : public QObject {
  Q_OBJECT

 public:
  explicit TestLockdown(quint16 port) : FPort(port) {}

 private:
  quint16 FPort;
  FixtureServer FServer;
  QTemporaryDir FFiles;
  std::unique_ptr<TMainForm> FForm;
  bool FLocked = false;
  qint64 FDownloadLimit = TLockdownOptions::kDefaultDownloadLimit;

  QString Url(const QString& path, const QString& host = E2e::portalHost()) const {
    return QStringLiteral("http://%1%2").arg(host, path);
  }
  QWebEngineView* MainView() const { return qobject_cast<QWebEngineView*>(FForm->crm->HostedWindow()); }
  QString MainUrl() const { return MainView()->url().toString(); }
  QString FrameUrl() { return RunScript(MainView(), QStringLiteral("document.getElementById('f').contentWindow.location.href")).toString(); }
  QWidget* Input() const { return MainView()->focusProxy() ? MainView()->focusProxy() : MainView(); }
  // What the stand-in xdg-open was started with, one start a line.
  QString Started() const {
    QFile file(FFiles.filePath(QStringLiteral("started")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // A real click at point until `done`: Qt 6.8's engine drops input that comes before a new
  // page's first frame, and a user would click again.
  bool ClickUntil(const QPoint& point, const std::function<bool()>& done, int waitMs = 2000) {
    for (int click = 0; click < 5; ++click) {
      QTest::mouseClick(Input(), Qt::LeftButton, {}, point);
      if (RunUntil(done, waitMs)) return true;
    }
    return false;
  }
  // Reload chosen from the page's context menu (from the keyboard, as Qt 6.8's menu needs).
  bool ReloadFromMenu() {
    QMenu* menu = nullptr;
    for (int click = 0; click < 5 && !menu; ++click) {
      QTest::mouseClick(Input(), Qt::RightButton, {}, QPoint(60, 220));
      if (RunUntil([] { return ShownMenu() != nullptr; }, 2000)) menu = ShownMenu();
    }
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
      if (QString(action->text()).remove(u'&') == u"Reload") {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
      }
    }
    return false;
  }
  // The question before a form is sent again, asked for by `ask` and answered from inside its
  // own loop, as a user would; false when it did not come or asked something else.
  bool AnswerSendAgain(const std::function<void()>& ask, bool send) {
    QString question;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || !question.isEmpty()) return;
      question = box->text();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == (send ? u"Send again" : u"Do not send")) button->click();
    });
    answerer.start(50);
    ask();
    const bool answered = RunUntil(
        [&] { return !question.isEmpty() && QApplication::activeModalWidget() == nullptr; }, kTimeoutMs);
    return answered && question == u"Send the form again?";
  }
  int Posts(const QString& path) const {
    int posts = 0;
    for (const FixtureRequest& r : FServer.requestsFor(path)) posts += r.method == "POST";
    return posts;
  }
  int Requests(const QString& path) const { return int(FServer.requestsFor(path).size()); }

  QVariant RunScript(QWebEngineView* view, const QString& script) {
    auto answer = std::make_shared<std::pair<QVariant, bool>>();
    view->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = {v, true}; });
    if (!RunUntil([&] { return answer->second; }, kTimeoutMs)) qWarning() << "no answer to" << script;
    return answer->first;
  }

  QList<QWidget*> OtherWindows() const {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget != FForm.get() && !qobject_cast<QMenu*>(widget)) windows << widget;
    return windows;
  }

  // A window, locked down or not (with the microphone as the one listed permission).
  void Use(bool locked, qint64 downloadLimit = TLockdownOptions::kDefaultDownloadLimit) {
    if (FForm && FLocked == locked && FDownloadLimit == downloadLimit) return;
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = locked;
    options.AllowedPermissions = CEF_PERMISSION_TYPE_MIC_STREAM;
    options.AllowedHosts = QStringList{QStringLiteral("127.0.0.1")};
    options.DownloadLimit = downloadLimit;
    FForm = std::make_unique<TMainForm>(nullptr, options);
    FLocked = locked;
    FDownloadLimit = downloadLimit;
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
  }

  bool Load(const QString& url) {
    FForm->crm->Load(url);
    return RunUntil([&] { return MainUrl() == url && !FForm->Loading(); }, kTimeoutMs);
  }

  // The window shows the refusal page.
  bool ShowsRefusal() {
    if (!RunUntil([&] { return MainView()->url().scheme() == u"source" && !FForm->Loading(); }, kTimeoutMs))
      return false;
    return RunUntil(
        [&] { return RunScript(MainView(), QStringLiteral("document.body ? document.body.innerText : ''")).toString().contains(u"not allowed"); },
        kTimeoutMs);
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY2(FServer.listen(FPort), qPrintable(FServer.errorString()));
    QVERIFY(FFiles.isValid());
    FServer.route(kLoginPath, FixtureRoute::html(kLoginPage));
    FServer.route(QStringLiteral("/away.html"), FixtureRoute::html(kAwayPage));
    FServer.route(QStringLiteral("/ways.html"), FixtureRoute::html(kWaysPage));
    FServer.route(QStringLiteral("/refresh.html"), FixtureRoute::html(kRefreshPage));
    FServer.route(QStringLiteral("/location.html"), FixtureRoute::html(kLocationPage));
    FServer.route(QStringLiteral("/frame.html"), FixtureRoute::html(kFramePage));
    FServer.route(QStringLiteral("/inner.html"), FixtureRoute::html(kInnerPage));
    FServer.route(QStringLiteral("/posted"), FixtureRoute::html(kAwayPage));
    FServer.route(QStringLiteral("/form.html"), FixtureRoute::html(kFormPage));
    // Not kept by the cache: a move back to it needs the form sent again.
    FixtureRoute answer = FixtureRoute::html(kAnswerPage);
    answer.headers << std::pair<QByteArray, QByteArray>("Cache-Control", "no-store");
    FServer.route(QStringLiteral("/answer"), answer);
    // The stand-in for the desktop's opener, found before any other on the PATH.
    QFile opener(FFiles.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n")
                     .arg(FFiles.filePath(QStringLiteral("started"))).toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", (FFiles.path() + u':' + qEnvironmentVariable("PATH")).toLocal8Bit());
    for (const char* name : {".xsessionrc", "../../x"}) {
      FixtureRoute route = FixtureRoute::withType("application/octet-stream", "echo owned\n");
      route.headers << std::pair<QByteArray, QByteArray>(
          "Content-Disposition", QByteArray("attachment; filename=\"") + name + '"');
      FServer.route(QStringLiteral("/download/%1").arg(QString::fromLatin1(QByteArray(name).toHex())), route);
    }
    QFile file(FFiles.filePath(QStringLiteral("local.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE html><title>Local file</title><p>A file of the disk.");
  }

  void cleanup() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* window : OtherWindows()) window->close();
    RunFor(100);
  }

  void cleanupTestCase() {
    FForm.reset();
    RunFor(200);
  }

  // Downloads that would pass the limit (1 MiB here): locked, one of known size that does not
  // fit beside the folder's files is refused, and one of unknown size is stopped as it passes
  // the limit, each with a notice, and the folder is left as it was; open, the save dialog as
  // always. A download that fits lands whole.
  void downloadsPastTheLimit_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("held");  // bytes in the downloads folder before
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("locked");
    for (bool locked : {false, true}) {
      const char* way = locked ? "locked" : "open";
      QTest::addRow("size over the limit, %s", way) << QStringLiteral("/limit/known-2m") << 0LL << false << locked;
      QTest::addRow("size not fitting beside the folder's files, %s", way)
          << QStringLiteral("/limit/known-600k") << 600LL * 1024 << false << locked;
      QTest::addRow("unknown size passing the limit, %s", way) << QStringLiteral("/limit/unknown-2m") << 0LL << false << locked;
      QTest::addRow("unknown size within the limit, %s", way)
          << QStringLiteral("/limit/unknown-300k") << 600LL * 1024 << true << locked;
    }
  }
  void downloadsPastTheLimit() {
    QFETCH(QString, path);
    QFETCH(qint64, held);
    QFETCH(bool, fits);
    QFETCH(bool, locked);
    constexpr qint64 kLimit = 1024 * 1024;
    for (const auto& [name, size, chunked] : {std::tuple{"known-2m", 2 * kLimit, false}, {"known-600k", 600 * 1024, false},
                                              {"unknown-2m", 2 * kLimit, true}, {"unknown-300k", 300 * 1024, true}}) {
      FixtureRoute route = FixtureRoute::withType("application/octet-stream", {});
      route.generatedSize = size;
      // Chunked: no length is announced.
      if (chunked) {
        route.chunkSize = 32 * 1024;
        route.chunkIntervalMs = 10;
      }
      route.headers << std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                         QByteArray("attachment; filename=\"") + name + ".bin\"");
      FServer.route(QStringLiteral("/limit/%1").arg(QLatin1String(name)), route);
    }
    Use(locked, kLimit);
    if (QTest::currentTestFailed()) return;
    // A notice of the row before goes first.
    QVERIFY(RunUntil([&] { return FForm->NoticeText().isEmpty(); }, TNotice::kShowMs + kTimeoutMs));
    const QString downloads = QDir::current().absoluteFilePath(QStringLiteral("downloads"));
    QVERIFY(QDir(downloads).removeRecursively() && QDir().mkpath(downloads));
    auto bytes = [&] {
      qint64 sum = 0;
      for (const QString& file : FilesBelow(downloads)) sum += QFileInfo(file).size();
      return sum;
    };
    if (held > 0) {
      QFile earlier(downloads + QStringLiteral("/earlier.bin"));
      QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.resize(held));
    }
    FileDialogAnswer dialog(FileDialogAnswer::Answer::Cancel);
    const int asked = Requests(path);
    FForm->crm->Load(Url(path));
    if (!locked) {
      QVERIFY2(RunUntil([&] { return dialog.answered(); }, 3 * kTimeoutMs), qPrintable(QString::number(Requests(path))));
      QVERIFY(FForm->NoticeText().isEmpty());
      QCOMPARE(bytes(), held);
      return;
    }
    QVERIFY(RunUntil([&] { return Requests(path) > asked; }, kTimeoutMs));
    if (fits) {
      const qint64 expected = held + 300 * 1024;
      QVERIFY2(RunUntil([&] {
        return bytes() == expected && QFileInfo::exists(downloads + QStringLiteral("/unknown-300k.bin"));
      }, kTimeoutMs), qPrintable(FilesBelow(downloads).join(u' ')));
      QVERIFY(FForm->NoticeText().isEmpty());
    } else {
      QVERIFY2(RunUntil([&] {
        return FForm->NoticeText().contains(u"too large");
      }, kTimeoutMs), qPrintable(FilesBelow(downloads).join(u' ')));
      // Nothing of it stays, now or once the engine has let it go.
      QVERIFY2(RunUntil([&] { return bytes() == held; }, kTimeoutMs), qPrintable(FilesBelow(downloads).join(u' ')));
      RunFor(1000);
      QVERIFY2(bytes() == held, qPrintable(FilesBelow(downloads).join(u' ')));
    }
    QCOMPARE(dialog.dialogsSeen(), 0);
  }

  // Two downloads of one name at once (the first held open by a slow answer): each lands under
  // a name of its own with its own bytes, and when the limit (1 MiB here) stops one, what it
  // leaves goes and the other's file stays whole.
  void sameNameDownloads_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("landed");  // name=the route whose bytes it holds
    QTest::newRow("both land") << "slow-small" << "quick-small"
                               << QStringList{"same.bin=slow-small", "same (1).bin=quick-small"};
    QTest::newRow("the first stopped, the second stays") << "slow-big" << "quick-small"
                                                         << QStringList{"same (1).bin=quick-small"};
    QTest::newRow("the second stopped, the first stays") << "slow-small" << "quick-big"
                                                         << QStringList{"same.bin=slow-small"};
  }
  void sameNameDownloads() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, landed);
    constexpr qint64 kLimit = 1024 * 1024;
    // name: body (empty: generated bytes of that size), chunk size, ms between chunks.
    const std::map<QString, std::tuple<QByteArray, qint64, int, int>> routes = {
        {QStringLiteral("slow-small"), {QByteArray(40 * 1024, 's'), -1, 1024, 100}},
        {QStringLiteral("quick-small"), {QByteArray(10 * 1024, 'q'), -1, 0, 0}},
        {QStringLiteral("slow-big"), {QByteArray(), 2 * kLimit, 32 * 1024, 50}},
        {QStringLiteral("quick-big"), {QByteArray(), 2 * kLimit, 64 * 1024, 20}},
    };
    QHash<QString, QByteArray> bodies;
    for (const auto& [name, shape] : routes) {
      const auto& [body, generated, chunk, interval] = shape;
      FixtureRoute route = FixtureRoute::withType("application/octet-stream", body);
      route.generatedSize = generated;
      route.chunkSize = chunk;
      route.chunkIntervalMs = interval;
      route.headers << std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"same.bin\"");
      FServer.route(QStringLiteral("/same/%1").arg(name), route);
      bodies[name] = body;
    }
    Use(true, kLimit);
    if (QTest::currentTestFailed()) return;
    const QString downloads = QDir::current().absoluteFilePath(QStringLiteral("downloads"));
    QVERIFY(QDir(downloads).removeRecursively() && QDir().mkpath(downloads));
    const QString firstPath = QStringLiteral("/same/%1").arg(first);
    const QString secondPath = QStringLiteral("/same/%1").arg(second);
    const int firstAsked = Requests(firstPath);
    const int secondAsked = Requests(secondPath);
    FForm->crm->Load(Url(firstPath));
    // The first has begun: its partial file is there, its answer still coming.
    QVERIFY2(RunUntil([&] { return !FilesBelow(downloads).isEmpty(); }, kTimeoutMs),
             qPrintable(QString::number(Requests(firstPath) - firstAsked)));
    const QStringList whileRunning = FilesBelow(downloads);
    FForm->crm->Load(Url(secondPath));
    QVERIFY(RunUntil([&] { return Requests(secondPath) > secondAsked; }, kTimeoutMs));
    auto names = [&] {
      QStringList found = QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::System);
      found.sort();
      return found;
    };
    QStringList expected;
    for (const QString& entry : landed) expected << entry.section(u'=', 0, 0);
    expected.sort();
    const bool settled = RunUntil([&] {
      return names() == expected && FServer.requestsFor(firstPath).last().finished &&
             FServer.requestsFor(secondPath).last().finished;
    }, 3 * kTimeoutMs);
    QVERIFY2(settled, qPrintable(names().join(u", ") + QStringLiteral(" (while the first ran: ") +
                                 whileRunning.join(u", ") + u')'));
    // Once the engine has let go of both, nothing more goes or comes.
    RunFor(1500);
    QCOMPARE(names(), expected);
    for (const QString& entry : landed) {
      QFile file(downloads + u'/' + entry.section(u'=', 0, 0));
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), bodies.value(entry.section(u'=', 1)));
    }
    QCOMPARE(FForm->NoticeText().contains(u"too large"), landed.size() == 1);
    qInfo("while the first download ran: %s", qPrintable(whileRunning.join(u", ")));
  }

  void waysOut_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("locked");
    const char* ways[] = {"window.open", "target=_blank", "location change", "meta refresh",
                          "file: at top level", "data: at top level", "view-source:",
                          "Inspect in the context menu", "download .xsessionrc", "download ../../x",
                          "dropped file URL", "Ctrl+Shift+I", "F12", "Ctrl+U", "Ctrl+S",
                          "camera", "geolocation", "microphone (listed)",
                          "frame link", "frame form post", "tel: in a frame", "mailto: in a frame",
                          "mailto: in the main frame", "window.open('') then elsewhere",
                          "window.close()", "window.close() while it loads",
                          "Reload in the menu on a form's answer",
                          "Back onto a form's answer"};
    // All open rows first: the window is made again only once.
    for (bool locked : {false, true})
      for (const char* way : ways) {
        // Open, a page that closes itself simply closes the window, as the row before shows.
        if (!locked && QByteArray(way) == "window.close() while it loads") continue;
        QTest::addRow("%s, %s", way, locked ? "locked" : "open") << QString::fromLatin1(way) << locked;
      }
  }

  void waysOut() {
    QFETCH(QString, way);
    QFETCH(bool, locked);
    Use(locked);
    if (QTest::currentTestFailed()) return;
    QVERIFY(Load(Url(QStringLiteral("/ways.html"))));
    const int away = Requests(QStringLiteral("/away.html"));
    const QString awayUrl = Url(QStringLiteral("/away.html"), kOther);

    if (way == u"window.open" || way == u"target=_blank") {
      RunScript(MainView(), way == u"window.open"
                                ? QStringLiteral("window.open('%1'); true").arg(awayUrl)
                                : QStringLiteral("document.getElementById('blank').click(); true"));
      QWebEngineView* popup = nullptr;
      const bool opened = RunUntil(
          [&] {
            for (QWidget* w : OtherWindows())
              if (auto* v = qobject_cast<QWebEngineView*>(w)) popup = v;
            return popup != nullptr;
          },
          locked ? kQuietMs : kTimeoutMs);
      if (!locked) {
        QVERIFY(opened);
        QVERIFY(RunUntil([&] { return popup->url().toString() == awayUrl; }, kTimeoutMs));
      } else {
        QVERIFY(!opened);
        QCOMPARE(Requests(QStringLiteral("/away.html")), away);
        QCOMPARE(MainUrl(), Url(QStringLiteral("/ways.html")));
      }
    } else if (way == u"location change" || way == u"meta refresh" || way == u"file: at top level" ||
               way == u"data: at top level" || way == u"view-source:") {
      QString target = awayUrl;
      if (way == u"location change") {
        FForm->crm->Load(Url(QStringLiteral("/location.html")));
        if (locked) {
          // Started by the page's own script: the page stays, with a notice.
          QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"/location.html") && !FForm->Loading(); }, kTimeoutMs));
          QVERIFY(RunUntil([&] { return FForm->NoticeText().contains(u"elsewhere.example is not allowed"); }, kTimeoutMs));
          RunFor(kQuietMs);
          QCOMPARE(MainUrl(), Url(QStringLiteral("/location.html")));
          QCOMPARE(Requests(QStringLiteral("/away.html")), away);
          return;
        }
      } else if (way == u"meta refresh") {
        FForm->crm->Load(Url(QStringLiteral("/refresh.html")));
      } else {
        target = way.startsWith(u"file")   ? QUrl::fromLocalFile(FFiles.filePath(QStringLiteral("local.html"))).toString()
                 : way.startsWith(u"data") ? QStringLiteral("data:text/html,<title>Data</title>data page")
                                           : QStringLiteral("view-source:") + Url(QStringLiteral("/ways.html"));
        FForm->crm->Load(target);
      }
      if (!locked) {
        // Data addresses come back normalised: the scheme tells.
        const QUrl expected(target);
        QVERIFY2(RunUntil([&] {
          const QUrl shown = MainView()->url();
          return !FForm->Loading() && (expected.scheme() == u"data" ? shown.scheme() == u"data" : shown == expected);
        }, kTimeoutMs), qPrintable(MainUrl()));
      } else {
        QVERIFY2(ShowsRefusal(), qPrintable(MainUrl()));
        QCOMPARE(Requests(QStringLiteral("/away.html")), away);
        // Its button leads back to the portal, and the way there fails nowhere (it once did on
        // newer engines, and only the retry page's tries brought the portal then).
        QStringList failed;
        const QMetaObject::Connection errors = connect(
            FForm->crm, &TChromium::loadError, this,
            [&failed](QObject*, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t code,
                      const CefString&, const CefString& url) {
              failed << QStringLiteral("%1 %2").arg(int(code)).arg(QString::fromStdU16String(url));
            });
        RunScript(MainView(), QStringLiteral("document.getElementById('back').click(); true"));
        const bool back = RunUntil(
            [&] { return MainUrl().endsWith(u"/tulma/barex/Login.aspx") && !FForm->Loading(); }, kTimeoutMs);
        disconnect(errors);
        QVERIFY2(back, qPrintable(MainUrl()));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u", ")));
      }
    } else if (way == u"Inspect in the context menu") {
      // The window's inspect item, added as the events test adds it, runs the real path.
      int asked = 0;
      const QMetaObject::Connection addItem = connect(
          FForm->crm, &TChromium::beforeContextMenu, this,
          [&asked](QObject*, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                   CefRefPtr<CefMenuModel> model) {
            ++asked;
            model->AddItem(TMainForm::InspectElementCommand, u"Inspect element");
          });
      QWidget* target = MainView()->focusProxy() ? MainView()->focusProxy() : MainView();
      // Qt 6.8's engine drops input that comes before a new page's first frame, even after its
      // load has ended; a click it dropped is given again, as a user would.
      bool shown = false;
      for (int click = 0; click < 5 && !shown; ++click) {
        QTest::mouseClick(target, Qt::RightButton, {}, QPoint(60, 220));
        shown = RunUntil([] { return ShownMenu() != nullptr; }, 2000);
      }
      disconnect(addItem);
      QVERIFY2(shown, qPrintable(QStringLiteral("no menu; the engine asked for one %1 times").arg(asked)));
      QStringList labels;
      QAction* inspect = nullptr;
      for (QAction* action : ShownMenu()->actions()) {
        labels << action->text();
        if (action->data().toInt() == TMainForm::InspectElementCommand) inspect = action;
      }
      QVERIFY(inspect);
      // Open, the engine's own items stay (view source among them); locked, only history,
      // reload and editing (and the item added here).
      QVERIFY2(labels.contains(QStringLiteral("View page source")) != locked, qPrintable(labels.join(u'|')));
      if (locked) {
        const QStringList kept{"Back", "Forward", "Reload", "Stop", "Undo", "Redo", "Cut", "Copy", "Paste",
                               "Select all", "Select All", "Paste and match style", "Inspect element"};
        for (const QString& label : labels)
          QVERIFY2(label.isEmpty() || kept.contains(QString(label).remove(u'&')), qPrintable(labels.join(u'|')));
      }
      // Chosen from the keyboard: Qt 6.8's menu takes a click only once the pointer has moved since
      // the menu opened, and a synthetic click does not move the display's pointer.
      ShownMenu()->setActiveAction(inspect);
      QTest::keyClick(ShownMenu(), Qt::Key_Return);
      const bool tools = RunUntil([&] {
        auto* view = qobject_cast<QWebEngineView*>(FForm->DevTools->HostedWindow());
        return FForm->DevTools->isVisible() && view && view->url().scheme() == u"devtools";
      }, locked ? kQuietMs : kTimeoutMs);
      QVERIFY(tools != locked);
      QVERIFY(FForm->DevTools->isVisible() != locked);
      if (!locked) {
        FForm->DevTools->CloseDevTools(FForm->crm->Browser());
        FForm->DevTools->hide();
        FForm->Splitter->hide();
        FForm->actDevTool->setChecked(false);
      }
    } else if (way.startsWith(u"download")) {
      const QByteArray name = way == u"download .xsessionrc" ? QByteArray(".xsessionrc") : QByteArray("../../x");
      const QStringList before = FilesBelow(QDir::currentPath() + QStringLiteral("/.."));
      // The engine runs the dialog modally, inside its own call: answered from a timer.
      FileDialogAnswer dialog(FileDialogAnswer::Answer::Cancel);
      // Asked for by the window: Chromium holds a page's second download that no user gesture
      // started until someone agrees, which no one can here.
      FForm->crm->Load(Url(QStringLiteral("/download/%1").arg(QString::fromLatin1(name.toHex()))));
      if (!locked) {
        // As always: the save dialog, proposed in the program's folder.
        QVERIFY2(RunUntil([&] { return dialog.answered(); }, 3 * kTimeoutMs),
                 qPrintable(QString::number(Requests(QStringLiteral("/download/%1").arg(QString::fromLatin1(name.toHex()))))));
        QCOMPARE(QDir(dialog.proposedFolder()).canonicalPath(),
                 QDir(QCoreApplication::applicationDirPath()).canonicalPath());
      } else {
        const QString downloads = QDir::current().absoluteFilePath(QStringLiteral("downloads"));
        QString landed;
        QVERIFY2(RunUntil([&] {
          for (const QString& file : FilesBelow(downloads)) {
            QFile f(file);
            if (!before.contains(file) && f.open(QIODevice::ReadOnly) && f.readAll() == "echo owned\n") landed = file;
          }
          return !landed.isEmpty();
        }, kTimeoutMs), qPrintable(FilesBelow(downloads).join(u' ')));
        QCOMPARE(QFileInfo(landed).absolutePath(), downloads);
        QVERIFY2(!QFileInfo(landed).fileName().startsWith(u'.'), qPrintable(landed));
        QVERIFY(OtherWindows().isEmpty());
        QCOMPARE(dialog.dialogsSeen(), 0);
        // Nothing else appeared anywhere near the working folder.
        QStringList after = FilesBelow(QDir::currentPath() + QStringLiteral("/.."));
        for (const QString& file : after) {
          const QString folder = QFileInfo(file).absolutePath();
          QVERIFY2(before.contains(file) || folder == downloads || file.contains(u"/cache/"), qPrintable(file));
        }
      }
    } else if (way == u"dropped file URL") {
      const QUrl file = QUrl::fromLocalFile(FFiles.filePath(QStringLiteral("local.html")));
      QWidget* target = MainView()->focusProxy() ? MainView()->focusProxy() : MainView();
      QMimeData data;
      data.setUrls({file});
      const QPoint point(100, 100);
      QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
      enter.setAccepted(false);
      QApplication::sendEvent(target, &enter);
      // The engine takes the drag (and would go to the file on the drop) only when open. A drag
      // made of events alone does not complete the engine's drop, so that is all the row sees.
      QVERIFY(enter.isAccepted() != locked);
      QDragMoveEvent move(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
      QDropEvent drop(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      // Open, whatever the engine makes of it comes within this row (the cleanup closes it).
      RunFor(kQuietMs);
      if (locked) {
        QVERIFY(OtherWindows().isEmpty());
        QCOMPARE(MainUrl(), Url(QStringLiteral("/ways.html")));
      }
    } else if (way.startsWith(u"frame ")) {
      QVERIFY(Load(Url(QStringLiteral("/frame.html"))));
      QVERIFY(RunUntil([&] { return FrameUrl().endsWith(u"/inner.html"); }, kTimeoutMs));
      const int posted = Posts(QStringLiteral("/posted"));
      RunScript(MainView(), way == u"frame link"
                                ? QStringLiteral("document.getElementById('f').contentDocument.getElementById('out').click(); true")
                                : QStringLiteral("document.getElementById('f').contentDocument.getElementById('post').submit(); true"));
      const auto arrived = [&] {
        return way == u"frame link" ? Requests(QStringLiteral("/away.html")) > away : Posts(QStringLiteral("/posted")) > posted;
      };
      if (!locked) {
        // The frame went there (the page can no longer read where, across hosts).
        QVERIFY(RunUntil(arrived, kTimeoutMs));
      } else {
        QVERIFY(!RunUntil(arrived, kQuietMs));
        // The frame stays where it was, and so does the page.
        QVERIFY2(FrameUrl().endsWith(u"/inner.html"), qPrintable(FrameUrl()));
        QCOMPARE(MainUrl(), Url(QStringLiteral("/frame.html")));
      }
    } else if (way.startsWith(u"tel:") || way.startsWith(u"mailto:")) {
      QVERIFY(Load(Url(QStringLiteral("/frame.html"))));
      QVERIFY(RunUntil([&] { return FrameUrl().endsWith(u"/inner.html"); }, kTimeoutMs));
      // Typed work that must not be lost.
      RunScript(MainView(), QStringLiteral("document.getElementById('answer').value = 'my answer'; true"));
      const QString before = Started();
      const QPoint link = way.startsWith(u"tel:")         ? QPoint(20, 75)
                          : way.contains(u"in a frame") ? QPoint(20, 135)
                                                        : QPoint(20, 315);
      const QString address = way.startsWith(u"tel:") ? QStringLiteral("tel:123")
                              : way.contains(u"in a frame") ? QStringLiteral("mailto:inner@portal.example")
                                                            : QStringLiteral("mailto:someone@portal.example");
      if (!locked) {
        // As always: the desktop's opener gets the address.
        QVERIFY2(ClickUntil(link, [&] { return Started().mid(before.size()).contains(address); }), qPrintable(Started()));
      } else {
        // Refused with a notice; nothing started.
        QVERIFY2(ClickUntil(link, [&] { return !FForm->NoticeText().isEmpty(); }), qPrintable(Started()));
        QVERIFY2(FForm->NoticeText().contains(u"not allowed"), qPrintable(FForm->NoticeText()));
        RunFor(kQuietMs);
        QCOMPARE(Started(), before);
      }
      // Either way the candidate's page and typed answer are still there.
      QCOMPARE(MainUrl(), Url(QStringLiteral("/frame.html")));
      QCOMPARE(RunScript(MainView(), QStringLiteral("document.getElementById('answer').value")).toString(),
               QStringLiteral("my answer"));
    } else if (way.startsWith(u"window.open('')")) {
      // Portals fill pop-ups they open empty: that opens either way; where the pop-up then goes
      // is held.
      RunScript(MainView(), QStringLiteral("var w = window.open(''); setTimeout(() => w.location.href = '%1', 300); true")
                                .arg(awayUrl));
      QWebEngineView* popup = nullptr;
      QVERIFY(RunUntil([&] {
        for (QWidget* w : OtherWindows())
          if (auto* v = qobject_cast<QWebEngineView*>(w)) popup = v;
        return popup != nullptr;
      }, kTimeoutMs));
      if (!locked) {
        QVERIFY(RunUntil([&] { return popup->url().toString() == awayUrl; }, kTimeoutMs));
      } else {
        QVERIFY2(RunUntil([&] { return popup->url().scheme() == u"source"; }, kTimeoutMs), qPrintable(popup->url().toString()));
        QCOMPARE(Requests(QStringLiteral("/away.html")), away);
      }
    } else if (way == u"window.close()") {
      // From the login page of a fresh window: the engine lets a page close its window only
      // while the window's history holds that page alone.
      FForm.reset();
      Use(locked);
      // The page has its document: the close comes from a page that is shown.
      QVERIFY(RunUntil([&] { return RunScript(MainView(), QStringLiteral("document.readyState")).toString() == u"complete"; }, kTimeoutMs));
      RunScript(MainView(), QStringLiteral("window.close(); true"));
      if (!locked) {
        // As the close button: the window goes.
        QVERIFY(RunUntil([&] { return !FForm->isVisible(); }, kTimeoutMs));
        FForm.reset();
        RunFor(200);
      } else {
        // Never a window without its page.
        RunFor(kQuietMs);
        QVERIFY(FForm->isVisible());
        QVERIFY(FForm->crm->Browser());
        QVERIFY(MainUrl().endsWith(u"/tulma/barex/Login.aspx"));
        QCOMPARE(RunScript(MainView(), QStringLiteral("document.title")).toString(), QStringLiteral("Login"));
      }
    } else if (way == u"window.close() while it loads") {
      // A first page that closes itself as it is parsed (once: the tab remembers it).
      FServer.route(kLoginPath, FixtureRoute::html(kClosingLoginPage));
      const int before = Requests(kLoginPath);
      FForm.reset();
      Use(locked);
      {
        // Loaded again once, and a page then, whose scripts run.
        QVERIFY2(RunUntil([&] { return RunScript(MainView(), QStringLiteral("document.title")).toString() == u"Closed once"; }, kTimeoutMs),
                 qPrintable(QStringLiteral("%1 requests for the page").arg(Requests(kLoginPath) - before)));
        // Once more where the engine had dropped the document; once where the close came as
        // the page had already loaded, which leaves it as it is. Never a loop.
        const int requests = Requests(kLoginPath) - before;
        QVERIFY2(requests == 1 || requests == 2, qPrintable(QString::number(requests)));
      }
      FServer.route(kLoginPath, FixtureRoute::html(kLoginPage));
      FForm.reset();
    } else if (way.startsWith(u"Reload") || way.startsWith(u"Back")) {
      // Not a way out but a fault of the engine's, mended both ways: a form is never sent
      // again unasked.
      QVERIFY(Load(Url(QStringLiteral("/form.html"))));
      const int posts = Posts(QStringLiteral("/answer"));
      RunScript(MainView(), QStringLiteral("document.getElementById('f').submit(); true"));
      QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"/answer") && !FForm->Loading(); }, kTimeoutMs));
      QCOMPARE(Posts(QStringLiteral("/answer")), posts + 1);
      if (way.startsWith(u"Reload")) {
        bool chosen = false;
        QVERIFY(AnswerSendAgain([&] { chosen = ReloadFromMenu(); }, false));
        QVERIFY(chosen);
        RunFor(kQuietMs);
        QCOMPARE(Posts(QStringLiteral("/answer")), posts + 1);
        QVERIFY(AnswerSendAgain([&] { chosen = ReloadFromMenu(); }, true));
        QVERIFY(chosen);
        QVERIFY(RunUntil([&] { return Posts(QStringLiteral("/answer")) == posts + 2; }, kTimeoutMs));
      } else {
        QVERIFY(Load(Url(QStringLiteral("/ways.html"))));
        // The window's back command, as its hidden toolbar's button runs it.
        const bool asked = AnswerSendAgain([&] { FForm->actPrevExecute(FForm->actPrev); }, false);
        QVERIFY2(asked, qPrintable(QStringLiteral("%1, %2 posts").arg(MainUrl()).arg(Posts(QStringLiteral("/answer")) - posts)));
        RunFor(kQuietMs);
        QCOMPARE(Posts(QStringLiteral("/answer")), posts + 1);
      }
    } else if (way.startsWith(u"Ctrl") || way == u"F12") {
      const QKeySequence keys(way);
      QWidget* target = MainView()->focusProxy() ? MainView()->focusProxy() : MainView();
      const QKeyCombination combination = keys[0];
      QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
      RunFor(kQuietMs);
      // Nothing opens, saves or shows: no other window, no tools pane, the same page.
      QStringList others;
      for (QWidget* w : OtherWindows())
        others << QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
      QVERIFY2(others.isEmpty(), qPrintable(others.join(u", ")));
      QVERIFY(!FForm->DevTools->isVisible());
      QCOMPARE(MainUrl(), Url(QStringLiteral("/ways.html")));
    } else {
      const QString request =
          way == u"geolocation"
              ? QStringLiteral("new Promise(r => navigator.geolocation.getCurrentPosition(() => r('granted'), e => r('error ' + e.code)))")
              : QStringLiteral("navigator.mediaDevices.getUserMedia({%1: true}).then(() => 'granted', e => String(e && e.name || e))")
                    .arg(way == u"camera" ? QStringLiteral("video") : QStringLiteral("audio"));
      // From the loopback address: a secure context, as a real portal over https is.
      QVERIFY(Load(Url(QStringLiteral("/ways.html"), QStringLiteral("127.0.0.1:%1").arg(FPort))));
      QVERIFY(RunScript(MainView(), QStringLiteral("isSecureContext")).toBool());
      RunScript(MainView(), QStringLiteral("window.answer = 'pending'; (%1).then(a => window.answer = a); true").arg(request));
      QString answer;
      // Qt WebEngine 6.10 answers a refused media request with AbortError ("Invalid state"),
      // whichever of Qt's permission signals the refusal answers; the candidate sees the same:
      // no camera and nothing on the screen. Older engines say NotAllowedError.
      const bool abortsRefusedMedia = QVersionNumber::fromString(QString::fromLatin1(qWebEngineVersion())) >=
                                      QVersionNumber(6, 10);
      const QString expected = way.startsWith(u"microphone") ? QStringLiteral("granted")
                               : way == u"geolocation"       ? QStringLiteral("error 1")
                               : abortsRefusedMedia          ? QStringLiteral("AbortError")
                                                             : QStringLiteral("NotAllowedError");
      (void)RunUntil([&] {
        answer = RunScript(MainView(), QStringLiteral("window.answer")).toString();
        return answer != u"pending";
      }, kQuietMs);
      if (!locked) {
        // Open, the request is left to the engine's default as always, which grants nothing
        // (geolocation: refused at once; media: no answer).
        QVERIFY2(answer != u"granted", qPrintable(answer));
        return;
      }
      QCOMPARE(answer, expected);
    }
  }

  // A page's file dialogs: a file field for one file, for several, for a folder, and a script's
  // file picker. Open, the engine's dialog as always; locked without an upload folder, refused
  // with a notice; locked with one, Quessel's own chooser on that folder only.
  void fileChoosing_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("lockdown");
    for (const char* lockdown : {"open", "locked", "locked with folder"})
      for (const char* way : {"one file", "several files", "a folder", "file picker script"})
        QTest::addRow("%s, %s", way, lockdown) << QString::fromLatin1(way) << QString::fromLatin1(lockdown);
  }

  void fileChoosing() {
    QFETCH(QString, way);
    QFETCH(QString, lockdown);
    // The upload folder: two files, a hidden one, a subfolder with a file, and a link out.
    QTemporaryDir uploads;
    QVERIFY(uploads.isValid());
    for (const char* name : {"essay.txt", "notes.txt", ".hidden.txt", "sub/deep.txt"}) {
      QVERIFY(QDir().mkpath(uploads.filePath(QStringLiteral("sub"))));
      QFile file(uploads.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(name);
    }
    const QString outside = FFiles.filePath(QStringLiteral("local.html"));
    QVERIFY(QFile::link(outside, uploads.filePath(QStringLiteral("out.html"))));

    FServer.route(QStringLiteral("/files.html"), FixtureRoute::html(kFilesPage));
    FForm.reset();
    RunFor(200);
    TLockdownOptions options;
    options.Enabled = lockdown != u"open";
    if (lockdown == u"locked with folder") options.UploadFolder = uploads.path();
    options.AllowedHosts = QStringList{QStringLiteral("127.0.0.1")};
    FForm = std::make_unique<TMainForm>(nullptr, options);
    // The next Use() makes its own window again.
    const auto forget = qScopeGuard([this] {
      FForm.reset();
      RunFor(200);
    });
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(RunUntil([&] { return MainUrl().endsWith(u"Login.aspx") && !FForm->Loading(); }, kTimeoutMs));
    // The script's picker is there only for a secure context, as a portal over https is.
    QVERIFY(Load(Url(QStringLiteral("/files.html"), QStringLiteral("127.0.0.1:%1").arg(FPort))));

    // The engine's own dialog, answered with a file outside any folder (cancelled for a folder
    // and the script's picker), and Quessel's chooser, answered with essay.txt (with notes.txt
    // where several may be chosen).
    const bool several = way == u"several files";
    FileDialogAnswer engineDialog(way == u"one file" || several ? FileDialogAnswer::Answer::Accept
                                                                : FileDialogAnswer::Answer::Cancel,
                                  outside);
    QStringList offered;
    int choosers = 0;
    QTimer chooserAnswer;
    chooserAnswer.setInterval(50);
    connect(&chooserAnswer, &QTimer::timeout, this, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* chooser = qobject_cast<TUploadChooser*>(widget);
        if (!chooser || !chooser->isVisible()) continue;
        if (++choosers == 1) offered = chooser->OfferedNames();
        chooser->Select(several ? QStringList{"essay.txt", "notes.txt"} : QStringList{"essay.txt"});
        chooser->accept();
      }
    });
    chooserAnswer.start();

    // A real click, given again while the page has not seen it (Qt 6.8 drops input before a new
    // page's first frame).
    const QString id = way == u"one file" ? QStringLiteral("one")
                       : several          ? QStringLiteral("several")
                       : way == u"a folder" ? QStringLiteral("folder")
                                            : QStringLiteral("picker");
    const QVariantList at = RunScript(MainView(), QStringLiteral("(r => [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)])"
                                                                 "(document.getElementById('%1').getBoundingClientRect())").arg(id)).toList();
    QCOMPARE(at.size(), 2);
    QWidget* target = MainView()->focusProxy() ? MainView()->focusProxy() : MainView();

    const bool chooser = lockdown == u"locked with folder" && way != u"a folder";
    const QString notice = lockdown != u"locked" && !(lockdown == u"locked with folder" && way == u"a folder")
                               ? QString()
                           : way == u"a folder" ? QStringLiteral("Choosing folders is not allowed on this computer.")
                                                : QStringLiteral("Choosing files is not allowed on this computer.");
    // The script's picker fails when nothing was chosen (the engine's reason varies).
    QString expected = way == u"file picker script" ? QStringLiteral("error") : QString();
    if (chooser) expected = several ? QStringLiteral("essay.txt,notes.txt") : QStringLiteral("essay.txt");
    else if (lockdown == u"open" && way != u"a folder" && way != u"file picker script") expected = QStringLiteral("local.html");
    // Qt 6.4's engine refuses a script's picker whatever is chosen; a later one may give the file.
    const QString alsoFine = chooser && way == u"file picker script" ? QStringLiteral("error") : expected;
    // With two tests side by side, Qt 6.4's engine now and then refuses a script's picker
    // without asking for any dialog (no dialog, no chooser, no refusal from Quessel); that is the
    // engine's, so the click is given again. Whatever Quessel should do (its chooser, its notice,
    // the engine's dialog) must come for one of the clicks.
    const bool engineMayRefuse = way == u"file picker script";
    QString picked;
    for (int attempt = 0; attempt < 3; ++attempt) {
      bool clicked = false;
      for (int click = 0; click < 5 && !clicked; ++click) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
        clicked = RunUntil([&] { return RunScript(MainView(), QStringLiteral("window.clicks")).toInt() > 0; }, 2000);
      }
      QVERIFY(clicked);
      (void)RunUntil([&] {
        picked = RunScript(MainView(), QStringLiteral("window.picked")).toString();
        return !expected.isEmpty() && (picked == expected || picked == alsoFine);
      }, expected.isEmpty() ? kQuietMs : kTimeoutMs);
      if (!engineMayRefuse || choosers > 0 || engineDialog.dialogsSeen() > 0 || !FForm->NoticeText().isEmpty() ||
          picked != u"error")
        break;
      qWarning("the engine refused the picker without a dialog (%s); clicking again",
               qPrintable(RunScript(MainView(), QStringLiteral("window.error")).toString()));
      RunScript(MainView(), QStringLiteral("window.clicks = 0; window.picked = ''; 0"));
    }
    if (picked == alsoFine) picked = expected;
    QVERIFY2(picked == expected, qPrintable(QStringLiteral("%1 (%2) instead of %3; %4 chooser(s)")
                                                .arg(picked, RunScript(MainView(), QStringLiteral("window.error")).toString(), expected)
                                                .arg(choosers)));

    if (lockdown == u"open") {
      // As always: the engine's dialog, and the file it gave.
      QCOMPARE(engineDialog.dialogsSeen(), 1);
      QCOMPARE(choosers, 0);
    } else if (chooser) {
      // Only the upload folder's own files were offered, and the page got the chosen ones.
      QCOMPARE(engineDialog.dialogsSeen(), 0);
      QCOMPARE(choosers, 1);
      QCOMPARE(offered, (QStringList{"essay.txt", "notes.txt"}));
      if (way != u"file picker script")
        QCOMPARE(RunScript(MainView(), QStringLiteral("window.text")).toString(), QStringLiteral("essay.txt"));
    } else {
      // Refused: no dialog of any kind, nothing for the page, a notice for the candidate.
      QCOMPARE(engineDialog.dialogsSeen(), 0);
      QCOMPARE(choosers, 0);
      QCOMPARE(FForm->NoticeText(), notice);
    }
    QVERIFY(OtherWindows().isEmpty());
  }
};

// The media devices are Chromium's fake ones.
int main(int argc, char** argv) {
  static std::vector<std::string> arguments(argv, argv + argc);
  if (std::none_of(arguments.begin(), arguments.end(), [](const std::string& a) { return a.rfind("--type=", 0) == 0; })) {
    arguments.push_back("--use-fake-device-for-media-stream");
  }
  static std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return RunMappedEngineTest(int(arguments.size()), pointers.data(), QStringList{kOther},
                             [](quint16 port, int testArgc, char** testArgv) {
                               TestLockdown test(port);
                               return QTest::qExec(&test, testArgc, testArgv);
                             });
}

#include "TestLockdown.moc"
