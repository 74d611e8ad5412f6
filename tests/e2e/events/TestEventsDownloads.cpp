// Downloads go through the engine's save dialog, proposed in the program's folder; a cancelled
// one leaves nothing behind, a big one keeps its bytes without the browser process holding them;
// their progress ends as an empty status text.
#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "FileDialogAnswer.h"
#include "RunUntil.h"
#include "TestEvents.h"
#include "WindowEventLog.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
constexpr qint64 kReportSize = 300 * 1000;
constexpr qint64 kBigSize = 300LL * 1024 * 1024;
constexpr int kBigTimeoutMs = 120000;
// What the browser process (this one: the engine runs in it) may grow by while a big download runs.
constexpr qint64 kResidentGrowthLimit = 50LL * 1024 * 1024;

FixtureRoute attachment(const QByteArray& contentType, const QByteArray& fileName, qint64 size) {
  FixtureRoute route = FixtureRoute::withType(contentType, {});
  route.generatedSize = size;
  route.headers << std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                     "attachment; filename=\"" + fileName + "\"");
  return route;
}

// Compares a saved file with the fixture's generated body, piece by piece.
QString differenceFromGenerated(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot open ") + path;
  if (file.size() != size) return QStringLiteral("%1 bytes instead of %2").arg(file.size()).arg(size);
  qint64 offset = 0;
  while (!file.atEnd()) {
    const QByteArray piece = file.read(1 << 20);
    for (qsizetype i = 0; i < piece.size(); ++i)
      if (piece[i] != FixtureServer::generatedByte(offset + i))
        return QStringLiteral("byte %1 differs").arg(offset + i);
    offset += piece.size();
  }
  return {};
}

QByteArray generatedSha256(qint64 size) {
  // Whole turns of the pattern, so that every block starts where the pattern starts.
  QByteArray block(26 * 40 * 1024, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i) block[i] = FixtureServer::generatedByte(i);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (qint64 offset = 0; offset < size; offset += block.size())
    hash.addData(QByteArrayView(block).first(std::min<qint64>(block.size(), size - offset)));
  return hash.result();
}

QByteArray fileSha256(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
  return hash.result();
}

// VmRSS of this process, in bytes.
qint64 residentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

// Every file in folder, hidden ones too: an engine's temporary files start with a dot.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool completed(const WindowEventLog& log) {
  return log.contains([](const WindowEvent& e) { return e.kind == u"progress" && e.text == u"complete"; });
}

}  // namespace

