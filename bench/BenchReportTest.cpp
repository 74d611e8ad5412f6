// The benchmark's report: a sitting compares its browsers only when every run of every browser
// had the same viewport; runs that did not get as far as reading one do not count.
#include <QTest>

#include "BenchReport.h"

class BenchReportTest : public QObject {
  Q_OBJECT

 private slots:
  void viewports_data();
  void viewports();
};

void BenchReportTest::viewports_data() {
  QTest::addColumn<QStringList>("runs");  // "round subject viewport" (viewport may be missing)
  QTest::addColumn<bool>("agree");
  QTest::addColumn<QString>("chromiumSeen");

  QTest::newRow("all the same") << QStringList{"1 quessel 1920x1080@1", "1 chromium 1920x1080@1", "2 quessel 1920x1080@1",
                                               "2 chromium 1920x1080@1"}
                                << true << "1920x1080@1";
  // Chromium's own title bar takes the top of its window.
  QTest::newRow("one browser smaller") << QStringList{"1 quessel 1920x1080@1", "1 chromium 1920x1005@1"} << false
                                       << "1920x1005@1";
  // The same size in CSS pixels is another page at another pixel ratio.
  QTest::newRow("another pixel ratio") << QStringList{"1 quessel 960x540@2", "1 chromium 960x540@1"} << false
                                       << "960x540@1";
  QTest::newRow("one round differs") << QStringList{"1 quessel 1920x1080@1", "1 chromium 1920x1080@1", "2 quessel 1920x1061@1",
                                                    "2 chromium 1920x1080@1"}
                                     << false << "1920x1080@1";
  QTest::newRow("a failed run reads none") << QStringList{"1 quessel 1920x1080@1", "1 chromium", "2 chromium 1920x1080@1"}
                                           << true << "1920x1080@1";
}

void BenchReportTest::viewports() {
  QFETCH(QStringList, runs);
  QFETCH(bool, agree);
  QFETCH(QString, chromiumSeen);

  BenchReport report({QStringLiteral("quessel"), QStringLiteral("chromium")});
  for (const QString& line : runs) {
    const QStringList parts = line.split(u' ');
    QJsonObject run{{QStringLiteral("subject"), parts.at(1)}, {QStringLiteral("start_load_page_ms"), 300.0}};
    if (parts.size() > 2) run.insert(QStringLiteral("viewport"), parts.at(2));
    report.add(parts.at(0).toInt(), run);
  }
  QCOMPARE(report.viewportsAgree(), agree);
  QCOMPARE(report.toJson().value(u"viewports_agree").toBool(), agree);
  QCOMPARE(report.table().contains(u"THE VIEWPORTS DIFFER"), !agree);
  QCOMPARE(report.viewports(QStringLiteral("chromium")).join(u','), chromiumSeen);
}

QTEST_APPLESS_MAIN(BenchReportTest)
#include "BenchReportTest.moc"
