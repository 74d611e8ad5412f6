// The countdown over the main window before an idle session ends: a dimmed cover with one
// sentence and the seconds left. It takes no input of its own: input anywhere ends it.
#pragma once

#include <QWidget>

class QLabel;

class TIdleOverlay : public QWidget {
  Q_OBJECT

 public:
  // Covers parent (the main window) while shown.
  explicit TIdleOverlay(QWidget* parent);

  void ShowSecondsLeft(int seconds);
  QString Text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* FLabel;
};
