// A command: caption, enabled state, an optional on/off state that running it flips
// (AutoCheck), an update rule and an execute handler.
//
// Running it (Execute, or triggering it from a bound control): the update rule runs first; if
// the command is then enabled, an AutoCheck command flips its Checked state and the execute
// handler runs; a disabled command does nothing. While a control showing the command is
// visible, its update rule also runs whenever the application goes idle.
#pragma once

#include <QAction>

class TAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)

 public:
  explicit TAction(const QString& caption, QObject* parent = nullptr);
  ~TAction() override;

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  // A toggle that running the command flips; Checked is QAction's checked state.
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool autoCheck);

  // Runs the update rule; false when the command has none.
  bool Update();
  // Runs the command as described above; true when the execute handler was run.
  bool Execute();

 signals:
  // The update rule and the execute handler; Sender is the command.
  void OnUpdate(QObject* Sender);
  void OnExecute(QObject* Sender);

 protected:
  // Keeps the idle hook to the commands that have an update rule.
  void connectNotify(const QMetaMethod& signal) override;

 private:
  void Triggered();
  void Idle();
  static void IdleAll();
  bool ShownOnVisibleControl() const;

  bool FAutoCheck = false;
};
