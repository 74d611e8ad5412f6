// The lock-down's command-line switches (good and bad input) and its policy: allowed hosts and
// addresses, kept menu items, granted permissions, download names and places, and the bytes
// the downloads folder may still take.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/TLockdownOptions.h"
#include "cef_types.h"
#include "kiosk/TDownloadNames.h"
#include "kiosk/TDownloadQuota.h"
#include "kiosk/TLockdown.h"

class TestLockdown : public QObject {
  Q_OBJECT

  static TLockdown Policy(const QStringList& hosts, const QString& downloads = {},
                          const QString& search = QStringLiteral("www.google.com")) {
    TLockdownOptions options;
    options.Enabled = true;
    options.AllowedHosts = hosts;
    options.AllowedPermissions = CEF_PERMISSION_TYPE_CAMERA_STREAM | CEF_PERMISSION_TYPE_MIC_STREAM;
    return TLockdown(options, QStringLiteral("portal.example"), search, downloads);
  }

 private slots:
  void switches_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<uint>("permissions");
    QTest::addColumn<QString>("error");  // a part of the message

    const uint camera = CEF_PERMISSION_TYPE_CAMERA_STREAM;
    const uint geo = CEF_PERMISSION_TYPE_GEOLOCATION;
    QTest::newRow("none") << QStringList{"--no-sandbox"} << true << false << QStringList() << 0u << "";
    QTest::newRow("switch alone") << QStringList{"--quessel-lockdown"} << true << true << QStringList() << 0u << "";
    QTest::newRow("hosts, normalised")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=Exams.Example.org,*.cdn.example, bücher.example"}
        << true << true << QStringList{"exams.example.org", "*.cdn.example", "xn--bcher-kva.example"} << 0u << "";
    QTest::newRow("hosts add up")
        << QStringList{"--quessel-allowed-hosts=a.example", "--quessel-allowed-hosts=b.example,a.example"}
        << true << false << QStringList{"a.example", "b.example"} << 0u << "";
    QTest::newRow("permissions")
        << QStringList{"--quessel-allowed-permissions=camera,geolocation"} << true << false << QStringList()
        << (camera | geo) << "";
    QTest::newRow("no permissions") << QStringList{"--quessel-allowed-permissions="} << true << false
                                    << QStringList() << 0u << "";
    QTest::newRow("after the end of switches")
        << QStringList{"--", "--quessel-allowed-hosts=http://x"} << true << false << QStringList() << 0u << "";

