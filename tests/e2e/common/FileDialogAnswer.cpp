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
      if (!FPath.isEmpty()) {
        // selectFile leaves the name box as it is while that has the focus, as it has once the
        // dialog is active: the dialog would then accept its own proposal, or nothing.
        if (QWidget* focus = dialog->focusWidget()) focus->clearFocus();
        dialog->selectFile(FPath);
      }
      // QFileDialog::accept (protected) runs its own checks, e.g. the overwrite question.
      static_cast<QDialog*>(dialog)->accept();
    }
  }
}
