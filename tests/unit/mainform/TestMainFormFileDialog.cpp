// The window's answer to a page's file dialog: open, the engine's own dialog; locked down, none
// without an upload folder, and Quessel's own chooser on that folder with one.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "TestMainForm.h"
#include "components/TChromium.h"
#include "kiosk/TUploadChooser.h"
#include "ui/TMainForm.h"

namespace {

const QString kNoFiles = QStringLiteral("Choosing files is not allowed on this computer.");
const QString kNoFolders = QStringLiteral("Choosing folders is not allowed on this computer.");
const QString kNoSaving = QStringLiteral("Saving files from a page is not allowed on this computer.");

// Answers the window's chooser once it shows: notes what it offered, selects `names` and
// chooses them, or cancels when `names` is empty.
struct ChooserAnswer {
  QStringList offered;
  bool shown = false;

  ChooserAnswer(TMainForm& form, const QStringList& names) {
    auto* timer = new QTimer(&form);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [this, &form, names, timer] {
      auto* chooser = form.findChild<TUploadChooser*>();
      if (!chooser || !chooser->isVisible()) return;
      timer->deleteLater();
      shown = true;
      offered = chooser->OfferedNames();
      chooser->Select(names);
      if (names.isEmpty())
        chooser->reject();
      else
        chooser->accept();
    });
    timer->start();
  }
};

}  // namespace

void TestMainForm::fileDialogs_data() {
  QTest::addColumn<QString>("lockdown");  // "open", "locked" or "locked with folder"
  QTest::addColumn<int>("mode");
  QTest::addColumn<QStringList>("filters");
  QTest::addColumn<QStringList>("choose");   // the names chosen in Quessel's chooser
  QTest::addColumn<bool>("handled");         // false: the engine's own dialog
  QTest::addColumn<QStringList>("offered");  // what Quessel's chooser offered; empty: not shown
  QTest::addColumn<QStringList>("given");    // the names the page gets
  QTest::addColumn<QString>("notice");

  const QStringList all{"a.txt", "b.pdf", "c.png"};
  const QStringList none;
  const char* modeNames[] = {"one", "several", "folder", "save"};
  for (int mode : {FILE_DIALOG_OPEN, FILE_DIALOG_OPEN_MULTIPLE, FILE_DIALOG_OPEN_FOLDER, FILE_DIALOG_SAVE}) {
    QTest::addRow("open, %s", modeNames[mode])
        << "open" << mode << none << none << false << none << none << QString();
    const QString refusal = mode == FILE_DIALOG_OPEN_FOLDER ? kNoFolders
                            : mode == FILE_DIALOG_SAVE      ? kNoSaving
                                                            : kNoFiles;
    QTest::addRow("locked, %s", modeNames[mode])
        << "locked" << mode << none << none << true << none << none << refusal;
  }
  QTest::addRow("locked with folder, folder")
      << "locked with folder" << int(FILE_DIALOG_OPEN_FOLDER) << none << none << true << none << none << kNoFolders;
  QTest::addRow("locked with folder, save")
      << "locked with folder" << int(FILE_DIALOG_SAVE) << none << none << true << none << none << kNoSaving;
  QTest::addRow("locked with folder, one")
      << "locked with folder" << int(FILE_DIALOG_OPEN) << none << QStringList{"b.pdf"} << true << all
      << QStringList{"b.pdf"} << QString();
  QTest::addRow("locked with folder, one of two asked for")
      << "locked with folder" << int(FILE_DIALOG_OPEN) << none << QStringList{"a.txt", "b.pdf"} << true
      << all << QStringList{"a.txt"} << QString();
  QTest::addRow("locked with folder, several")
      << "locked with folder" << int(FILE_DIALOG_OPEN_MULTIPLE) << none << QStringList{"a.txt", "c.png"}
      << true << all << QStringList{"a.txt", "c.png"} << QString();
  QTest::addRow("locked with folder, cancelled")
      << "locked with folder" << int(FILE_DIALOG_OPEN) << none << none << true << all << none << QString();
  QTest::addRow("locked with folder, accepted types")
      << "locked with folder" << int(FILE_DIALOG_OPEN_MULTIPLE) << QStringList{"image/*", ".pdf"}
      << QStringList{"b.pdf"} << true << QStringList{"b.pdf", "c.png"} << QStringList{"b.pdf"} << QString();
}

void TestMainForm::fileDialogs() {
  QFETCH(QString, lockdown);
  QFETCH(int, mode);
  QFETCH(QStringList, filters);
  QFETCH(QStringList, choose);
  QFETCH(bool, handled);
  QFETCH(QStringList, offered);
  QFETCH(QStringList, given);
  QFETCH(QString, notice);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  for (const char* name : {"a.txt", "b.pdf", "c.png"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  TLockdownOptions options;
  options.Enabled = lockdown != u"open";
  if (lockdown == u"locked with folder") options.UploadFolder = folder.path();
  FakeEngine::SetNextBrowser(FakeBrowserSetup{});
  TMainForm form(nullptr, options);
  form.show();  // notices show over a shown window
  CefRefPtr<CefClient> client = form.crm->Handler();
  CefRefPtr<FakeFileDialogCallback> callback = new FakeFileDialogCallback;
  FakeEngine::ClearCalls();

  ChooserAnswer answer(form, choose);
  const bool result = FakeEngine::FileDialog(client, FakeEngine::CreatedBrowser(),
                                             cef_file_dialog_mode_t(mode), filters, callback);
  QCOMPARE(result, handled);
  QCOMPARE(answer.shown, !offered.isEmpty());
  QCOMPARE(answer.offered, offered);
  QCOMPARE(form.NoticeText(), notice);
  if (!handled) {
    // Left to the engine: the callback is not the window's to answer.
    QVERIFY(callback->Continued.empty());
    QCOMPARE(callback->Cancels, 0);
    return;
  }
  // Answered once, with canonical paths inside the folder.
  QStringList paths;
  for (const QString& name : given) paths << QDir(folder.path()).canonicalPath() + u'/' + name;
  QCOMPARE(int(callback->Continued.size()) + callback->Cancels, 1);
  QCOMPARE(callback->Continued.empty() ? QStringList() : callback->Continued.front(), paths);
}
