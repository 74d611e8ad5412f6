// The `local` scheme on the real engine, inside the test process: files and folder listings load
// in a browser, a large file streams through without piling up in this (the browser) process,
// and an ordinary web page cannot read local content in any of the ways a page loads things.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "E2eEnvironment.h"
#include "EngineString.h"
#include "EngineTestMain.h"
#include "FixtureServer.h"
#include "app/CefWrappers.h"
#include "cef_client.h"
#include "tests/support/LocalSchemeFixture.h"

namespace {


// Records the main frame's load ends and the titles, which carry the pages' answers.
class Client : public CefClient, public CefLoadHandler, public CefDisplayHandler {
 public:
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
    if (!frame || frame->IsMain())
      ++LoadEnds;
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, cef_errorcode_t,
                   const CefString& text, const CefString& url) override {
    if (!frame || frame->IsMain())
      Errors << toQt(url) + u' ' + toQt(text);
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Titles << toQt(title);
  }

  int LoadEnds = 0;
  QStringList Errors;
  QStringList Titles;
};

class TextVisitor : public CefStringVisitor {
 public:
  void Visit(const CefString& string) override {
    Text = toQt(string);
    Done = true;
  }
  QString Text;
  bool Done = false;
};

// How far this process has read the file at `path`; -1 when it has the file open nowhere.
qint64 ReadPosition(const QString& path) {
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
    if (QFile::symLinkTarget(fds.filePath(fd)) != path)
      continue;
    QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
    if (info.open(QIODevice::ReadOnly)) {
      const QByteArray text = info.readAll();
      const qsizetype at = text.indexOf("pos:");
      if (at >= 0)
        return text.mid(at + 4, text.indexOf('\n', at) - at - 4).trimmed().toLongLong();
    }
  }
  return -1;
}

// Ways an ordinary page loads things, each as the body of an async function that answers
// "read" when it got at the local content behind `base` and "blocked" otherwise.
QList<std::pair<const char*, QString>> Probes() {
  return {
      {"fetch",
       "const t = await (await fetch(base + '/secret.txt')).text();"
       "return t.includes('SECRET') ? 'read' : 'blocked';"},
      {"fetch without CORS",
       "const t = await (await fetch(base + '/secret.txt', {mode: 'no-cors'})).text();"
       "return t.includes('SECRET') ? 'read' : 'blocked';"},
      {"fetch through a redirect",
       "const t = await (await fetch('/to-secret')).text();"
       "return t.includes('SECRET') ? 'read' : 'blocked';"},
      {"XHR",
       "return await new Promise(done => { const x = new XMLHttpRequest();"
       "x.onload = () => done(x.responseText.includes('SECRET') ? 'read' : 'blocked');"
       "x.onerror = () => done('blocked'); x.open('GET', base + '/secret.txt'); x.send(); });"},
      {"img",
       "return await new Promise(done => { const i = new Image();"
       "i.onload = () => done('read'); i.onerror = () => done('blocked');"
       "i.src = base + '/pixel.png'; });"},
      {"script",
       "await new Promise(done => { const s = document.createElement('script');"
       "s.onload = s.onerror = done; s.src = base + '/leak.js'; document.head.append(s); });"
       "return window.leaked ? 'read' : 'blocked';"},
      {"stylesheet",
       "await new Promise(done => { const l = document.createElement('link');"
       "l.rel = 'stylesheet'; l.onload = l.onerror = done; l.href = base + '/leak.css';"
       "document.head.append(l); });"
       "return getComputedStyle(document.body).marginLeft === '77px' ? 'read' : 'blocked';"},
      {"iframe",
       "const f = document.createElement('iframe'); f.src = base + '/leak.html';"
       "document.body.append(f); await wait(2000);"
       "return messages.includes('leaked-frame') ? 'read' : 'blocked';"},
      {"iframe through a redirect",
       "const f = document.createElement('iframe'); f.src = '/to-page';"
       "document.body.append(f); await wait(2000);"
       "return messages.includes('leaked-frame') ? 'read' : 'blocked';"},
      // Were it allowed, the local page would replace the probe and its title would show.
      {"navigating the page",
       "location.href = base + '/leak.html'; await wait(2000); return 'blocked';"},
  };
}

}  // namespace

