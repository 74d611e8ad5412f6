#include "FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>

FileDialogAnswer::FileDialogAnswer(Answer answer, const QString& path)
    : FAnswer(answer), FPath(path) {
  FTimer.setInterval(50);
  connect(&FTimer, &QTimer::timeout, this, &FileDialogAnswer::Look);
  FTimer.start();
}

void FileDialogAnswer::Look() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (!dialog || !dialog->isVisible()) continue;
    ++FSeen;
    if (FAnswered) {
      // A second dialog: answer it the safe way, and let the test see it through dialogsSeen.
      dialog->reject();
      continue;
    }
    FProposedFile = dialog->selectedFiles().value(0);
    FProposedFolder = dialog->directory().absolutePath();
    FAnswered = true;
    if (FAnswer == Answer::Cancel) {
      dialog->reject();
    } else {
      if (!FPath.isEmpty()) dialog->selectFile(FPath);
      // QFileDialog::accept (protected) runs its own checks, e.g. the overwrite question.
      static_cast<QDialog*>(dialog)->accept();
    }
  }
}
