// The lock-down's own file chooser for pages: it offers the regular files of one folder (the
// upload folder) and nothing else. No path can be typed, no other folder reached, nothing
// renamed, deleted or made, and it keeps nothing once closed (no history, no settings).
// Relies on Qt Widgets and Qt's MIME database only; the folder is the caller's to choose.
#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QListWidget;

class TUploadChooser : public QDialog {
  Q_OBJECT

 public:
  // multiple: several files may be chosen. acceptFilters: the page's accepted types (MIME
  // types such as "image/*" or "application/pdf", endings such as ".pdf"); only files of those
  // types are offered, all files when the list is empty or names no type Qt knows.
  TUploadChooser(const QString& folder, bool multiple, const QStringList& acceptFilters,
                 QWidget* parent = nullptr);

  // The names of the files offered, as listed.
  QStringList OfferedNames() const;
  // Selects the offered files of those names (others are ignored), as a click would.
  void Select(const QStringList& names);
  // The selected files that still lie in the folder, as canonical paths.
  QStringList ChosenFiles() const;

  // Of paths, those that are readable regular files directly inside folder once every link
  // is followed, as canonical paths; the rest is dropped.
  static QStringList InsideFolder(const QString& folder, const QStringList& paths);
  // Whether a file of that name is of one of the accepted types (true when none is known).
  static bool Accepts(const QString& fileName, const QStringList& acceptFilters);

 private:
  void List(const QStringList& acceptFilters);
  void UpdateButtons();

  QString FFolder;
  QListWidget* FList;
  QDialogButtonBox* FButtons;
};
