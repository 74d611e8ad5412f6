// Answers the next save dialog that shows up (the engine runs it modally, inside its own call):
// notes what it proposed, then accepts it, optionally with another path, or cancels it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class FileDialogAnswer : public QObject {
  Q_OBJECT

 public:
  enum class Answer { Accept, Cancel };

  // Starts watching for the dialog at once. With `path`, that file is chosen before accepting.
  explicit FileDialogAnswer(Answer answer, const QString& path = {});

  bool answered() const { return FAnswered; }
  // What the dialog proposed when it appeared.
  QString proposedFile() const { return FProposedFile; }
  QString proposedFolder() const { return FProposedFolder; }
  int dialogsSeen() const { return FSeen; }

 private:
  void Look();

  Answer FAnswer;
  QString FPath;
  QTimer FTimer;
  bool FAnswered = false;
  int FSeen = 0;
  QString FProposedFile;
  QString FProposedFolder;
};
