// The kiosk proof without an engine: the header against the documented test vectors, what it
// covers, the key file's checks, and the demo portal's verifier on proofs that are not fresh
// proofs of the request they come with.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "DemoProofVerifier.h"
#include "app/TLockdownOptions.h"
#include "app/TProofOptions.h"
#include "kiosk/TKioskProof.h"

namespace {

const QString kPortal = QStringLiteral("portal.example");
const QString kKeyId = QStringLiteral("hall3-pc07");
constexpr qint64 kTime = 1766016000;

QByteArray counting(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = char(i);
  return bytes;
}

// The lock-down the vectors call "on".
TLockdownOptions lockdownOn() {
  TLockdownOptions options;
  QString error;
  TLockdownOptions::Parse({QStringLiteral("--quessel-lockdown"),
                           QStringLiteral("--quessel-allowed-hosts=cdn.example,*.exams.example"),
                           QStringLiteral("--quessel-allowed-permissions=microphone,camera")},
                          options, error);
  return options;
}

TKioskProof proofWith(const TLockdownOptions& lockdown, const QStringList& hosts = {}) {
  return TKioskProof(counting(32), kKeyId, kPortal, hosts, lockdown);
}

}  // namespace

class TestKioskProof : public QObject {
  Q_OBJECT

 private slots:
  // Each block of `name: value` lines in the document's vectors section is one row.
  void vectors_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("header");
    QFile doc(QStringLiteral(QUESSEL_PROOF_DOC));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("```vectors\n"));
    QVERIFY(start >= 0);
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 11);
    int rows = 0;
    for (const QString& block : text.mid(start + 11, end - start - 11).split(QStringLiteral("\n\n"))) {
      QHash<QString, QString> fields;
      for (const QString& line : block.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        fields.insert(line.left(colon), line.mid(colon + 2));
      }
      const QString url = fields.value(QStringLiteral("url"));
      QTest::addRow("%s %s, lock-down %s", qPrintable(fields.value(QStringLiteral("method"))), qPrintable(url),
                    qPrintable(fields.value(QStringLiteral("settings"))))
          << fields.value(QStringLiteral("settings")) << fields.value(QStringLiteral("cfg")).toLatin1()
          << fields.value(QStringLiteral("method")).toLatin1() << url
          << fields.value(QStringLiteral("sent"), url).toLatin1() << fields.value(QStringLiteral("header")).toLatin1();
      ++rows;
    }
    QVERIFY(rows >= 3);
  }
  void vectors() {
    QFETCH(QString, settings);
    QFETCH(QByteArray, cfg);
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, header);
    const TLockdownOptions lockdown = settings == u"on" ? lockdownOn() : TLockdownOptions();
    const TKioskProof proof = proofWith(lockdown);
    QCOMPARE(proof.Config(), cfg);
    QCOMPARE(TKioskProof::AddressAsSent(QUrl(url)), sent);
    QCOMPARE(proof.Header(method, QUrl(url), kTime, counting(16)), header);

    // The portal's side, written from the document alone, takes it.
    DemoProofVerifier verifier(kPortal);
    verifier.addKey(kKeyId, counting(32));
    const DemoProofVerifier::Result result = verifier.verify(method, sent, header, kTime + 30);
    QVERIFY2(result.valid(), qPrintable(result.text()));
    QCOMPARE(result.keyId, kKeyId);
    QCOMPARE(result.lockdownOff, settings == u"off");
  }

  void configText_data() {
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QByteArray>("text");
    const QByteArray off = "quessel-cfg-v1\nportal-host=portal.example\nlockdown=off\n";
    QTest::newRow("off") << QStringList() << off;
    // Settings that do nothing without the lock-down change nothing that is proven.
    QTest::newRow("off, with lock-down settings") << QStringList{"--quessel-allowed-hosts=a.example"} << off;
    QTest::newRow("on, defaults") << QStringList{"--quessel-lockdown"}
                                  << QByteArray("quessel-cfg-v1\nportal-host=portal.example\nlockdown=on\n"
                                                "allowed-hosts=\nallowed-permissions=\nfile-choosing=refused\n"
                                                "download-limit=1073741824\n");
    // Order and spelling as given do not matter: the same settings give the same text.
    QTest::newRow("on, upload folder and limit, hosts normalised")
        << QStringList{"--quessel-lockdown", "--quessel-allowed-hosts=Zeta.Example,alpha.example,zeta.example",
                       "--quessel-upload-folder=/", "--quessel-download-limit=2M",
                       "--quessel-allowed-permissions=clipboard,camera"}
        << QByteArray("quessel-cfg-v1\nportal-host=portal.example\nlockdown=on\n"
                      "allowed-hosts=alpha.example,zeta.example\nallowed-permissions=camera,clipboard\n"
                      "file-choosing=folder\ndownload-limit=2097152\n");
  }
  void configText() {
    QFETCH(QStringList, switches);
    QFETCH(QByteArray, text);
    TLockdownOptions options;
    QString error;
    QVERIFY2(TLockdownOptions::Parse(switches, options, error), qPrintable(error));
    QCOMPARE(TKioskProof::ConfigText(options, QStringLiteral("Portal.Example")), text);
  }

  void covers_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("covered");
    QTest::newRow("portal") << "http://portal.example/tulma/barex/Login.aspx" << true;
    QTest::newRow("portal, https, other port") << "https://portal.example:8443/x" << true;
    QTest::newRow("portal, upper case") << "http://PORTAL.example/" << true;
    QTest::newRow("listed host") << "http://cdn.example/app.js" << true;
    QTest::newRow("listed wildcard's sub-domain") << "http://a.b.exams.example/" << true;
    QTest::newRow("listed wildcard's own name") << "http://exams.example/" << true;
    QTest::newRow("portal's sub-domain") << "http://www.portal.example/" << false;
    QTest::newRow("name ending like the portal") << "http://evilportal.example/" << false;
    QTest::newRow("name ending like a wildcard") << "http://badexams.example/" << false;
    QTest::newRow("other host") << "http://www.google.com/search?q=portal.example" << false;
    QTest::newRow("portal in user info") << "http://portal.example@other.example/" << false;
    QTest::newRow("web socket") << "ws://portal.example/live" << false;
    QTest::newRow("local scheme") << "local://c/etc/" << false;
  }
  void covers() {
    QFETCH(QString, url);
    QFETCH(bool, covered);
    const TKioskProof proof = proofWith(TLockdownOptions(), {QStringLiteral("cdn.example"), QStringLiteral("*.exams.example")});
    QCOMPARE(proof.Covers(QUrl(url)), covered);
  }

  // Every header is new: a nonce never comes twice, the time is now, and the verifier takes each
  // once.
  void freshHeaders() {
    const TKioskProof proof = proofWith(lockdownOn());
    const QUrl url(QStringLiteral("http://portal.example/tulma/barex/Home.aspx"));
    DemoProofVerifier verifier(kPortal);
    verifier.addKey(kKeyId, counting(32));
    QSet<QByteArray> nonces;
    for (int i = 0; i < 50; ++i) {
      const QByteArray header = proof.Header("GET", url);
      const qint64 now = QDateTime::currentSecsSinceEpoch();
      const QByteArray nonce = header.mid(header.indexOf("nonce=") + 6, 22);
      QVERIFY2(!nonces.contains(nonce), header.constData());
      nonces.insert(nonce);
      const DemoProofVerifier::Result result = verifier.verify("GET", TKioskProof::AddressAsSent(url), header, now);
      QVERIFY2(result.valid(), qPrintable(result.text()));
      QVERIFY(!result.lockdownOff);
    }
  }

  void verifierRefuses_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("outcome");
    const TKioskProof proof = proofWith(TLockdownOptions());
    const QUrl url(QStringLiteral("http://portal.example/tulma/barex/Home.aspx"));
    const QByteArray sent = TKioskProof::AddressAsSent(url);
    const QByteArray good = proof.Header("GET", url, kTime, counting(16));
    using O = DemoProofVerifier::Outcome;
    // The first row's proof is accepted; the verifier is shared by the rows below.
    QTest::newRow("valid") << good << QByteArray("GET") << sent << kTime << int(O::Valid);
    QTest::newRow("the same header again") << good << QByteArray("GET") << sent << kTime + 1 << int(O::Replay);
    QTest::newRow("for another address")
        << proof.Header("GET", url, kTime, counting(17).mid(1)) << QByteArray("GET")
        << QByteArray("http://portal.example/tulma/barex/Other.aspx") << kTime << int(O::BadMac);
    QTest::newRow("for another method") << proof.Header("GET", url, kTime, counting(18).mid(2)) << QByteArray("POST")
                                        << sent << kTime << int(O::BadMac);
    QTest::newRow("120 s old") << proof.Header("GET", url, kTime - 120, counting(19).mid(3)) << QByteArray("GET")
                               << sent << kTime << int(O::Clock);
    QTest::newRow("120 s ahead") << proof.Header("GET", url, kTime + 120, counting(19).mid(3)) << QByteArray("GET")
                                 << sent << kTime << int(O::Clock);
    QTest::newRow("another key") << TKioskProof(QByteArray(32, 'k'), kKeyId, kPortal, {}, TLockdownOptions())
                                        .Header("GET", url, kTime, counting(20).mid(4))
                                 << QByteArray("GET") << sent << kTime << int(O::BadMac);
    QTest::newRow("unknown key id") << TKioskProof(counting(32), QStringLiteral("other"), kPortal, {}, TLockdownOptions())
                                           .Header("GET", url, kTime, counting(21).mid(5))
                                    << QByteArray("GET") << sent << kTime << int(O::UnknownKey);
    QByteArray changedCfg = proof.Header("GET", url, kTime, counting(22).mid(6));
    changedCfg.replace(proof.Config(), DemoProofVerifier::lockdownOffDigest(QStringLiteral("other.example")));
    QTest::newRow("settings digest changed") << changedCfg << QByteArray("GET") << sent << kTime << int(O::BadMac);
    QTest::newRow("missing") << QByteArray() << QByteArray("GET") << sent << kTime << int(O::Missing);
    QByteArray noMac = proof.Header("GET", url, kTime, counting(23).mid(7));
    noMac.truncate(noMac.indexOf("; mac="));
    QTest::newRow("a field missing") << noMac << QByteArray("GET") << sent << kTime << int(O::Malformed);
    QTest::newRow("a field twice") << proof.Header("GET", url, kTime, counting(24).mid(8)) + "; v=1"
                                   << QByteArray("GET") << sent << kTime << int(O::Malformed);
    QTest::newRow("another version") << QByteArray(good).replace("v=1;", "v=2;") << QByteArray("GET") << sent
                                     << kTime << int(O::Malformed);
    // The proof signs the method in capitals, whatever case the request line had.
    QTest::newRow("method received in lower case") << proof.Header("POST", url, kTime, counting(25).mid(9))
                                                   << QByteArray("post") << sent << kTime << int(O::Valid);
    QTest::newRow("method received in mixed case") << proof.Header("PUT", url, kTime, counting(26).mid(10))
                                                   << QByteArray("pUt") << sent << kTime << int(O::Valid);
  }
  void verifierRefuses() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, url);
    QFETCH(qint64, now);
    QFETCH(int, outcome);
    static DemoProofVerifier verifier = [] {
      DemoProofVerifier v(kPortal);
      v.addKey(kKeyId, counting(32));
      return v;
    }();
    const DemoProofVerifier::Result result = verifier.verify(method, url, header, now);
    QCOMPARE(int(result.outcome), outcome);
    if (result.outcome == DemoProofVerifier::Outcome::Clock) QVERIFY(result.text().contains(u"clock"));
  }

  // Only the settings a portal accepts pass; with none named, any does.
  void verifierSettings() {
    const QUrl url(QStringLiteral("http://portal.example/"));
    DemoProofVerifier verifier(kPortal);
    verifier.addKey(kKeyId, counting(32));
    verifier.acceptConfig(proofWith(lockdownOn()).Config());
    QCOMPARE(verifier.verify("GET", "http://portal.example/", proofWith(TLockdownOptions()).Header("GET", url, kTime, counting(16)), kTime).outcome,
             DemoProofVerifier::Outcome::Settings);
    QVERIFY(verifier.verify("GET", "http://portal.example/", proofWith(lockdownOn()).Header("GET", url, kTime, counting(17).mid(1)), kTime).valid());
  }

  // A nonce is refused again for as long as its proof passes the clock, and forgotten once it
  // cannot: at most twice the window after it came, even from a kiosk whose clock is ahead.
  void verifierForgetsNoncesAfterTheWindow_data() {
    QTest::addColumn<qint64>("ahead");  // the proof's time after the moment it first comes
    QTest::addColumn<qint64>("later");  // when it comes again, after a fresh proof at that moment
    QTest::addColumn<int>("outcome");   // of it coming again
    QTest::addColumn<int>("remembered");
    using O = DemoProofVerifier::Outcome;
    QTest::newRow("again a second later") << qint64(0) << qint64(1) << int(O::Replay) << 2;
    QTest::newRow("again at the window's end") << qint64(0) << qint64(60) << int(O::Replay) << 2;
    QTest::newRow("clock ahead, again as late as its time passes")
        << qint64(60) << qint64(120) << int(O::Replay) << 2;
    QTest::newRow("after twice the window") << qint64(0) << qint64(121) << int(O::Clock) << 1;
    QTest::newRow("clock ahead, after twice the window") << qint64(60) << qint64(121) << int(O::Clock) << 1;
  }
  void verifierForgetsNoncesAfterTheWindow() {
    QFETCH(qint64, ahead);
    QFETCH(qint64, later);
    QFETCH(int, outcome);
    QFETCH(int, remembered);
    const TKioskProof proof = proofWith(TLockdownOptions());
    const QUrl url(QStringLiteral("http://portal.example/"));
    const QByteArray sent = TKioskProof::AddressAsSent(url);
    DemoProofVerifier verifier(kPortal);
    verifier.addKey(kKeyId, counting(32));
    const QByteArray first = proof.Header("GET", url, kTime + ahead, counting(16));
    QVERIFY(verifier.verify("GET", sent, first, kTime).valid());
    QVERIFY(verifier.verify("GET", sent, proof.Header("GET", url, kTime + later, counting(17).mid(1)), kTime + later).valid());
    QCOMPARE(int(verifier.verify("GET", sent, first, kTime + later).outcome), outcome);
    QCOMPARE(verifier.rememberedNonces(), remembered);
  }

  // Forgetting costs each request a look at the oldest nonce, and each nonce one look when it
  // goes, however many are remembered: no request walks through all of them.
  void verifierForgettingLooksAtFewNonces() {
    const TKioskProof proof = proofWith(TLockdownOptions());
    const QUrl url(QStringLiteral("http://portal.example/"));
    const QByteArray sent = TKioskProof::AddressAsSent(url);
    DemoProofVerifier verifier(kPortal);
    verifier.addKey(kKeyId, counting(32));
    int made = 0;
    const auto fresh = [&](qint64 now) {
      QByteArray nonce(16, '\0');
      const int number = made++;
      std::memcpy(nonce.data(), &number, sizeof number);
      return verifier.verify("GET", sent, proof.Header("GET", url, now, nonce), now).valid();
    };
    constexpr int kMany = 20000;
    for (int i = 0; i < kMany; ++i) QVERIFY(fresh(kTime));
    QCOMPARE(verifier.rememberedNonces(), kMany);
    QVERIFY2(verifier.nonceLooks() <= kMany, qPrintable(QString::number(verifier.nonceLooks())));

    // Requests while all of them are kept: one look each.
    qint64 looks = verifier.nonceLooks();
    for (int i = 0; i < 100; ++i) QVERIFY(fresh(kTime + 1));
    QVERIFY2(verifier.nonceLooks() - looks <= 100, qPrintable(QString::number(verifier.nonceLooks() - looks)));

    // One request after the window: all of those go, each looked at once.
    looks = verifier.nonceLooks();
    QVERIFY(fresh(kTime + 200));
    QCOMPARE(verifier.rememberedNonces(), 1);
    QVERIFY2(verifier.nonceLooks() - looks <= kMany + 100 + 1, qPrintable(QString::number(verifier.nonceLooks() - looks)));
  }

  void keyFile_data() {
    QTest::addColumn<QByteArray>("key");  // empty: no key file
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("id");   // empty: no id file; "@folder", "@fifo", "@device": one of those
    QTest::addColumn<QString>("error");   // what the line says after the file's name; empty: loads
    const QByteArray key = counting(32);
    QTest::newRow("good, group-readable") << key << 0640 << QByteArray("hall3-pc07\n") << QString();
    QTest::newRow("16 bytes") << counting(16) << 0600 << QByteArray("a.b_c-D9") << QString();
    QTest::newRow("missing") << QByteArray() << 0600 << QByteArray("x") << "kiosk.key: no such file";
    QTest::newRow("15 bytes") << counting(15) << 0600 << QByteArray("x")
                              << "kiosk.key: holds 15 bytes; a key needs at least 16";
    QTest::newRow("world-readable") << key << 0644 << QByteArray("x")
                                    << "kiosk.key: other users can read it (mode 0644)";
    QTest::newRow("world-writable") << key << 0602 << QByteArray("x")
                                    << "kiosk.key: other users can change it (mode 0602)";
    QTest::newRow("unreadable") << key << 0000 << QByteArray("x") << "kiosk.key: cannot be read (Permission denied)";
    QTest::newRow("id missing") << key << 0600 << QByteArray() << "kiosk.key.id: no such file";
    QTest::newRow("id blank") << key << 0600 << QByteArray(" \n") << "kiosk.key.id: the key id is empty";
    QTest::newRow("id with a blank") << key << 0600 << QByteArray("hall 3\n")
                                     << "kiosk.key.id: the key id 'hall 3' has characters other than";
    QTest::newRow("id with a semicolon") << key << 0600 << QByteArray("a;mac=x")
                                         << "kiosk.key.id: the key id 'a;mac=x' has characters other than";
    // Files that are not what they should be are refused unread, the key as its id.
    QTest::newRow("4096 bytes") << counting(256).repeated(16) << 0600 << QByteArray("x") << QString();
    QTest::newRow("key too large") << counting(256).repeated(16) + 'x' << 0600 << QByteArray("x")
                                   << "kiosk.key: holds more than 4096 bytes; a key has at most 4096";
    QTest::newRow("id of 256 bytes") << key << 0600 << QByteArray(255, 'a') + '\n' << QString();
    QTest::newRow("id too large") << key << 0600 << QByteArray(257, 'a')
                                  << "kiosk.key.id: holds more than 256 bytes; a key id file holds one short line";
    QTest::newRow("id a folder") << key << 0600 << QByteArray("@folder") << "kiosk.key.id: not a plain file";
    QTest::newRow("id a pipe") << key << 0600 << QByteArray("@fifo") << "kiosk.key.id: not a plain file";
    QTest::newRow("id a link to a device") << key << 0600 << QByteArray("@device") << "kiosk.key.id: not a plain file";
  }
  void keyFile() {
    QFETCH(QByteArray, key);
    QFETCH(int, mode);
    QFETCH(QByteArray, id);
    QFETCH(QString, error);
    if (mode == 0 && ::geteuid() == 0) QSKIP("root reads any file");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kiosk.key"));
    if (!key.isEmpty()) {
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(key);
      out.close();
      QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    }
    const QString idFile = file + QStringLiteral(".id");
    if (id == "@folder") {
      QVERIFY(QDir().mkdir(idFile));
    } else if (id == "@fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(idFile).constData(), 0600), 0);
    } else if (id == "@device") {
      // Read to its end, /dev/zero would take all the memory there is.
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), idFile));
    } else if (!id.isEmpty()) {
      QFile out(idFile);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(id);
    }
    TProofOptions options;
    QString message;
    const bool loaded = TProofOptions::Parse({QStringLiteral("--quessel-proof-key=") + file}, options, message);
    if (error.isEmpty()) {
      QVERIFY2(loaded, qPrintable(message));
      QCOMPARE(options.Key, key);
      QCOMPARE(options.KeyId, QString::fromLatin1(id).trimmed());
      return;
    }
    QVERIFY(!loaded);
    QVERIFY(!options.Enabled());
    // One line that names the file and the problem, never the key.
    QVERIFY2(message.startsWith(QStringLiteral("--quessel-proof-key: ") + dir.path() + u'/' + error), qPrintable(message));
    QVERIFY(!message.contains(u'\n'));
    if (!key.isEmpty())
      QVERIFY(!message.toLatin1().contains(key.toBase64()) && !message.toLatin1().contains(key.toHex()));
  }

  void otherSwitches_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("no key: nothing") << QStringList{"--quessel-proof-hosts=cdn.example"} << QString();
    QTest::newRow("key switch without a file") << QStringList{"--quessel-proof-key="} << "--quessel-proof-key needs a file";
    QTest::newRow("key switch without a value") << QStringList{"--quessel-proof-key"}
                                                << "--quessel-proof-key needs a value";
    QTest::newRow("a folder as key") << QStringList{"--quessel-proof-key=/"} << "--quessel-proof-key: /: not a plain file";
    QTest::newRow("bad proof host") << QStringList{"--quessel-proof-hosts=cdn.example,-a.example"}
                                    << "--quessel-proof-hosts: '-a.example' is not a valid host name";
  }
  void otherSwitches() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    TProofOptions options;
    QString message;
    QCOMPARE(TProofOptions::Parse(arguments, options, message), error.isEmpty());
    QVERIFY2(message.startsWith(error), qPrintable(message));
    QVERIFY(!options.Enabled());
  }
};

QTEST_GUILESS_MAIN(TestKioskProof)
#include "TestKioskProof.moc"
