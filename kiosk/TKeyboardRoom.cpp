#include "TKeyboardRoom.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMargins>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Chromium resizes the page a little after the window: the field is brought into view again then.
constexpr int kSettleMs = 300;

}  // namespace

TKeyboardRoom::TKeyboardRoom(std::function<void(QWidget*)> bringIntoView, QObject* parent)
    : QObject(parent), FBringIntoView(std::move(bringIntoView)) {
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  connect(inputMethod, &QInputMethod::visibleChanged, this, &TKeyboardRoom::Schedule);
  connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this, &TKeyboardRoom::Schedule);
  connect(qApp, &QApplication::focusChanged, this, &TKeyboardRoom::Schedule);
}

TKeyboardRoom::~TKeyboardRoom() { Release(); }

QRect TKeyboardRoom::KeyboardRect() {
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  if (!inputMethod->isVisible()) return {};
  // The desktop keyboard is a top-level window of its own that takes no focus and may cover the
  // whole screen: the area that takes input (its mask) is the keyboard.
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) ||
        !window->inherits("QQuickWindow"))
      continue;
    const QRegion mask = window->mask();
    if (!mask.isEmpty()) return mask.boundingRect().translated(window->geometry().topLeft());
  }
  return inputMethod->keyboardRectangle().toAlignedRect();
}

int TKeyboardRoom::RoomFor(const QRect& window, const QRect& keyboard) {
  if (keyboard.isEmpty() || !window.intersects(keyboard)) return 0;
  return qMax(0, window.bottom() - keyboard.top() + 1);
}

void TKeyboardRoom::Schedule() {
  if (FScheduled) return;
  FScheduled = true;
  QTimer::singleShot(0, this, &TKeyboardRoom::Update);
}

void TKeyboardRoom::Release() {
  if (FWindow && FRoom) FWindow->setContentsMargins(FWindow->contentsMargins() - QMargins(0, 0, 0, FRoom));
  FWindow.clear();
  FRoom = 0;
}

void TKeyboardRoom::Update() {
  FScheduled = false;
  QWidget* focus = QApplication::focusWidget();
  QWidget* window = focus ? focus->window() : nullptr;
  const QRect keyboard = KeyboardRect();
  if (!window || keyboard.isEmpty()) {
    Release();
    return;
  }
  if (window != FWindow) Release();
  // The room is measured against the window without the room it already gave.
  const int room = RoomFor(window->geometry(), keyboard);
  if (window == FWindow && room == FRoom) return;
  const QMargins others = window->contentsMargins() - QMargins(0, 0, 0, window == FWindow ? FRoom : 0);
  window->setContentsMargins(others + QMargins(0, 0, 0, room));
  FWindow = window;
  FRoom = room;
  if (!room || !FBringIntoView) return;
  const QPointer<QWidget> target(window);
  FBringIntoView(window);
  QTimer::singleShot(kSettleMs, this, [this, target] {
    if (target && target == FWindow) FBringIntoView(target);
  });
}
