// The `local` scheme's resource handler, driven the way the engine drives it: ProcessRequest,
// GetResponseHeaders, then ReadResponse until it answers false.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "components/TFileScheme.h"
#include "components/TFileSchemeFactory.h"
#include "tests/support/LocalSchemeFixture.h"
#include "tests/support/SchemeRequestStandIns.h"

namespace {

struct Reply {
  bool accepted = false;
  int continuesInProcess = 0;  // Continue() calls made before ProcessRequest returned
  int cancels = 0;
  int status = 0;
  QString statusText;
  QString mimeType;
  int64_t length = -2;
  QByteArray body;
  bool chunkTooLarge = false;
  bool endless = false;
};

// No QtTest macros here: also used from other threads.
Reply Fetch(CefRefPtr<CefResourceHandler> handler, const QString& url, int chunk = 64 * 1024) {
  Reply r;
  CefRefPtr<TestCallback> callback(new TestCallback);
  r.accepted = handler->ProcessRequest(new TestRequest(url), callback);
  r.continuesInProcess = callback->continues;

  CefRefPtr<TestResponse> response(new TestResponse);
  CefString redirect;
  handler->GetResponseHeaders(response, r.length, redirect);
  r.status = response->GetStatus();
  r.statusText = QString::fromStdU16String(response->GetStatusText());
  r.mimeType = QString::fromStdU16String(response->GetMimeType());

  std::vector<char> buffer(static_cast<size_t>(chunk));
  int n = 0;
  for (int calls = 0; handler->ReadResponse(buffer.data(), chunk, n, callback); ++calls) {
    if (calls > 1'000'000 || r.body.size() > (64 << 20)) {
      r.endless = true;
      break;
    }
    if (n <= 0 || n > chunk)
      r.chunkTooLarge = true;
    r.body.append(buffer.data(), qMax(n, 0));
  }
  r.cancels = callback->cancels;
  return r;
}

Reply Fetch(const QString& url, int chunk = 64 * 1024) {
  return Fetch(new TFileScheme, url, chunk);
}

int OpenDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Root reads everything through these two capabilities; without them a thread meets file
// permissions like any user. Capabilities are per thread, so only the calling thread loses them.
bool DropFileCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0)
    return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

struct Row {
  QString name;   // the page's link text
  QString href;
  QString size;
  QString time;
};

QList<Row> ListingRows(const QByteArray& html) {
  static const QRegularExpression row(QStringLiteral(
      "<tr><td><a href=\"([^\"]*)\">([^<]*)</a></td><td[^>]*>([^<]*)</td><td>([^<]*)</td></tr>"));
  QList<Row> rows;
  for (const auto& m : row.globalMatch(QString::fromUtf8(html)))
    rows.append({m.captured(2), m.captured(1), m.captured(3), m.captured(4)});
  return rows;
}

QString Unescaped(const QString& html) {
  QString s = html;
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

}  // namespace

