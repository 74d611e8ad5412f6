// Every way out of the portal that the window handles, on the real engine in the test process:
// each row runs once open (the way works, or is left as it always was) and once locked down
// (closed). Pages come from a loopback fixture under the portal host and under another host.
#include <memory>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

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
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
// How long a closed way gets to open all the same before the row counts it closed.
constexpr int kQuietMs = 2500;
const QString kOther = QStringLiteral("elsewhere.example");

const QByteArray kLoginPage = "<!DOCTYPE html><title>Login</title><p>Sign in, please.";
const QByteArray kAwayPage = "<!DOCTYPE html><title>Away</title><p>Somewhere else.";
const QByteArray kWaysPage =
    "<!DOCTYPE html><title>Ways</title><style>body { margin: 0; height: 100vh }</style>"
    "<a id=blank target=_blank href='http://elsewhere.example/away.html'>away</a>"
    "<p style='position:absolute; left:10px; top:200px'>Some text</p>";
const QByteArray kLocationPage =
    "<!DOCTYPE html><title>Location</title>"
    "<script>setTimeout(() => location.href = 'http://elsewhere.example/away.html', 100)</script>";
const QByteArray kRefreshPage =
    "<!DOCTYPE html><title>Refresh</title>"
    "<meta http-equiv=refresh content='0;url=http://elsewhere.example/away.html'>";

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
    FServer.route(QStringLiteral("/tulma/barex/Login.aspx"), FixtureRoute::html(kLoginPage));
    FServer.route(QStringLiteral("/away.html"), FixtureRoute::html(kAwayPage));
    FServer.route(QStringLiteral("/ways.html"), FixtureRoute::html(kWaysPage));
    FServer.route(QStringLiteral("/refresh.html"), FixtureRoute::html(kRefreshPage));
    FServer.route(QStringLiteral("/location.html"), FixtureRoute::html(kLocationPage));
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

  void waysOut_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("locked");
    const char* ways[] = {"window.open", "target=_blank", "location change", "meta refresh",
                          "file: at top level", "data: at top level", "view-source:",
                          "Inspect in the context menu", "download .xsessionrc", "download ../../x",
                          "dropped file URL", "Ctrl+Shift+I", "F12", "Ctrl+U", "Ctrl+S",
                          "camera", "geolocation", "microphone (listed)"};
    // All open rows first: the window is made again only once.
    for (bool locked : {false, true})
      for (const char* way : ways)
        QTest::addRow("%s, %s", way, locked ? "locked" : "open") << QString::fromLatin1(way) << locked;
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
      const QString expected = way.startsWith(u"microphone") ? QStringLiteral("granted")
                               : way == u"geolocation" ? QStringLiteral("error 1")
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
