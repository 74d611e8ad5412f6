// The lock-down's own file chooser on a folder made for each test: what it offers, what it
// gives back, and that nothing in it leads elsewhere.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "kiosk/TUploadChooser.h"

class TestUploadChooser : public QObject {
  Q_OBJECT

  // The upload folder: files, a hidden file, a subfolder with a file, links in and out, and a
  // dangling link; beside it, a secret file.
  QTemporaryDir FRoot;
  QString FFolder;
  QString FSecret;

  static bool Write(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
  }

 private slots:
  void init() {
    QVERIFY(FRoot.isValid());
    FFolder = FRoot.filePath(QStringLiteral("uploads"));
    FSecret = FRoot.filePath(QStringLiteral("secret.txt"));
    QDir(FRoot.path()).removeRecursively();
    QVERIFY(QDir().mkpath(FFolder + QStringLiteral("/sub")));
    for (const char* name : {"essay.txt", "Report.PDF", "photo.png", ".hidden.txt", "sub/deep.txt"})
      QVERIFY(Write(FFolder + u'/' + QString::fromLatin1(name)));
    QVERIFY(Write(FSecret));
    QVERIFY(QFile::link(FSecret, FFolder + QStringLiteral("/out.txt")));
    QVERIFY(QFile::link(QStringLiteral("/etc"), FFolder + QStringLiteral("/etc")));
    QVERIFY(QFile::link(FFolder + QStringLiteral("/essay.txt"), FFolder + QStringLiteral("/again.txt")));
    QVERIFY(QFile::link(FFolder + QStringLiteral("/gone.txt"), FFolder + QStringLiteral("/dangling.txt")));
  }

  void offersTheFolderFilesOnly_data() {
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("offered");
    // A link to a file of the folder is one of its files; links out, hidden files, the
    // subfolder and its files are not offered.
    const QStringList all{"again.txt", "essay.txt", "photo.png", "Report.PDF"};
    QTest::newRow("any type") << QStringList() << all;
    QTest::newRow("an ending, any case") << QStringList{".pdf"} << QStringList{"Report.PDF"};
    QTest::newRow("a MIME type") << QStringList{"text/plain"} << QStringList{"again.txt", "essay.txt"};
    QTest::newRow("a MIME group and an ending")
        << QStringList{"image/*", ".txt"} << QStringList{"again.txt", "essay.txt", "photo.png"};
    QTest::newRow("no file of the type") << QStringList{"video/*"} << QStringList();
    QTest::newRow("only types Qt does not know") << QStringList{"application/x-no-such-type"} << all;
  }

  void offersTheFolderFilesOnly() {
    QFETCH(QStringList, filters);
    QFETCH(QStringList, offered);
    TUploadChooser chooser(FFolder, true, filters);
    QCOMPARE(chooser.OfferedNames(), offered);
  }

  void givesBackOnlyFilesInside_data() {
    QTest::addColumn<QString>("path");  // relative to the folder
    QTest::addColumn<QString>("given");  // relative to the folder; empty: nothing
    QTest::newRow("a file") << "essay.txt" << "essay.txt";
    QTest::newRow("a link to a file inside") << "again.txt" << "essay.txt";
    QTest::newRow("a link out") << "out.txt" << "";
    QTest::newRow("a link to a folder out") << "etc/passwd" << "";
    QTest::newRow("climbing out") << "../secret.txt" << "";
    QTest::newRow("climbing out and back") << "sub/../essay.txt" << "essay.txt";
    QTest::newRow("a subfolder's file") << "sub/deep.txt" << "";
    QTest::newRow("the subfolder") << "sub" << "";
    QTest::newRow("the folder itself") << "." << "";
    QTest::newRow("a dangling link") << "dangling.txt" << "";
    QTest::newRow("no such file") << "nothing.txt" << "";
  }

  void givesBackOnlyFilesInside() {
    QFETCH(QString, path);
    QFETCH(QString, given);
    const QString root = QDir(FFolder).canonicalPath();
    const QStringList expected = given.isEmpty() ? QStringList() : QStringList{root + u'/' + given};
    QCOMPARE(TUploadChooser::InsideFolder(FFolder, {FFolder + u'/' + path}), expected);
  }

  void chosenFilesAreCheckedAgain() {
    TUploadChooser chooser(FFolder, true, {});
    chooser.Select({QStringLiteral("essay.txt"), QStringLiteral("photo.png")});
    // Swapped for a link out while the dialog was open.
    QVERIFY(QFile::remove(FFolder + QStringLiteral("/photo.png")));
    QVERIFY(QFile::link(FSecret, FFolder + QStringLiteral("/photo.png")));
    QCOMPARE(chooser.ChosenFiles(), QStringList{QDir(FFolder).canonicalPath() + QStringLiteral("/essay.txt")});
  }

  void oneFileWhenThePageTakesOne_data() {
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<int>("chosen");
    QTest::newRow("one") << false << 1;
    QTest::newRow("several") << true << 2;
  }

  void oneFileWhenThePageTakesOne() {
    QFETCH(bool, multiple);
    QFETCH(int, chosen);
    TUploadChooser chooser(FFolder, multiple, {});
    chooser.Select({QStringLiteral("essay.txt"), QStringLiteral("photo.png")});
    QCOMPARE(chooser.ChosenFiles().size(), chosen);
  }

  void nothingToTypeOrEdit() {
    TUploadChooser chooser(FFolder, true, {});
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // No box to type a path in, no names to edit, no menu of file commands.
    QVERIFY(chooser.findChildren<QLineEdit*>().isEmpty());
    for (QAbstractItemView* view : chooser.findChildren<QAbstractItemView*>()) {
      QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
      QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);
    }
    // A typed path goes nowhere but to the list's own search by name.
    QTest::keyClicks(&chooser, QStringLiteral("/etc/passwd"));
    QTest::keyClick(&chooser, Qt::Key_Return);
    for (const QString& chosen : chooser.ChosenFiles())
      QVERIFY2(chosen.startsWith(QDir(FFolder).canonicalPath() + u'/'), qPrintable(chosen));
  }
};

QTEST_MAIN(TestUploadChooser)
#include "TestUploadChooser.moc"