class TestFileScheme : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir FDir;
  QString FRoot;  // the fixture folder, as a path
  const QDateTime FStamp{QDate(2001, 2, 3), QTime(4, 5, 6)};

  void Write(const QString& relative, const QByteArray& bytes) {
    WriteFixtureFile(FRoot + u'/' + relative, bytes);
  }
  QByteArray Content(const QString& relative) {
    QFile f(FRoot + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable fixture>");
  }
  QString Url(const QString& pattern) {
    QString url = pattern;
    return url.replace(QStringLiteral("{root}"), LocalUrl(FRoot).mid(int(strlen("local://c"))));
  }
  void CheckNotFound(const Reply& r) {
    QVERIFY(r.accepted);
    QCOMPARE(r.continuesInProcess, 1);
    QCOMPARE(r.status, 404);
    QCOMPARE(r.statusText, QStringLiteral("Not found"));
    QCOMPARE(r.mimeType, QStringLiteral("text/html"));
    QVERIFY(r.body.contains("404 Not found"));
    QCOMPARE(r.length, r.body.size());
  }

 private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    FRoot = FDir.path();
    Write(QStringLiteral("hello.txt"), "Hello, world\n");
    Write(QStringLiteral("sub/deeper/nested.txt"), "nested\n");
    Write(QStringLiteral("my file ü€.txt"), "escaped name\n");
    Write(QStringLiteral("what?.txt"), "question mark\n");
    Write(QStringLiteral("%zz"), "literal percent name\n");
    Write(QStringLiteral("\uFFFD.txt"), "what a bad byte would decode to\n");
    Write(QStringLiteral("page.html"), "<!DOCTYPE html><html><body>hi</body></html>\n");
    Write(QStringLiteral("image.png"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    Write(QStringLiteral("picture"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    Write(QStringLiteral("blob.qzx"), QByteArray::fromHex("00ff10fe01fd7f80"));
    QVERIFY(QFile::link(FRoot + QStringLiteral("/hello.txt"), FRoot + QStringLiteral("/link.txt")));
    QVERIFY(QFile::link(FRoot + QStringLiteral("/gone"), FRoot + QStringLiteral("/dangling")));
    QCOMPARE(::mkfifo(QFile::encodeName(FRoot + QStringLiteral("/pipe")).constData(), 0644), 0);
  }

  void serves_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("file");  // whose bytes make the body; empty: not a file

    QTest::newRow("file") << "local://c{root}/hello.txt" << 200 << "hello.txt";
    QTest::newRow("nested file") << "local://c{root}/sub/deeper/nested.txt" << 200
                                 << "sub/deeper/nested.txt";
    QTest::newRow("escaped name") << "local://c{root}/my%20file%20%C3%BC%E2%82%AC.txt" << 200
                                  << "my file ü€.txt";
    QTest::newRow("name left unescaped") << "local://c{root}/my file ü€.txt" << 200
                                         << "my file ü€.txt";
    QTest::newRow("query dropped") << "local://c{root}/hello.txt?x=1&y=%zz" << 200 << "hello.txt";
    QTest::newRow("fragment dropped") << "local://c{root}/hello.txt#top" << 200 << "hello.txt";
    QTest::newRow("escaped ? is part of the name") << "local://c{root}/what%3F.txt" << 200
                                                   << "what?.txt";
    QTest::newRow("escaped %") << "local://c{root}/%25zz" << 200 << "%zz";
    QTest::newRow("drive in capitals") << "local://C{root}/hello.txt" << 200 << "hello.txt";
    QTest::newRow("any drive letter is the root") << "local://d{root}/hello.txt" << 200
                                                  << "hello.txt";
    QTest::newRow("symbolic link to a file") << "local://c{root}/link.txt" << 200 << "hello.txt";
    QTest::newRow("root folder") << "local://c/" << 200 << "";
    QTest::newRow("root without slash") << "local://c" << 200 << "";
    QTest::newRow("folder") << "local://c{root}/sub" << 200 << "";

    QTest::newRow("missing file") << "local://c{root}/nothing.txt" << 404 << "";
    QTest::newRow("missing folder") << "local://c{root}/nothing/" << 404 << "";
    QTest::newRow("dangling link") << "local://c{root}/dangling" << 404 << "";
    QTest::newRow("file used as a folder") << "local://c{root}/hello.txt/" << 404 << "";
    QTest::newRow("host not a drive") << "local://server{root}/hello.txt" << 404 << "";
    QTest::newRow("two-letter host") << "local://cc{root}/hello.txt" << 404 << "";
    QTest::newRow("digit host") << "local://1{root}/hello.txt" << 404 << "";
    QTest::newRow("empty host") << "local://{root}/hello.txt" << 404 << "";
    QTest::newRow("user info") << "local://me@c{root}/hello.txt" << 404 << "";
    QTest::newRow("port") << "local://c:80{root}/hello.txt" << 404 << "";
    QTest::newRow("..") << "local://c{root}/sub/../hello.txt" << 404 << "";
    QTest::newRow(".. at the end") << "local://c{root}/sub/.." << 404 << "";
    QTest::newRow("escaped ..") << "local://c{root}/sub/%2E%2e/hello.txt" << 404 << "";
    QTest::newRow("escaped .. and /") << "local://c{root}/sub%2F..%2Fhello.txt" << 404 << "";
    QTest::newRow("NUL") << "local://c{root}/hello.txt%00.png" << 404 << "";
    QTest::newRow("invalid escape %zz") << "local://c{root}/%zz" << 404 << "";
    QTest::newRow("lone %") << "local://c{root}/hello.txt%" << 404 << "";
    QTest::newRow("half escape") << "local://c{root}/hello.tx%7" << 404 << "";
    QTest::newRow("not UTF-8") << "local://c{root}/%FF.txt" << 404 << "";
    QTest::newRow("over-long path") << "local://c{root}/" + QString(5000, u'a') << 404 << "";
    QTest::newRow("over-long name") << "local://c{root}/" + QString(300, u'a') << 404 << "";
    QTest::newRow("over-long address") << "local://c/" + QString(2 << 20, u'%') << 404 << "";
    QTest::newRow("pipe") << "local://c{root}/pipe" << 404 << "";
    QTest::newRow("endless device") << "local://c/dev/zero" << 404 << "";
    QTest::newRow("terminal device") << "local://c/dev/tty" << 404 << "";
    QTest::newRow("empty") << "" << 404 << "";
  }

  void serves() {
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(QString, file);

    const Reply r = Fetch(Url(url));
    QVERIFY(!r.endless);
    QVERIFY(!r.chunkTooLarge);
    if (status == 404) {
      CheckNotFound(r);
      return;
    }
    QVERIFY(r.accepted);
    QCOMPARE(r.continuesInProcess, 1);
    QCOMPARE(r.cancels, 0);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.statusText, QStringLiteral("OK"));
    QCOMPARE(r.length, r.body.size());
    if (file.isEmpty()) {
      QCOMPARE(r.mimeType, QStringLiteral("text/html"));
      QVERIFY(r.body.contains("Index of"));
    } else {
      QCOMPARE(r.body, Content(file));
    }
  }

  void mimeType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("html") << "page.html" << "text/html";
    QTest::newRow("text") << "hello.txt" << "text/plain";
    QTest::newRow("png") << "image.png" << "image/png";
    QTest::newRow("png without extension, by content") << "picture" << "image/png";
    QTest::newRow("unknown") << "blob.qzx" << "application/octet-stream";
  }

  void mimeType() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    const Reply r = Fetch(LocalUrl(FRoot + u'/' + name));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.mimeType, type);
    QCOMPARE(r.body, Content(name));  // the content sniffing did not eat the first bytes
  }

  void streamsInAnyChunkSize_data() {
    QTest::addColumn<int>("chunk");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("64 KiB") << 64 * 1024;
    QTest::newRow("larger than the file") << (1 << 20);
  }

  void streamsInAnyChunkSize() {
    QFETCH(int, chunk);
    QByteArray bytes;
    for (int i = 0; i < 100'000; ++i)
      bytes.append(char((i * 7919) >> 3));
    Write(QStringLiteral("chunks.bin"), bytes);
    const Reply r = Fetch(LocalUrl(FRoot + QStringLiteral("/chunks.bin")), chunk);
    QVERIFY(!r.chunkTooLarge);
    QCOMPARE(r.length, bytes.size());
    QCOMPARE(r.body, bytes);
  }

  void listsFoldersFirstThenNamesIgnoringCase() {
    for (const char* folder : {"order/Zeta", "order/alpha", "order/Beta"})
      QVERIFY(QDir().mkpath(FRoot + u'/' + QLatin1String(folder)));
    Write(QStringLiteral("order/b.txt"), QByteArray(22, 'b'));
    Write(QStringLiteral("order/C.txt"), QByteArray(333, 'c'));
    Write(QStringLiteral("order/a.txt"), "a");
    Write(QStringLiteral("order/000.txt"), "");
    for (const QString& name : QDir(FRoot + QStringLiteral("/order")).entryList(QDir::Files)) {
      QFile f(FRoot + QStringLiteral("/order/") + name);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.setFileTime(FStamp, QFileDevice::FileModificationTime));
    }

    const Reply r = Fetch(LocalUrl(FRoot + QStringLiteral("/order/")));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.mimeType, QStringLiteral("text/html"));
    const QList<Row> rows = ListingRows(r.body);
    QStringList names;
    for (const Row& row : rows)
      names << row.name;
    QCOMPARE(names, QStringList({"Parent folder", "alpha/", "Beta/", "Zeta/", "000.txt", "a.txt",
                                 "b.txt", "C.txt"}));

    const QStringList sizes{"0", "1", "22", "333"};
    const QString stamp = FStamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int i = 4; i < rows.size(); ++i) {
      QCOMPARE(rows[i].size, sizes[i - 4]);
      QCOMPARE(rows[i].time, stamp);
    }
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 1; i < 4; ++i) {
      QVERIFY(!rows[i].size.isEmpty());
      QVERIFY2(time.match(rows[i].time).hasMatch(), qPrintable(rows[i].time));
    }
  }

  void listingEscapesNamesAndItsLinksWork_data() {
    QTest::addColumn<QString>("folderUrlEnd");  // how the folder's address ends
    QTest::newRow("with slash") << "/";
    QTest::newRow("without slash") << "";
  }

  void listingEscapesNamesAndItsLinksWork() {
    QFETCH(QString, folderUrlEnd);
    const QString folder = QStringLiteral("<i>hostile's folder");
    const QStringList names{"<b>&\"x.txt", "what?.txt", "100%", "#hash", "sp ace", "ü€.txt",
                            "a'b.txt", "back\\slash"};
    for (const QString& name : names)
      Write(folder + u'/' + name, name.toUtf8());
    QVERIFY(QDir().mkpath(FRoot + u'/' + folder + QStringLiteral("/<sub>")));
    Write(folder + QStringLiteral("/<sub>/inner.txt"), "inner");

    const QString base = LocalUrl(FRoot + u'/' + folder) + folderUrlEnd;
    const Reply r = Fetch(base);
    QCOMPARE(r.status, 200);
    const QString html = QString::fromUtf8(r.body);
    QVERIFY(!html.contains(QStringLiteral("<b>")));
    QVERIFY(!html.contains(QStringLiteral("<i>")));
    QVERIFY(!html.contains(QStringLiteral("<sub>")));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;&amp;&quot;x.txt")));
    QVERIFY(html.contains(QStringLiteral("<title>Index of ") + FRoot.toHtmlEscaped() +
                          QStringLiteral("/&lt;i&gt;hostile's folder/</title>")));

    const QList<Row> rows = ListingRows(r.body);
    QCOMPARE(rows.size(), 1 + names.size() + 1);
    QCOMPARE(rows[0].name, QStringLiteral("Parent folder"));
    QCOMPARE(rows[1].name, QStringLiteral("&lt;sub&gt;/"));
    QStringList seen;
    for (const Row& row : rows) {
      // Every link, resolved as a browser resolves it against the folder's address, reaches
      // the entry it names.
      const QString target = QUrl(base).resolved(QUrl(Unescaped(row.href))).toString(QUrl::FullyEncoded);
      const Reply linked = Fetch(target);
      QVERIFY2(linked.status == 200, qPrintable(row.name + " -> " + target));
      if (row.name == QStringLiteral("Parent folder")) {
        QCOMPARE(target, LocalUrl(FRoot + u'/'));
      } else if (row.name.endsWith(u'/')) {
        QVERIFY(linked.body.contains("inner.txt"));
      } else {
        const QString name = Unescaped(row.name);
        QCOMPARE(linked.body, name.toUtf8());
        seen << name;
      }
    }
    seen.sort();
    QStringList expected = names;
    expected.sort();
    QCOMPARE(seen, expected);
  }

  void listsEveryNameButThoseNotUtf8_data() {
    QTest::addColumn<QStringList>("names");           // "/" at the end: a folder
    QTest::addColumn<QByteArrayList>("undecodable");  // the same, as the name's own bytes
    const QStringList some{"a.txt", "B.txt", "ü€.txt", "sub/", "Zeta/", "sp ace", "%41", "...",
                           "-->"};
    QTest::newRow("file name not UTF-8") << some << QByteArrayList{"bad\xff\xfe\xc0"};
    QTest::newRow("folder name not UTF-8") << some << QByteArrayList{"overlong\xc0\xaf/"};
    QTest::newRow("surrogate, cut sequence, lone byte")
        << some << QByteArrayList{"s\xed\xa0\x80", "cut\xe2\x82", "\xff"};
    QTest::newRow("only such names") << QStringList{} << QByteArrayList{"\xfe/", "\x80"};
  }

  void listsEveryNameButThoseNotUtf8() {
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, undecodable);
    QTemporaryDir folder(FRoot + QStringLiteral("/names-XXXXXX"));
    QVERIFY(folder.isValid());
    const QByteArray native = QFile::encodeName(folder.path()) + '/';
    auto make = [&](QByteArray name) {
      const bool isFolder = name.endsWith('/');
      if (isFolder)
        name.chop(1);
      const QByteArray at = native + name;
      if (isFolder)
        return ::mkdir(at.constData(), 0700) == 0;
      const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      return fd >= 0 && ::close(fd) == 0;
    };
    // Qt's own removal may stop at these names too.
    const auto removeUndecodable = qScopeGuard([&] {
      for (QByteArray name : undecodable)
        ::remove((native + (name.endsWith('/') ? name.chopped(1) : name)).constData());
    });
    // Good names first: tmpfs lists the newest first, so these come after the bad ones there.
    for (const QString& name : names)
      QVERIFY2(make(QFile::encodeName(name)), qPrintable(name));
    for (const QByteArray& name : undecodable)
      QVERIFY2(make(name), name.toPercentEncoding().constData());
    // A listing that ends at such a name shows only when a good name comes after it in the
    // folder's own order, which the file system picks: add names until one does.
    auto goodNameFollows = [&] {
      bool bad = false, follows = false;
      if (DIR* d = ::opendir(native.constData())) {
        while (const dirent* e = ::readdir(d)) {
          const bool good = QByteArrayView(e->d_name, qsizetype(strlen(e->d_name))).isValidUtf8();
          follows = follows || (bad && good && strcmp(e->d_name, ".") && strcmp(e->d_name, ".."));
          bad = bad || !good;
        }
        ::closedir(d);
      }
      return follows;
    };
    for (int k = 0; !names.isEmpty() && !goodNameFollows() && k < 100; ++k) {
      names << QStringLiteral("more-%1.txt").arg(k);
      QVERIFY(make(QFile::encodeName(names.last())));
    }
    QVERIFY(names.isEmpty() || goodNameFollows());

    const Reply r = Fetch(LocalUrl(folder.path() + u'/'));
    QCOMPARE(r.status, 200);
    QStringList listed;
    for (const Row& row : ListingRows(r.body))
      if (row.name != QStringLiteral("Parent folder"))
        listed << Unescaped(row.name);
    listed.sort();
    names.sort();
    QCOMPARE(listed, names);
  }

  void unreadable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::newRow("file without read permission") << "secret.txt" << 0000;
    QTest::newRow("folder without permissions") << "closed/" << 0000;
    QTest::newRow("folder without search permission") << "unsearchable/" << 0400;
    QTest::newRow("folder without read permission") << "unlistable/" << 0100;
  }

  void unreadable() {
    QFETCH(QString, path);
    QFETCH(int, mode);
    const bool folder = path.endsWith(u'/');
    const QString local = FRoot + u'/' + path;
    if (folder) {
      QVERIFY(QDir().mkpath(local));
      Write(path + QStringLiteral("inside.txt"), "inside");
    } else {
      Write(path, "secret");
    }
    QCOMPARE(::chmod(QFile::encodeName(local).constData(), mode_t(mode)), 0);

    // Run as root, the engine's I/O thread is given root's reach unless that reach is dropped;
    // drop it on a thread of its own and ask the handler from there.
    Reply r;
    bool dropped = false, denied = false;
    std::thread worker([&] {
      dropped = DropFileCapabilities();
      const QByteArray probe = QFile::encodeName(folder ? local + QStringLiteral("inside.txt") : local);
      const int fd = ::open(probe.constData(), O_RDONLY);
      denied = fd < 0 || ::access(QFile::encodeName(local).constData(), folder ? R_OK | X_OK : R_OK) != 0;
      if (fd >= 0)
        ::close(fd);
      r = Fetch(LocalUrl(local));
    });
    worker.join();
    ::chmod(QFile::encodeName(local).constData(), 0700);
    if (!dropped || !denied)
      QSKIP("permissions do not deny anything to this process");
    CheckNotFound(r);
  }

  void streamsLargeFileInBoundedMemory() {
    constexpr qint64 size = 200ll << 20;
    constexpr int chunk = 64 * 1024;
    const QList<qint64> marks{0, (100ll << 20) + 3, size - 8};
    const QString path = FRoot + QStringLiteral("/large.bin");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(size));  // sparse: no disk, and the page cache is not our memory
      for (qint64 at : marks) {
        QVERIFY(f.seek(at));
        QCOMPARE(f.write("MARK5678", 8), 8);
      }
    }
    Fetch(LocalUrl(FRoot + QStringLiteral("/hello.txt")));  // the MIME database is loaded once

    const qint64 before = ResidentKiB();
    CefRefPtr<TFileScheme> handler(new TFileScheme);
    CefRefPtr<TestCallback> callback(new TestCallback);
    QVERIFY(handler->ProcessRequest(new TestRequest(LocalUrl(path)), callback));
    CefRefPtr<TestResponse> response(new TestResponse);
    int64_t length = 0;
    CefString redirect;
    handler->GetResponseHeaders(response, length, redirect);
    QCOMPARE(response->GetStatus(), 200);
    QCOMPARE(length, size);

    std::vector<char> buffer(chunk);
    qint64 total = 0, peak = before;
    int marksSeen = 0, n = 0;
    while (handler->ReadResponse(buffer.data(), chunk, n, callback)) {
      QVERIFY(n > 0 && n <= chunk);
      for (qint64 at : marks) {
        if (at >= total && at < total + n) {
          QVERIFY(at + 8 <= total + n);  // the marks do not straddle 64 KiB chunks
          QCOMPARE(QByteArray(buffer.data() + (at - total), 8), QByteArray("MARK5678"));
          ++marksSeen;
        }
      }
      total += n;
      if ((total & ((16 << 20) - 1)) == 0)
        peak = qMax(peak, ResidentKiB());
    }
    peak = qMax(peak, ResidentKiB());
    QCOMPARE(total, size);
    QCOMPARE(marksSeen, int(marks.size()));
    qInfo("resident memory before %lld KiB, peak while streaming 200 MiB %lld KiB (+%lld KiB)",
          before, peak, peak - before);
    QVERIFY(before > 0);
    QVERIFY2(peak - before < 30 * 1024, qPrintable(QString::number(peak - before) + " KiB"));
    QFile::remove(path);
  }

  void closesTheFile_data() {
    QTest::addColumn<bool>("cancel");  // else the handler is released mid-stream
    QTest::newRow("cancelled") << true;
    QTest::newRow("released") << false;
  }

  void closesTheFile() {
    QFETCH(bool, cancel);
    Write(QStringLiteral("closing.bin"), QByteArray(300'000, 'x'));
    const int idle = OpenDescriptors();
    CefRefPtr<TFileScheme> handler(new TFileScheme);
    CefRefPtr<TestCallback> callback(new TestCallback);
    QVERIFY(handler->ProcessRequest(new TestRequest(LocalUrl(FRoot + QStringLiteral("/closing.bin"))),
                                    callback));
    char buffer[4096];
    int n = 0;
    QVERIFY(handler->ReadResponse(buffer, sizeof buffer, n, callback));
    QCOMPARE(OpenDescriptors(), idle + 1);
    if (cancel) {
      handler->Cancel();
      QCOMPARE(OpenDescriptors(), idle);
      QVERIFY(!handler->ReadResponse(buffer, sizeof buffer, n, callback));
      QCOMPARE(n, 0);
    } else {
      handler = nullptr;
      QCOMPARE(OpenDescriptors(), idle);
    }
  }

  void factoryMakesIndependentHandlers() {
    CefRefPtr<CefSchemeHandlerFactory> factory(new TFileSchemeFactory);
    const QString url = LocalUrl(FRoot + QStringLiteral("/hello.txt"));
    CefRefPtr<CefResourceHandler> first =
        factory->Create(nullptr, nullptr, u"local", new TestRequest(url));
    CefRefPtr<CefResourceHandler> second =
        factory->Create(nullptr, nullptr, u"local", new TestRequest(url));
    QVERIFY(first && second);
    QVERIFY(first.get() != second.get());

    // Interleaved: the first is half read when the second serves a different place.
    CefRefPtr<TestCallback> callback(new TestCallback);
    QVERIFY(first->ProcessRequest(new TestRequest(url), callback));
    char head[5];
    int n = 0;
    QVERIFY(first->ReadResponse(head, sizeof head, n, callback));
    QCOMPARE(QByteArray(head, n), QByteArray("Hello"));
    const Reply other = Fetch(second, LocalUrl(FRoot + QStringLiteral("/nothing")));
    QCOMPARE(other.status, 404);
    char tail[64];
    QVERIFY(first->ReadResponse(tail, sizeof tail, n, callback));
    QCOMPARE(QByteArray(tail, n), QByteArray(", world\n"));
    QVERIFY(!first->ReadResponse(tail, sizeof tail, n, callback));
  }

  void servesFromManyThreadsAtOnce() {
    CefRefPtr<CefSchemeHandlerFactory> factory(new TFileSchemeFactory);
    const QList<QPair<QString, QByteArray>> targets{
        {LocalUrl(FRoot + QStringLiteral("/hello.txt")), Content(QStringLiteral("hello.txt"))},
        {LocalUrl(FRoot + QStringLiteral("/sub/deeper/nested.txt")),
         Content(QStringLiteral("sub/deeper/nested.txt"))},
        {LocalUrl(FRoot + QStringLiteral("/image.png")), Content(QStringLiteral("image.png"))}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 100; ++i) {
          const auto& target = targets[(t + i) % targets.size()];
          const Reply r = Fetch(factory->Create(nullptr, nullptr, u"local", nullptr),
                                target.first, 5);
          if (r.status != 200 || r.body != target.second)
            ++wrong;
          const Reply listing = Fetch(factory->Create(nullptr, nullptr, u"local", nullptr),
                                      LocalUrl(FRoot + QStringLiteral("/sub/")), 64);
          if (!listing.body.contains("deeper/"))
            ++wrong;
        }
      });
    }
    for (auto& t : threads)
      t.join();
    QCOMPARE(wrong.load(), 0);
  }
};

QTEST_GUILESS_MAIN(TestFileScheme)
#include "test_filescheme.moc"