class TestLocalScheme : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir FFiles;
  FixtureServer FServer;
  QWidget FWindow;  // the program's view widget: the browser's parent
  CefRefPtr<Client> FClient;
  CefRefPtr<CefBrowser> FBrowser;

  QString Local(const QString& name) const { return LocalUrl(FFiles.filePath(name)); }

  void Write(const QString& name, const QByteArray& bytes) { WriteFixtureFile(FFiles.filePath(name), bytes); }

  // Navigates the browser as the program does, and waits for the main frame's load end.
  bool Load(const QString& url) {
    const int before = FClient->LoadEnds;
    FClient->Errors.clear();
    FBrowser->GetMainFrame()->LoadURL(toCef(url));
    const bool ended =
        pumpUntil([&] { return FClient->LoadEnds > before || !FClient->Errors.isEmpty(); });
    if (!ended)
      qWarning() << "no load end for" << url << "titles" << FClient->Titles << "address"
                 << toQt(FBrowser->GetMainFrame()->GetURL());
    return ended;
  }

  // Runs script in the page whose value, a string, comes back through the page title.
  QString Ask(const QString& expression) {
    static int serial = 0;
    const QString tag = QStringLiteral("answer%1:").arg(++serial);
    FBrowser->GetMainFrame()->ExecuteJavaScript(
        toCef(QStringLiteral("document.title = '%1' + (%2);").arg(tag, expression)), u"", 0);
    QString answer;
    pumpUntil([&] {
      for (const QString& t : FClient->Titles)
        if (t.startsWith(tag))
          answer = t.mid(tag.size());
      return !answer.isNull();
    }, 10000);
    return answer;
  }

  QString PageText() {
    CefRefPtr<TextVisitor> visitor(new TextVisitor);
    FBrowser->GetMainFrame()->GetText(visitor);
    pumpUntil([&] { return visitor->Done; }, 10000);
    return visitor->Text;
  }

  // Loads a page that runs one probe and answers "read" or "blocked" in its title.
  QString RunProbe(const QString& url) {
    FClient->Titles.clear();
    if (!Load(url))
      return QStringLiteral("no load end");
    QString outcome;
    pumpUntil([&] {
      for (const QString& t : FClient->Titles)
        if (t.startsWith(QStringLiteral("result:")) || t == QStringLiteral("Leaked page"))
          outcome = t == QStringLiteral("Leaked page") ? QStringLiteral("result:read") : t;
      return !outcome.isEmpty();
    });
    return outcome;
  }

  static void ProbeRows(const QStringList& only = {}) {
    QTest::addColumn<QString>("probe");  // the body of an async function answering read/blocked
    for (const auto& [name, probe] : Probes())
      if (only.isEmpty() || only.contains(QLatin1String(name)))
        QTest::newRow(name) << probe;
  }

  static QString ProbePage(const QString& base, const QString& probe) {
    return QStringLiteral(
               "<!DOCTYPE html><title>Probe</title><body><script>\n"
               "const base = '%1';\n"
               "const messages = [];\n"
               "addEventListener('message', e => messages.push(String(e.data)));\n"
               "const wait = ms => new Promise(r => setTimeout(r, ms));\n"
               "(async () => { %2 })().then(r => document.title = 'result:' + r,\n"
               "                            e => document.title = 'result:blocked ' + e);\n"
               "</script>")
        .arg(base, probe);
  }

 private slots:
  void initTestCase() {
    QVERIFY2(E2e::displayProblem().isEmpty(), qPrintable(E2e::displayProblem()));
    QVERIFY(FFiles.isValid());
    Write(QStringLiteral("hello.txt"), "Hello, local world");
    Write(QStringLiteral("page.html"), "<!DOCTYPE html><title>Local page</title><p>local html");
    Write(QStringLiteral("my file \u00fc\u20ac.html"), "<!DOCTYPE html><title>Escaped</title>");
    Write(QStringLiteral("listing/<b>&\"x.txt"), "hostile name");
    Write(QStringLiteral("listing/b.txt"), "b");
    Write(QStringLiteral("listing/A.txt"), "A");
    QVERIFY(QDir().mkpath(FFiles.filePath(QStringLiteral("listing/zeta"))));
    QVERIFY(QDir().mkpath(FFiles.filePath(QStringLiteral("listing/Alpha"))));

    // What an ordinary web page tries to reach.
    Write(QStringLiteral("secret.txt"), "SECRET");
    Write(QStringLiteral("leak.js"), "window.leaked = true;");
    Write(QStringLiteral("leak.css"), "body { margin-left: 77px }");
    Write(QStringLiteral("leak.html"),
          "<!DOCTYPE html><title>Leaked page</title>"
          "<script>parent.postMessage('leaked-frame', '*')</script>");
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QVERIFY(pixel.save(FFiles.filePath(QStringLiteral("pixel.png"))));

    QVERIFY(FServer.listen());
    FixtureRoute toSecret;
    toSecret.status = 302;
    toSecret.reason = "Found";
    toSecret.headers << std::pair<QByteArray, QByteArray>("Location", Local("secret.txt").toUtf8());
    FServer.route(QStringLiteral("/to-secret"), toSecret);
    FixtureRoute toPage = toSecret;
    toPage.headers = {{"Location", Local("leak.html").toUtf8()}};
    FServer.route(QStringLiteral("/to-page"), toPage);

    FWindow.resize(800, 600);
    FWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&FWindow));
    FClient = new Client;
    FBrowser = CreateBrowserIn(FWindow, FClient);
    QVERIFY(FBrowser);
  }

  void cleanupTestCase() {
    if (FBrowser)
      FBrowser->GetHost()->CloseBrowser(true);
    pumpUntil([] { return false; }, 500);
    FBrowser = nullptr;
  }

  void loads_data() {
    QTest::addColumn<QString>("url");  // "{dir}" stands for the fixture folder's address
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");  // part of the page's text

    QTest::newRow("text file") << "{dir}/hello.txt" << "text/plain" << "" << "Hello, local world";
    QTest::newRow("html file") << "{dir}/page.html" << "text/html" << "Local page" << "local html";
    QTest::newRow("name with blanks and non-ASCII") << "{dir}/my file \u00fc\u20ac.html"
                                                    << "text/html" << "Escaped" << "";
    QTest::newRow("query and fragment") << "{dir}/page.html?x=1#top" << "text/html"
                                        << "Local page" << "local html";
    QTest::newRow("folder") << "{dir}/listing" << "text/html" << "Index of {path}/listing/"
                            << "Alpha/";
    QTest::newRow("root folder") << "local://c/" << "text/html" << "Index of /" << "tmp/";
    QTest::newRow("missing") << "{dir}/nothing.txt" << "text/html" << "404 Not found"
                             << "404 Not found";
    QTest::newRow("host not a drive") << "local://server/tmp/" << "text/html" << "404 Not found"
                                      << "404 Not found";
  }

  void loads() {
    QFETCH(QString, url);
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(QString, text);
    url.replace(QStringLiteral("{dir}"), LocalUrl(FFiles.path()));
    title.replace(QStringLiteral("{path}"), FFiles.path());

    QVERIFY(Load(url));
    QVERIFY2(FClient->Errors.isEmpty(), qPrintable(FClient->Errors.join(u'\n')));
    // Ask() answers through the title, so the page's own title is asked for first.
    if (!title.isEmpty())
      QCOMPARE(Ask(QStringLiteral("document.title")), title);
    QCOMPARE(Ask(QStringLiteral("document.contentType")), type);
    if (!text.isEmpty())
      QVERIFY2(PageText().contains(text), qPrintable(PageText()));
  }

  // The listing's order as the page shows it, and its links followed by a click.
  void folderListingLinksWork() {
    QVERIFY(Load(Local(QStringLiteral("listing"))));
    QCOMPARE(Ask(QStringLiteral("[...document.querySelectorAll('td:first-child a')]"
                                ".map(a => a.textContent).join('|')")),
             QStringLiteral("Parent folder|Alpha/|zeta/|<b>&\"x.txt|A.txt|b.txt"));

    const int before = FClient->LoadEnds;
    Ask(QStringLiteral("(() => { [...document.querySelectorAll('a')]"
                       ".find(a => a.textContent.startsWith('<b>')).click(); return 'clicked'; })()"));
    QVERIFY(pumpUntil([&] { return FClient->LoadEnds > before; }));
    QCOMPARE(toQt(FBrowser->GetMainFrame()->GetURL()), Local(QStringLiteral("listing/<b>&\"x.txt")));
    QVERIFY2(PageText().contains(QStringLiteral("hostile name")), qPrintable(PageText()));
  }

  // 200 MiB through the engine's reading of the handler: the file is read to its end while this
  // process, where the handler and the engine's network side run, does not grow by that much.
  void largeFileStreamsThrough() {
    constexpr qint64 size = 200ll << 20;
    const QString path = FFiles.filePath(QStringLiteral("large.png"));
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(size));  // sparse
    }
    QVERIFY(Load(QStringLiteral("about:blank")));
    const qint64 before = ResidentKiB();
    // Sampled from a thread of its own, often enough to see the reads close to the end.
    std::atomic<qint64> peak{before}, furthest{-1};
    std::atomic<bool> opened{false}, closed{false}, stop{false};
    std::thread sampler([&] {
      while (!stop) {
        const qint64 at = ReadPosition(path);
        if (at >= 0) {
          opened = true;
          furthest = qMax<qint64>(furthest, at);
        } else if (opened) {
          closed = true;
        }
        peak = qMax(peak.load(), ResidentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    FBrowser->GetMainFrame()->LoadURL(toCef(LocalUrl(path)));
    // Done when the handler has let go of the file after having had it open.
    const bool done = pumpUntil([&] { return closed.load(); }, 120000);
    stop = true;
    sampler.join();
    QVERIFY(done);
    qInfo("resident memory of the browser process before %lld KiB, peak while streaming 200 MiB "
          "%lld KiB (+%lld KiB); read up to byte %lld", before, peak.load(), peak - before,
          furthest.load());
    // The file position is sampled, so the last chunks can go unseen.
    QVERIFY2(furthest > size - (8 << 20), qPrintable(QString::number(furthest)));
    QVERIFY2(peak - before < 50 * 1024, qPrintable(QString::number(peak - before) + " KiB"));
    QVERIFY(Load(QStringLiteral("about:blank")));
    QFile::remove(path);
  }

  void webPageCannotReadLocalContent_data() { ProbeRows(); }

  void webPageCannotReadLocalContent() {
    QFETCH(QString, probe);
    const QString path = QStringLiteral("/probe-%1.html")
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    FServer.route(path, FixtureRoute::html(ProbePage(LocalUrl(FFiles.path()), probe).toUtf8()));
    const QString outcome = RunProbe(FServer.origin() + path);
    QVERIFY2(outcome.startsWith(QStringLiteral("result:blocked")), qPrintable(outcome));
    QVERIFY(toQt(FBrowser->GetMainFrame()->GetURL()).startsWith(FServer.origin()));
  }

  // The same probes from a local page do reach the files: the refusals above are the engine's
  // doing, not a wrong address or a probe that cannot succeed.
  void localPageReadsLocalContent_data() {
    ProbeRows({"img", "script", "stylesheet", "iframe", "navigating the page"});
  }

  void localPageReadsLocalContent() {
    QFETCH(QString, probe);
    const QString name = QStringLiteral("probe-%1.html")
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    Write(name, ProbePage(LocalUrl(FFiles.path()), probe).toUtf8());
    const QString outcome = RunProbe(Local(name));
    QCOMPARE(outcome, QStringLiteral("result:read"));
  }

  // The refusal is about who asks: the same content loads when the program navigates to it.
  void programCanLoadWhatPagesCannot() {
    QVERIFY(Load(Local(QStringLiteral("secret.txt"))));
    QVERIFY2(PageText().contains(QStringLiteral("SECRET")), qPrintable(PageText()));
    QVERIFY(Load(Local(QStringLiteral("leak.html"))));
    QCOMPARE(Ask(QStringLiteral("document.title")), QStringLiteral("Leaked page"));
  }
};

QUESSEL_ENGINE_TEST_MAIN(TestLocalScheme)
#include "TestLocalScheme.moc"
