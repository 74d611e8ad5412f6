#include "TScreenCovers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "TScreenCover.h"

TScreenCovers::TScreenCovers(QWidget* window, const QString& choice)
    : QObject(window), FWindow(window), FChoice(choice) {
  FSettle.setSingleShot(true);
  FSettle.setInterval(kSettleMs);
  connect(&FSettle, &QTimer::timeout, this, &TScreenCovers::Arrange);
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    Watch(screen);
    FSettle.start();
  });
  connect(app, &QGuiApplication::screenRemoved, this, &TScreenCovers::ScreenRemoved);
  connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { FSettle.start(); });
  for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
}

TScreenCovers::~TScreenCovers() {
  for (auto& [screen, cover] : FCovers) delete cover;
}

QScreen* TScreenCovers::Find(const QString& choice) {
  if (choice == QLatin1String(kPrimary)) return QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == choice) return screen;
  return nullptr;
}

QString TScreenCovers::Names() {
  QStringList names;
  for (QScreen* screen : QGuiApplication::screens()) names << screen->name();
  return names.join(QStringLiteral(", "));
}

QScreen* TScreenCovers::Target() const {
  if (QScreen* chosen = Find(FChoice)) return chosen;
  if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.isEmpty() ? nullptr : screens.first();
}

void TScreenCovers::Watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, [this] { FSettle.start(); });
}

void TScreenCovers::ScreenRemoved(QScreen* screen) {
  // At once: Qt moves a removed screen's windows to another screen, where this cover would
  // hide the exam.
  if (const auto cover = FCovers.find(screen); cover != FCovers.end()) {
    delete cover->second;
    FCovers.erase(cover);
  }
  FSettle.start();
}

void TScreenCovers::Arrange() {
  FSettle.stop();
  QScreen* target = Target();
  if (!FWindow || !target) return;
  const QRect home = target->geometry();
  // The window goes to its screen before it shows, and again when it is elsewhere (its own
  // screen went), maximized there.
  if (!FWindow->isVisible() || !home.contains(FWindow->frameGeometry().center())) {
    const Qt::WindowStates states = FWindow->windowState();
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
      FWindow->setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (QWindow* handle = FWindow->windowHandle()) handle->setScreen(target);
    FWindow->setGeometry(target->availableGeometry());
    if (FWindow->isVisible()) FWindow->setWindowState(states | Qt::WindowMaximized);
  }
  std::map<QScreen*, TScreenCover*> kept;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen == target || screen->geometry().intersects(home)) continue;
    TScreenCover*& cover = FCovers[screen];
    if (!cover) cover = new TScreenCover(FWindow);
    cover->Cover(screen->geometry());
    kept[screen] = cover;
    FCovers.erase(screen);
  }
  for (auto& [screen, cover] : FCovers) delete cover;
  FCovers = std::move(kept);
}
