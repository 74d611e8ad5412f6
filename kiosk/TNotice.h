// A short notice at the foot of the main window, for something the candidate did that Quessel
// refused (an address that is not allowed, a download over the limit) or that did not work (a
// form that could not be sent): it says so for a few seconds, or for as long as it holds, and
// takes no input, so the page under it stays as it was. Relies on Qt Widgets only.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TNotice : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 6000;

  // Shown over the bottom of parent (the main window) while it lasts.
  explicit TNotice(QWidget* parent);

  // Shows text, in place of any notice still showing, for ms (0: until replaced or hidden).
  void Show(const QString& text, int ms = kShowMs);
  // The text while the notice shows; empty otherwise.
  QString Text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Place();

  QLabel* FLabel;
  QTimer* FTimer;
};
