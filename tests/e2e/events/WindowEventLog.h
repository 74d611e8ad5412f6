// What reached the window through its browser view, and the window's state right after the
// window's own handler ran: the log's slots are connected after the window's, so each entry
// shows what the handler left behind.
#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QString>

class TMainForm;

struct WindowEvent {
  QString kind;  // loadstart, loadend, address, title, certificate, download, progress
  int browserId = 0;
  bool mainFrame = false;
  QString text;          // address, title, requested URL, suggested name, progress state
  bool loading = false;  // the window's loading state after its handler
  QString address;       // the address box after the handler
};

class WindowEventLog : public QObject {
  Q_OBJECT

 public:
  explicit WindowEventLog(TMainForm* form);

  QList<WindowEvent> events() const { return FEvents; }
  QList<WindowEvent> eventsOf(const QString& kind) const;
  // Events of browsers other than the window's own (its pop-ups).
  QList<WindowEvent> popupEvents() const;
  bool contains(const std::function<bool(const WindowEvent&)>& matches) const;
  void clear() { FEvents.clear(); }
  // One line per event, for failure messages.
  QString describe() const;

 private:
  void Add(const QString& kind, int browserId, bool mainFrame, const QString& text);

  TMainForm* FForm;
  QList<WindowEvent> FEvents;
};
