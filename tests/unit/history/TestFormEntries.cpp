// The history entries that show a form's answer: what the engine reports in turn (requests,
// navigations, documents coming in) against what each entry then holds. A wrong "no" lets a
// reload send a form twice; a wrong "yes" only asks once too often.
#include <QtTest>

#include "EngineFormEntries.h"

class TestFormEntries : public QObject {
  Q_OBJECT

 private slots:
  void entries_data() {
    QTest::addColumn<QStringList>("events");
    // One letter an entry: P holds a form's answer, g does not.
    QTest::addColumn<QString>("expected");

    QTest::newRow("a page") << QStringList{"GET /a", "go", "at 0 1 /a"} << "g";
    QTest::newRow("a form's answer") << QStringList{"GET /a", "go", "at 0 1 /a", "POST /b", "go", "at 1 2 /b"} << "gP";
    QTest::newRow("answered by a redirect to a page")
        << QStringList{"POST /b", "go", "GET /c", "at 0 1 /c"} << "g";
    QTest::newRow("redirect the engine did not show")
        << QStringList{"POST /b", "go", "at 0 1 /c"} << "g";
    QTest::newRow("answer without a document, then a page")
        << QStringList{"GET /a", "go", "at 0 1 /a", "POST /a", "go", "GET /d", "go", "at 1 2 /d"} << "gg";
    QTest::newRow("form to the page's own address, no document")
        << QStringList{"GET /a", "go", "at 0 1 /a", "POST /a", "go"} << "g";
    QTest::newRow("back to the answer keeps it")
        << QStringList{"POST /b", "go", "at 0 1 /b", "GET /c", "go", "at 1 2 /c", "move", "GET /b", "at 0 2 /b"}
        << "Pg";
    QTest::newRow("reload of a page keeps it a page")
        << QStringList{"GET /a", "go", "at 0 1 /a", "move", "POST /a", "at 0 1 /a"} << "g";
    QTest::newRow("a new page from an earlier entry drops the later ones")
        << QStringList{"GET /a", "go", "at 0 1 /a", "POST /b", "go", "at 1 2 /b", "move", "at 0 2 /a",
                       "GET /c", "go", "at 1 2 /c"}
        << "gg";
    QTest::newRow("a form sent inside a frame") << QStringList{"GET /a", "go", "at 0 1 /a", "frame POST"} << "P";
    QTest::newRow("frame form before any document") << QStringList{"frame POST", "GET /a", "go", "at 0 1 /a"} << "g";
    QTest::newRow("a new session") << QStringList{"POST /b", "go", "at 0 1 /b", "clear", "GET /a", "go", "at 0 1 /a"}
                                   << "g";
  }
  void entries() {
    QFETCH(QStringList, events);
    QFETCH(QString, expected);
    EngineFormEntries entries;
    const QUrl base(QStringLiteral("http://portal.example"));
    for (const QString& event : events) {
      const QStringList words = event.split(u' ');
      if (words[0] == u"GET" || words[0] == u"POST")
        entries.MainFrameRequest(base.resolved(QUrl(words[1])), words[0] == u"POST");
      else if (words[0] == u"go" || words[0] == u"move")
        entries.NavigationStarted(words[0] == u"move");
      else if (words[0] == u"at")
        entries.Committed(words[1].toInt(), words[2].toInt(), base.resolved(QUrl(words[3])));
      else if (words[0] == u"frame")
        entries.SubFramePost();
      else if (words[0] == u"clear")
        entries.Clear();
      else
        QFAIL(qPrintable(event));
    }
    QString held;
    for (int i = 0; i < expected.size(); ++i) held += entries.HasPostData(i) ? u'P' : u'g';
    QCOMPARE(held, expected);
    QVERIFY(!entries.HasPostData(int(expected.size())));
    QVERIFY(!entries.HasPostData(-1));
  }
};

QTEST_APPLESS_MAIN(TestFormEntries)
#include "TestFormEntries.moc"
