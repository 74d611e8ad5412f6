#include "TNotice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

TNotice::TNotice(QWidget* parent) : QWidget(parent), FLabel(new QLabel(this)), FTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("Notice"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Screen readers announce it as it appears.
  setAccessibleName(QStringLiteral("Notice"));
  FLabel->setWordWrap(true);
  FLabel->setAlignment(Qt::AlignCenter);
  QFont font = FLabel->font();
  font.setPixelSize(18);
  FLabel->setFont(font);
  FLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(20, 12, 20, 12);
  layout->addWidget(FLabel);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &QWidget::hide);
  parent->installEventFilter(this);
  hide();
}

void TNotice::Show(const QString& text, int ms) {
  FLabel->setText(text);
  setAccessibleDescription(text);
  Place();
  show();
  raise();
  if (ms > 0)
    FTimer->start(ms);
  else
    FTimer->stop();
}

QString TNotice::Text() const { return isVisible() ? FLabel->text() : QString(); }

void TNotice::Place() {
  const QRect area = parentWidget()->rect();
  const int width = qMin(area.width() - 40, 720);
  const int height = FLabel->heightForWidth(width - 40) + 24;
  setGeometry(area.x() + (area.width() - width) / 2, area.bottom() - height - 24, width, height);
}

bool TNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) Place();
  return QWidget::eventFilter(watched, event);
}

void TNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 40, 40, 230));
  painter.drawRoundedRect(rect(), 8, 8);
}
