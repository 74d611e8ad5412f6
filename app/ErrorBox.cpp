#include "ErrorBox.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>

#include <xcb/xcb.h>

namespace {

bool CanReachX11Display() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

bool HasDisplay() {
  // Without one, QApplication would abort instead of showing the box.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return true;
  const char* x11 = std::getenv("DISPLAY");
  return x11 && *x11 && CanReachX11Display();
}

}  // namespace

void ShowApplicationError(const std::string& message, int argc, char** argv) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (!HasDisplay()) return;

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
