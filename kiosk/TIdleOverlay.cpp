#include "TIdleOverlay.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

TIdleOverlay::TIdleOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("IdleOverlay"));
  // Clicks go through to the page below; they count as input all the same.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  FLabel = new QLabel(this);
  FLabel->setAlignment(Qt::AlignCenter);
  FLabel->setWordWrap(true);
  QFont font = FLabel->font();
  font.setPixelSize(28);
  FLabel->setFont(font);
  FLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FLabel);
  parent->installEventFilter(this);
  hide();
}

void TIdleOverlay::ShowSecondsLeft(int seconds) {
  const QString left = seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
  FLabel->setText(QStringLiteral("Nobody has used this computer for a while: the session ends in %1 "
                                 "and everything done in it is cleared.\nMove the mouse or press a key "
                                 "to go on.")
                      .arg(left));
  if (!isVisible()) {
    setGeometry(parentWidget()->rect());
    show();
  }
  raise();
}

QString TIdleOverlay::Text() const { return isVisible() ? FLabel->text() : QString(); }

bool TIdleOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void TIdleOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 200));
}
