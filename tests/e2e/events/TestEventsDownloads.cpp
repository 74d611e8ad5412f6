// Downloads go through the engine's save dialog, proposed in the program's folder; their
// progress ends as an empty status text.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "FileDialogAnswer.h"
#include "TestEvents.h"
#include "WindowEventLog.h"
#include "components/TChromium.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
constexpr qint64 kReportSize = 300 * 1000;
constexpr qint64 kBigSize = 48 * 1024 * 1024;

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

bool completed(const WindowEventLog& log) {
  return log.contains([](const WindowEvent& e) { return e.kind == u"progress" && e.text == u"complete"; });
}

}  // namespace

void TestEvents::downloadProposedInProgramFolder_data() {
  QTest::addColumn<bool>("fromPopup");
  QTest::addColumn<bool>("accept");
  FServer.route("/report.pdf", attachment("application/pdf", "report.pdf", kReportSize));
  FServer.route("/download-page.html",
                FixtureRoute::html("<!DOCTYPE html><title>Downloads</title>"
                                   "<a id=d href='/report.pdf'>report</a>"));
  QTest::newRow("accepted: the whole file is saved") << false << true;
  QTest::newRow("cancelled: nothing is saved") << false << false;
  QTest::newRow("from a pop-up, accepted") << true << true;
  QTest::newRow("from a pop-up, cancelled") << true << false;
}
void TestEvents::downloadProposedInProgramFolder() {
  QFETCH(bool, fromPopup);
  QFETCH(bool, accept);
  RemoveProgramFolderDownloads();
  const QString folder = QCoreApplication::applicationDirPath();
  const QString target = folder + QStringLiteral("/report.pdf");

  QWebEngineView* popup = nullptr;
  if (fromPopup) {
    popup = OpenPopup(Url("/download-page.html"));
    QVERIFY(popup);
    QVERIFY(QTest::qWaitFor([&] { return popup->title() == u"Downloads"; }, kTimeoutMs));
  }
  FLog->clear();
  FileDialogAnswer answer(accept ? FileDialogAnswer::Answer::Accept : FileDialogAnswer::Answer::Cancel);
  if (popup)
    RunScript(popup, "document.getElementById('d').click(); true");
  else
    FForm->crm->Load(Url("/report.pdf"));
  QVERIFY2(QTest::qWaitFor([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
  QCOMPARE(answer.proposedFolder(), folder);
  QCOMPARE(answer.proposedFile(), target);

  const QList<WindowEvent> asked = FLog->eventsOf("download");
  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked.first().text, QStringLiteral("report.pdf"));
  QCOMPARE(asked.first().browserId != FForm->crm->BrowserId(), fromPopup);

  if (accept) {
    QVERIFY2(QTest::qWaitFor([&] { return completed(*FLog); }, kTimeoutMs), qPrintable(FLog->describe()));
    const QString difference = differenceFromGenerated(target, kReportSize);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(FForm->StatusBar->currentMessage(), QString());
  } else {
    QTest::qWait(500);
    QVERIFY(!completed(*FLog));
    const QStringList left = QDir(folder).entryList({QStringLiteral("report*")}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
  }
  QCOMPARE(answer.dialogsSeen(), 1);
  // A download is not a page: the window does not stay loading.
  QVERIFY(QTest::qWaitFor([&] { return !FForm->Loading(); }, kTimeoutMs));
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
  QVERIFY2(QTest::qWaitFor([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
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

  QVERIFY2(QTest::qWaitFor([&] { return completed(*FLog); }, kTimeoutMs), qPrintable(FLog->describe()));
  QVERIFY(QFile::exists(proposed.absoluteFilePath()));
  for (const QString& path : outside) QVERIFY2(!QFile::exists(path), qPrintable(path));
  RemoveProgramFolderDownloads();
}

void TestEvents::downloadProgressEndsEmpty() {
  FServer.route("/big.bin", attachment("application/octet-stream", "big.bin", kBigSize));
  QTemporaryDir saved;
  QVERIFY(saved.isValid());
  const QString target = saved.filePath(QStringLiteral("big.bin"));
  QStringList texts;
  const QMetaObject::Connection watch = connect(
      FForm->StatusBar, &QStatusBar::messageChanged, this, [&](const QString& text) { texts << text; });
  FForm->StatusBar->showMessage(QStringLiteral("before"));
  FLog->clear();
  // The user picks another place than the one proposed.
  FileDialogAnswer answer(FileDialogAnswer::Answer::Accept, target);
  FForm->crm->Load(Url("/big.bin"));
  QVERIFY2(QTest::qWaitFor([&] { return answer.answered(); }, kTimeoutMs), qPrintable(FLog->describe()));
  QVERIFY2(QTest::qWaitFor([&] { return completed(*FLog); }, 60000), qPrintable(FLog->describe()));
  disconnect(watch);

  const QString difference = differenceFromGenerated(target, kBigSize);
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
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
