// Locked down, input that would open, save or reveal something goes nowhere: drops that another
// program's drag brings (files, links, text) onto any window of the program, and the keys
// browsers use for view source, DevTools, save, print, open and new window. Drags that start in
// the program's own windows work. Installed on the application, so pop-ups are covered too.
// Relies on Qt Widgets only.
#pragma once

#include <QObject>

class QKeyEvent;

class TLockdownInputFilter : public QObject {
  Q_OBJECT

 public:
  explicit TLockdownInputFilter(QObject* parent = nullptr);
  // One of the keys that are eaten.
  static bool IsRefusedKey(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