void TestEvents::downloadProposedInProgramFolder_data() {
  QTest::addColumn<bool>("fromPopup");
  QTest::addColumn<bool>("accept");
  QTest::addColumn<QString>("path");  // /streaming/…: a body still arriving while the dialog is up
  FServer.route("/report.pdf", attachment("application/pdf", "report.pdf", kReportSize));
  FixtureRoute streaming = attachment("application/pdf", "report.pdf", kBigSize);
  streaming.chunkSize = 64 * 1024;
  streaming.chunkIntervalMs = 10;
  FServer.route("/streaming/report.pdf", streaming);
  FServer.route("/download-page.html",
                FixtureRoute::html("<!DOCTYPE html><title>Downloads</title>"
                                   "<a id=d href='/report.pdf'>report</a>"));
  QTest::newRow("accepted: the whole file is saved") << false << true << "/report.pdf";
  QTest::newRow("cancelled: nothing is saved") << false << false << "/report.pdf";
  QTest::newRow("cancelled while the body streams: nothing is left")
      << false << false << "/streaming/report.pdf";
  QTest::newRow("from a pop-up, accepted") << true << true << "/report.pdf";
  QTest::newRow("from a pop-up, cancelled") << true << false << "/report.pdf";
}
void TestEvents::downloadProposedInProgramFolder() {
  QFETCH(bool, fromPopup);
  QFETCH(bool, accept);
  QFETCH(QString, path);
  RemoveProgramFolderDownloads();
  const QString folder = QCoreApplication::applicationDirPath();
  const QString target = folder + QStringLiteral("/report.pdf");
  // The engine's own download folder, where a download without a chosen target would go.
  const QString engineFolder = MainView()->page()->profile()->downloadPath();
  const QStringList before = filesIn(folder);
  const QStringList engineBefore = filesIn(engineFolder);
  FServer.clearLog();

  QWebEngineView* popup = nullptr;
  if (fromPopup) {
    popup = OpenPopup(Url("/download-page.html"));
    QVERIFY(popup);
    QVERIFY(RunUntil([&] { return popup->title() == u"Downloads"; }, kTimeoutMs));
  }
  FLog->clear();
  FileDialogAnswer answer(accept ? FileDialogAnswer::Answer::Accept : FileDialogAnswer::Answer::Cancel);
  if (popup)
    RunScript(popup, "document.getElementById('d').click(); true");
  else
    FForm->crm->Load(Url(path));
  QVERIFY2(RunUntil([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
  QCOMPARE(answer.proposedFolder(), folder);
  QCOMPARE(answer.proposedFile(), target);

  const QList<WindowEvent> asked = FLog->eventsOf("download");
  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked.first().text, QStringLiteral("report.pdf"));
  QCOMPARE(asked.first().browserId != FForm->crm->BrowserId(), fromPopup);

  if (accept) {
    QVERIFY2(RunUntil([&] { return completed(*FLog); }, kTimeoutMs), qPrintable(FLog->describe()));
    const QString difference = differenceFromGenerated(target, kReportSize);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(FForm->StatusBar->currentMessage(), QString());
  } else {
    // The transfer ends; a body still streaming is cut off, not read on into some other file.
    QVERIFY(RunUntil([&] { return FServer.requestsFor(path).value(0).finished; }, kTimeoutMs));
    if (path.startsWith(QStringLiteral("/streaming/")))
      QVERIFY(!FServer.requestsFor(path).first().completed);
    RunFor(500);
    QVERIFY(!completed(*FLog));
    // Nothing new: no file under the name, no partial file, no temporary one.
    QCOMPARE(filesIn(folder), before);
    QCOMPARE(filesIn(engineFolder), engineBefore);
  }
  QCOMPARE(answer.dialogsSeen(), 1);
  // A download is not a page: the window does not stay loading.
  QVERIFY(RunUntil([&] { return !FForm->Loading(); }, kTimeoutMs));
  RemoveProgramFolderDownloads();
}

// A suggested name from the server never leads the proposed file out of the program's folder:
// the window keeps only the name's last plain part.
void TestEvents::hostileSuggestedNameStaysInProgramFolder_data() {
  QTest::addColumn<QByteArray>("disposition");
  QTest::addColumn<QString>("proposedName");  // empty: some plain name ending in x.sh
  QTest::newRow("climbing out") << QByteArray("attachment; filename=\"../../x.sh\"") << "x.sh";
  QTest::newRow("absolute path") << QByteArray("attachment; filename=\"/tmp/x.sh\"") << "x.sh";
  QTest::newRow("backslashes") << QByteArray("attachment; filename*=UTF-8''..%5C..%5Cx.sh") << QString();
}
void TestEvents::hostileSuggestedNameStaysInProgramFolder() {
  QFETCH(QByteArray, disposition);
  QFETCH(QString, proposedName);
  RemoveProgramFolderDownloads();
  const QString folder = QCoreApplication::applicationDirPath();
  const QStringList outside = {QDir::cleanPath(folder + QStringLiteral("/../../x.sh")),
                               QStringLiteral("/tmp/x.sh")};
  for (const QString& path : outside) QVERIFY2(!QFile::exists(path), qPrintable(path));
  FixtureRoute hostile = FixtureRoute::withType("application/x-sh", "#!/bin/sh\necho hostile\n");
  hostile.headers << std::pair<QByteArray, QByteArray>("Content-Disposition", disposition);
  FServer.route("/hostile", hostile);

  FLog->clear();
  FileDialogAnswer answer(FileDialogAnswer::Answer::Accept);
  FForm->crm->Load(Url("/hostile"));
  QVERIFY2(RunUntil([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
  const QList<WindowEvent> asked = FLog->eventsOf("download");
  QVERIFY(!asked.isEmpty());
  const QFileInfo proposed(answer.proposedFile());
  const QString detail = QStringLiteral("suggested %1, proposed %2").arg(asked.first().text, proposed.filePath());
  QCOMPARE(answer.proposedFolder(), folder);
  QVERIFY2(proposed.absolutePath() == folder, qPrintable(detail));
  if (proposedName.isEmpty())
    QVERIFY2(proposed.fileName().endsWith(QStringLiteral("x.sh")), qPrintable(detail));
  else
    QVERIFY2(proposed.fileName() == proposedName, qPrintable(detail));

  QVERIFY2(RunUntil([&] { return completed(*FLog); }, kTimeoutMs), qPrintable(FLog->describe()));
  QVERIFY(QFile::exists(proposed.absoluteFilePath()));
  for (const QString& path : outside) QVERIFY2(!QFile::exists(path), qPrintable(path));
  RemoveProgramFolderDownloads();
}

// A big download arrives whole while the browser process (this one) keeps no more than a little
// of it in memory; its progress shows as rising percentages and ends as an empty text.
void TestEvents::bigDownloadKeepsItsBytes() {
  FServer.route("/big.bin", attachment("application/octet-stream", "big.bin", kBigSize));
  const QByteArray expected = generatedSha256(kBigSize);
  QTemporaryDir saved;
  QVERIFY(saved.isValid());
  const QString target = saved.filePath(QStringLiteral("big.bin"));
  QStringList texts;
  const QMetaObject::Connection watch = connect(
      FForm->StatusBar, &QStatusBar::messageChanged, this, [&](const QString& text) { texts << text; });
  FForm->StatusBar->showMessage(QStringLiteral("before"));
  FLog->clear();
  // From before the request on: a body held while the dialog is up counts too.
  const qint64 resident = residentBytes();
  qint64 peak = resident;
  QTimer sampler;
  connect(&sampler, &QTimer::timeout, this, [&] { peak = std::max(peak, residentBytes()); });
  sampler.start(100);
  // The user picks another place than the one proposed.
  FileDialogAnswer answer(FileDialogAnswer::Answer::Accept, target);
  FForm->crm->Load(Url("/big.bin"));
  QVERIFY2(RunUntil([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
  QVERIFY2(RunUntil([&] { return completed(*FLog); }, kBigTimeoutMs), qPrintable(FLog->describe()));
  sampler.stop();
  disconnect(watch);
  qInfo("resident memory grew by %lld kB while %lld MB arrived", (peak - resident) / 1024, kBigSize >> 20);
  QVERIFY2(peak - resident < kResidentGrowthLimit, qPrintable(QString::number(peak - resident)));

  QCOMPARE(QFileInfo(target).size(), kBigSize);
  QCOMPARE(fileSha256(target).toHex(), expected.toHex());
  QVERIFY2(!texts.isEmpty() && texts.last().isEmpty(), qPrintable(texts.join(u'|')));
  QCOMPARE(FForm->StatusBar->currentMessage(), QString());
  // While it ran, the text was its percentage, never going back.
  const QRegularExpression percent(QStringLiteral("^(\\d{1,3})%$"));
  int last = -1;
  int shown = 0;
  QStringList running = texts.mid(1);  // after "before"
  while (!running.isEmpty() && running.last().isEmpty()) running.removeLast();
  for (const QString& text : running) {
    const QRegularExpressionMatch m = percent.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(texts.join(u'|')));
    const int value = m.captured(1).toInt();
    QVERIFY2(value >= last && value <= 100, qPrintable(texts.join(u'|')));
    last = value;
    ++shown;
  }
  QVERIFY2(shown > 0, qPrintable(texts.join(u'|')));
  qInfo().noquote() << "status texts:" << texts.join(u'|');
}
