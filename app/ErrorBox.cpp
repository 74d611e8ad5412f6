#include "ErrorBox.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "Display.h"

void ShowApplicationError(const std::string& message, int argc, char** argv) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // Without a display QApplication would abort instead of showing the box.
  if (!DisplayProblem().empty()) return;

  const bool ownApp = QCoreApplication::instance() == nullptr;
  QApplication* app = ownApp ? new QApplication(argc, argv) : nullptr;
  {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
  delete app;
}