    QTest::newRow("unknown permission") << QStringList{"--quessel-allowed-permissions=camera,teleport"} << false
                                        << false << QStringList() << 0u << "unknown permission 'teleport'";
    QTest::newRow("empty permission") << QStringList{"--quessel-allowed-permissions=camera,,geolocation"} << false
                                      << false << QStringList() << 0u << "unknown permission ''";
    QTest::newRow("empty host list") << QStringList{"--quessel-allowed-hosts="} << false << false << QStringList()
                                     << 0u << "an empty host";
    QTest::newRow("empty host in list") << QStringList{"--quessel-allowed-hosts=a.example,,b.example"} << false
                                        << false << QStringList() << 0u << "an empty host";
    QTest::newRow("host with scheme") << QStringList{"--quessel-allowed-hosts=https://a.example"} << false << false
                                      << QStringList() << 0u << "no scheme, port or path";
    QTest::newRow("host with port") << QStringList{"--quessel-allowed-hosts=a.example:8080"} << false << false
                                    << QStringList() << 0u << "no scheme, port or path";
    QTest::newRow("host with path") << QStringList{"--quessel-allowed-hosts=a.example/exams"} << false << false
                                    << QStringList() << 0u << "no scheme, port or path";
    QTest::newRow("host with user") << QStringList{"--quessel-allowed-hosts=me@a.example"} << false << false
                                    << QStringList() << 0u << "no scheme, port or path";
    QTest::newRow("empty label") << QStringList{"--quessel-allowed-hosts=a..example"} << false << false
                                 << QStringList() << 0u << "not a valid host name";
    QTest::newRow("star inside") << QStringList{"--quessel-allowed-hosts=a.*.example"} << false << false
                                 << QStringList() << 0u << "not a valid host name";
    QTest::newRow("bare star") << QStringList{"--quessel-allowed-hosts=*"} << false << false << QStringList()
                               << 0u << "not a valid host name";
    QTest::newRow("blank inside") << QStringList{"--quessel-allowed-hosts=a example"} << false << false
                                  << QStringList() << 0u << "not a valid host name";
    QTest::newRow("switch without value") << QStringList{"--quessel-allowed-hosts"} << false << false
                                          << QStringList() << 0u << "needs a value";
    QTest::newRow("lockdown with value") << QStringList{"--quessel-lockdown=no"} << false << false
                                         << QStringList() << 0u << "takes no value";
  }
  void switches() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, enabled);
    QFETCH(QStringList, hosts);
    QFETCH(uint, permissions);
    QFETCH(QString, error);

    TLockdownOptions options;
    QString message;
    QCOMPARE(TLockdownOptions::Parse(arguments, options, message), valid);
    if (!valid) {
      QVERIFY2(message.contains(error), qPrintable(message));
      QVERIFY(!message.contains(u'\n'));
      return;
    }
    QCOMPARE(options.Enabled, enabled);
    QCOMPARE(options.AllowedHosts, hosts);
    QCOMPARE(options.AllowedPermissions, permissions);
  }

  // The upload folder and the download limit: what they accept and what they refuse.
  void folderAndLimit_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("upload");  // "<tmp>" for the test's folder
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");  // a part of the message; empty when valid

    const qint64 gib = qint64(1) << 30;
    QTest::newRow("defaults") << "--no-sandbox" << "" << gib << "";
    QTest::newRow("upload folder") << "--quessel-upload-folder=<tmp>/./" << "<tmp>" << gib << "";
    QTest::newRow("upload folder missing") << "--quessel-upload-folder=<tmp>/none" << "" << gib << "does not exist";
    QTest::newRow("upload folder is a file") << "--quessel-upload-folder=<tmp>/file" << "" << gib
                                             << "is not a folder";
    QTest::newRow("upload folder empty") << "--quessel-upload-folder=" << "" << gib << "does not exist";
    QTest::newRow("limit in bytes") << "--quessel-download-limit=5000" << "" << qint64(5000) << "";
    QTest::newRow("limit in MiB") << "--quessel-download-limit=20M" << "" << (qint64(20) << 20) << "";
    QTest::newRow("limit in GiB, small letter") << "--quessel-download-limit=2g" << "" << 2 * gib << "";
    QTest::newRow("limit zero") << "--quessel-download-limit=0" << "" << gib << "not a size";
    QTest::newRow("limit not a number") << "--quessel-download-limit=lots" << "" << gib << "not a size";
    QTest::newRow("limit negative") << "--quessel-download-limit=-5" << "" << gib << "not a size";
    QTest::newRow("limit too big") << "--quessel-download-limit=9999999999999999999G" << "" << gib << "not a size";
    QTest::newRow("limit without value") << "--quessel-download-limit" << "" << gib << "needs a value";
  }
  void folderAndLimit() {
    QFETCH(QString, argument);
    QFETCH(QString, upload);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString tmp = QDir(dir.path()).canonicalPath();
    argument.replace(QStringLiteral("<tmp>"), tmp);

    TLockdownOptions options;
    QString message;
    QCOMPARE(TLockdownOptions::Parse({argument}, options, message), error.isEmpty());
    if (!error.isEmpty()) {
      QVERIFY2(message.contains(error), qPrintable(message));
      QVERIFY(!message.contains(u'\n'));
      return;
    }
    QCOMPARE(options.UploadFolder, QString(upload).replace(QStringLiteral("<tmp>"), tmp));
    QCOMPARE(options.DownloadLimit, limit);
  }

  void addresses_data() {
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    const QStringList some{"exams.example.org", "*.cdn.example"};
    QTest::newRow("portal") << QStringList() << "http://portal.example/tulma/barex/Login.aspx" << true;
    QTest::newRow("portal over https, capitals") << QStringList() << "https://PORTAL.example/x" << true;
    QTest::newRow("portal on another port") << QStringList() << "http://portal.example:8080/" << true;
    QTest::newRow("another host") << some << "http://evil.example/" << false;
    QTest::newRow("listed host") << some << "https://exams.example.org/a" << true;
    QTest::newRow("sub-domain of a listed host") << some << "https://x.exams.example.org/" << false;
    QTest::newRow("wildcard's own domain") << some << "https://cdn.example/" << true;
    QTest::newRow("wildcard's sub-domain") << some << "https://a.b.cdn.example/" << true;
    QTest::newRow("look-alike of wildcard") << some << "https://evilcdn.example/" << false;
    QTest::newRow("look-alike of portal") << some << "http://portal.example.evil.example/" << false;
    QTest::newRow("user part naming the portal") << some << "http://portal.example@evil.example/" << false;
    QTest::newRow("ftp on the portal") << some << "ftp://portal.example/" << false;
    QTest::newRow("file") << some << "file:///etc/passwd" << false;
    QTest::newRow("data") << some << "data:text/html,<h1>x</h1>" << false;
    QTest::newRow("blob") << some << "blob:http://portal.example/1234" << false;
    QTest::newRow("view-source") << some << "view-source:http://portal.example/" << false;
    QTest::newRow("chrome") << some << "chrome://gpu" << false;
    QTest::newRow("devtools") << some << "devtools://devtools/bundled/inspector.html" << false;
    QTest::newRow("about:blank") << some << "about:blank" << true;
    QTest::newRow("about:srcdoc") << some << "about:srcdoc" << true;
    QTest::newRow("about other") << some << "about:version" << false;
    QTest::newRow("mailto") << some << "mailto:someone@portal.example" << false;
    QTest::newRow("tel") << some << "tel:123" << false;
    QTest::newRow("javascript") << some << "javascript:alert(1)" << false;
    QTest::newRow("local page") << some << "local://c/tmp/" << true;
    QTest::newRow("refusal page") << some << TLockdown::RefusalAddress() << true;
    QTest::newRow("retry page") << some << "source://retry" << true;
    QTest::newRow("source text page") << some << "source://text" << false;
    QTest::newRow("home, search host not allowed") << some << "http://home/?q=x" << false;
    QTest::newRow("home, search host allowed") << QStringList{"www.google.com"} << "http://home/?q=x" << true;
  }
  void addresses() {
    QFETCH(QStringList, hosts);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(Policy(hosts).AllowsAddress(QUrl(url)), allowed);
  }

  void menuCommands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("kept");
    QTest::newRow("back") << int(MENU_ID_BACK) << true;
    QTest::newRow("reload") << int(MENU_ID_RELOAD) << true;
    QTest::newRow("paste") << int(MENU_ID_PASTE) << true;
    QTest::newRow("spelling suggestion") << int(MENU_ID_SPELLCHECK_SUGGESTION_0) + 2 << true;
    QTest::newRow("view source") << int(MENU_ID_VIEW_SOURCE) << false;
    QTest::newRow("engine's other items") << 1000 + 27 << false;
    QTest::newRow("no id") << -1 << false;
  }
  void menuCommands() {
    QFETCH(int, command);
    QFETCH(bool, kept);
    QCOMPARE(TLockdown::KeepsMenuCommand(command), kept);
  }

  void permissions_data() {
    QTest::addColumn<uint>("asked");
    QTest::addColumn<bool>("granted");
    QTest::newRow("listed") << uint(CEF_PERMISSION_TYPE_CAMERA_STREAM) << true;
    QTest::newRow("all listed") << uint(CEF_PERMISSION_TYPE_CAMERA_STREAM | CEF_PERMISSION_TYPE_MIC_STREAM) << true;
    QTest::newRow("one not listed") << uint(CEF_PERMISSION_TYPE_CAMERA_STREAM | CEF_PERMISSION_TYPE_GEOLOCATION) << false;
    QTest::newRow("not listed") << uint(CEF_PERMISSION_TYPE_NOTIFICATIONS) << false;
    QTest::newRow("nothing named") << 0u << false;
  }
  void permissions() {
    QFETCH(uint, asked);
    QFETCH(bool, granted);
    QCOMPARE(Policy({}).Grants(asked), granted);
  }

  void downloadNames_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "report.pdf" << "report.pdf";
    QTest::newRow("hidden file") << ".xsessionrc" << "xsessionrc";
    QTest::newRow("climbing out") << "../../x" << "x";
    QTest::newRow("absolute") << "/home/kiosk/.profile" << "profile";
    QTest::newRow("backslashes") << "..\\..\\x.bat" << "x.bat";
    QTest::newRow("dots only") << ".." << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("control characters") << QString("a\nb\x01.txt") << "ab.txt";
  }
  void downloadNames() {
    QFETCH(QString, suggested);
    QFETCH(QString, name);
    QCOMPARE(TLockdown::SafeFileName(suggested), name);
  }

  // The name a download gets beside the folder's files and the downloads that still hold names.
  void downloadNameChoice_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QString>("chosen");
    const QStringList none;
    QTest::newRow("free") << "a.txt" << none << none << "a.txt";
    QTest::newRow("finished file") << "a.txt" << none << QStringList{"a.txt"} << "a (1).txt";
    QTest::newRow("running, only its partial file on disk") << "a.txt" << none << QStringList{"a.txt.download"} << "a (1).txt";
    QTest::newRow("Chromium's partial file") << "a.txt" << none << QStringList{"a.txt.crdownload"} << "a (1).txt";
    QTest::newRow("held, nothing on disk yet") << "a.txt" << QStringList{"a.txt"} << none << "a (1).txt";
    QTest::newRow("held and numbered ones taken")
        << "a.txt" << QStringList{"a.txt", "a (2).txt"} << QStringList{"a (1).txt.download"} << "a (3).txt";
    QTest::newRow("a name that is another's partial file")
        << "a.txt.download" << QStringList{"a.txt"} << none << "a.txt (1).download";
    QTest::newRow("another's name ending as this one's partial file")
        << "a.txt" << QStringList{"a.txt.download"} << none << "a (1).txt";
    QTest::newRow("an unrelated name held") << "a.txt" << QStringList{"b.txt"} << QStringList{"b.txt.download"} << "a.txt";
    QTest::newRow("no ending") << "notes" << QStringList{"notes"} << none << "notes (1)";
    QTest::newRow("every name taken") << "a" << none << QStringList{"*"} << "";
  }
  void downloadNameChoice() {
    QFETCH(QString, name);
    QFETCH(QStringList, held);
    QFETCH(QStringList, onDisk);
    QFETCH(QString, chosen);
    QCOMPARE(TDownloadNames::Choose(name, held, [&](const QString& file) {
      return onDisk.contains(u"*") || onDisk.contains(file);
    }), chosen);
  }

  void downloadsStayInTheirFolderUnderUniqueNames() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString downloads = work.filePath(QStringLiteral("downloads"));
    const TLockdown policy = Policy({}, downloads);
    const QString first = policy.DownloadPath(QStringLiteral("../../report.pdf"));
    QCOMPARE(first, downloads + QStringLiteral("/report.pdf"));
    QVERIFY(QFileInfo(downloads).isDir());
    QFile taken(first);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QCOMPARE(policy.DownloadPath(QStringLiteral("report.pdf")), downloads + QStringLiteral("/report (1).pdf"));
    // A dangling link is taken too: writing through it would land elsewhere.
    QVERIFY(QFile::link(work.filePath(QStringLiteral("elsewhere")), downloads + QStringLiteral("/x")));
    QCOMPARE(policy.DownloadPath(QStringLiteral("x")), downloads + QStringLiteral("/x (1)"));
    // A downloads folder that is a link to another place is not used.
    QTemporaryDir other;
    const QString linked = work.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(other.path(), linked));
    QCOMPARE(Policy({}, linked).DownloadPath(QStringLiteral("a.txt")), QString());
  }

  // A new download beside the folder's files and one running download (announced, received).
  void quotaAdmits_data() {
    QTest::addColumn<qint64>("folder");
    QTest::addColumn<qint64>("runningAnnounced");  // -2: none running
    QTest::addColumn<qint64>("runningReceived");
    QTest::addColumn<bool>("runningEnded");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("exactly the limit") << 0LL << -2LL << 0LL << false << 100LL << true;
    QTest::newRow("a byte over") << 0LL << -2LL << 0LL << false << 101LL << false;
    QTest::newRow("not beside the folder's files") << 60LL << -2LL << 0LL << false << 41LL << false;
    QTest::newRow("beside the folder's files") << 60LL << -2LL << 0LL << false << 40LL << true;
    QTest::newRow("unknown size, room left") << 99LL << -2LL << 0LL << false << -1LL << true;
    QTest::newRow("unknown size, folder full") << 100LL << -2LL << 0LL << false << -1LL << false;
    // 30 of 80 on disk: 50 more are promised to it.
    QTest::newRow("room promised to a running one") << 30LL << 80LL << 30LL << false << 21LL << false;
    QTest::newRow("what is left beside it") << 30LL << 80LL << 30LL << false << 20LL << true;
    QTest::newRow("a running one that ended owes nothing") << 30LL << 80LL << 30LL << true << 70LL << true;
    QTest::newRow("a running one of unknown size owes nothing") << 30LL << -1LL << 30LL << false << 70LL << true;
  }
  void quotaAdmits() {
    QFETCH(qint64, folder);
    QFETCH(qint64, runningAnnounced);
    QFETCH(qint64, runningReceived);
    QFETCH(bool, runningEnded);
    QFETCH(qint64, announced);
    QFETCH(bool, admitted);
    TDownloadQuota quota(100);
    if (runningAnnounced != -2) {
      quota.Started(7, runningAnnounced);
      QCOMPARE(quota.Update(7, runningReceived, runningAnnounced, runningReceived), TDownloadQuota::TVerdict::Goes);
      if (runningEnded) quota.Ended(7);
    }
    QCOMPARE(quota.Admits(folder, announced), admitted);
  }

  // One download let in with startAnnounced, then the engine's numbers; limit 100.
  void quotaUpdates_data() {
    QTest::addColumn<qint64>("startAnnounced");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("folder");
    QTest::addColumn<TDownloadQuota::TVerdict>("verdict");
    using V = TDownloadQuota::TVerdict;
    QTest::newRow("keeps its word") << 80LL << 80LL << 80LL << 80LL << V::Goes;
    // Others of unknown size are the ones to go: this one was given its room.
    QTest::newRow("keeps its word, the folder grew past") << 80LL << 80LL << 50LL << 130LL << V::Goes;
    QTest::newRow("unknown size, up to the limit") << -1LL << -1LL << 100LL << 100LL << V::Goes;
    QTest::newRow("unknown size, past the limit") << -1LL << -1LL << 101LL << 101LL << V::PastLimit;
    QTest::newRow("zero said: unknown") << 0LL << 0LL << 101LL << 101LL << V::PastLimit;
    QTest::newRow("unknown size, past it with the folder's files") << -1LL << -1LL << 50LL << 110LL << V::PastLimit;
    QTest::newRow("unknown size, the engine ahead of the disk") << -1LL << -1LL << 101LL << 40LL << V::PastLimit;
    QTest::newRow("brings more than it said, within the limit") << 50LL << 50LL << 70LL << 70LL << V::Goes;
    QTest::newRow("brings more than it said, past the limit") << 50LL << 50LL << 120LL << 120LL << V::PastLimit;
    QTest::newRow("size learnt late, too large") << -1LL << 150LL << 10LL << 10LL << V::TooLarge;
    QTest::newRow("size learnt late, too large beside the files") << -1LL << 60LL << 10LL << 60LL << V::TooLarge;
    QTest::newRow("size learnt late, fits") << -1LL << 90LL << 10LL << 10LL << V::Goes;
    QTest::newRow("a later size does not replace the first") << 50LL << 20LL << 40LL << 40LL << V::Goes;
  }
  void quotaUpdates() {
    QFETCH(qint64, startAnnounced);
    QFETCH(qint64, announced);
    QFETCH(qint64, received);
    QFETCH(qint64, folder);
    QFETCH(TDownloadQuota::TVerdict, verdict);
    TDownloadQuota quota(100);
    QVERIFY(quota.Admits(0, startAnnounced));
    quota.Started(3, startAnnounced);
    QCOMPARE(quota.Update(3, folder, announced, received), verdict);
    // Numbers of a download it does not know change nothing.
    QCOMPARE(quota.Update(4, 1000, -1, 1000), TDownloadQuota::TVerdict::Goes);
  }

  // Several downloads running when the folder passes the limit: the one to stop.
  void quotaHeaviest_data() {
    QTest::addColumn<QList<qint64>>("announced");  // per download, ids 1, 2, …
    QTest::addColumn<QList<qint64>>("received");
    QTest::addColumn<int>("heaviest");  // 0: none
    QTest::newRow("the larger of two unknown") << QList<qint64>{-1, -1} << QList<qint64>{30, 90} << 2;
    QTest::newRow("the larger first") << QList<qint64>{-1, -1} << QList<qint64>{90, 30} << 1;
    QTest::newRow("one keeping its word is never it") << QList<qint64>{95, -1} << QList<qint64>{90, 20} << 2;
    QTest::newRow("bringing more than it said") << QList<qint64>{10, -1} << QList<qint64>{60, 20} << 1;
    QTest::newRow("all keep their word") << QList<qint64>{40, 50} << QList<qint64>{40, 10} << 0;
  }
  void quotaHeaviest() {
    QFETCH(QList<qint64>, announced);
    QFETCH(QList<qint64>, received);
    QFETCH(int, heaviest);
    TDownloadQuota quota(1000);
    for (int i = 0; i < announced.size(); ++i) {
      quota.Started(quint32(i + 1), announced[i]);
      quota.Update(quint32(i + 1), 0, announced[i], received[i]);
    }
    const std::optional<quint32> found = quota.Heaviest();
    QCOMPARE(found.value_or(0), quint32(heaviest));
  }

  void refusalPageEscapesTheAddress() {
    const QString page = TLockdown::RefusalPage(QStringLiteral("http://x/<script>alert(1)</script>"));
    QVERIFY(!page.contains(QStringLiteral("<script>")));
    QVERIFY(page.contains(QStringLiteral("not allowed")));
    QVERIFY(page.contains(QStringLiteral("location.replace('source://refused/back')")));
  }
};

QTEST_GUILESS_MAIN(TestLockdown)
#include "TestLockdown.moc"
