#include "TUploadChooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

TUploadChooser::TUploadChooser(const QString& folder, bool multiple,
                               const QStringList& acceptFilters, QWidget* parent)
    : QDialog(parent), FFolder(folder), FList(new QListWidget(this)),
      FButtons(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(multiple ? QStringLiteral("Choose files") : QStringLiteral("Choose a file"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(multiple ? QStringLiteral("Files you may give the page (several may be chosen):")
                                    : QStringLiteral("Files you may give the page:"),
                           this);
  layout->addWidget(label);
  FList->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
  // A plain list: no editing of names, no menu of file commands.
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->setContextMenuPolicy(Qt::NoContextMenu);
  FList->setDragDropMode(QAbstractItemView::NoDragDrop);
  FList->setSortingEnabled(false);
  label->setBuddy(FList);
  layout->addWidget(FList);
  layout->addWidget(FButtons);
  connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FList, &QListWidget::itemSelectionChanged, this, &TUploadChooser::UpdateButtons);
  connect(FList, &QListWidget::itemActivated, this, &QDialog::accept);
  List(acceptFilters);
  resize(480, 360);
}

void TUploadChooser::List(const QStringList& acceptFilters) {
  // Plain files only, hidden ones left out; links are followed and then checked below.
  const QDir folder(FFolder, QString(), QDir::Name | QDir::LocaleAware | QDir::IgnoreCase,
                    QDir::Files | QDir::Readable);
  for (const QFileInfo& entry : folder.entryInfoList()) {
    if (InsideFolder(FFolder, {entry.absoluteFilePath()}).isEmpty()) continue;
    if (!Accepts(entry.fileName(), acceptFilters)) continue;
    auto* item = new QListWidgetItem(entry.fileName(), FList);
    item->setData(Qt::UserRole, entry.absoluteFilePath());
  }
  if (FList->count() == 0) {
    auto* none = new QListWidgetItem(QStringLiteral("There are no files here that the page takes."), FList);
    none->setFlags(Qt::NoItemFlags);
  }
  UpdateButtons();
}

void TUploadChooser::UpdateButtons() {
  FButtons->button(QDialogButtonBox::Open)->setEnabled(!FList->selectedItems().isEmpty());
}

QStringList TUploadChooser::OfferedNames() const {
  QStringList names;
  for (int row = 0; row < FList->count(); ++row)
    if (FList->item(row)->flags() & Qt::ItemIsSelectable) names << FList->item(row)->text();
  return names;
}

void TUploadChooser::Select(const QStringList& names) {
  FList->clearSelection();
  for (int row = 0; row < FList->count(); ++row) {
    QListWidgetItem* item = FList->item(row);
    if (!(item->flags() & Qt::ItemIsSelectable) || !names.contains(item->text())) continue;
    item->setSelected(true);
    // The selection model takes whatever it is given; one file means one.
    if (FList->selectionMode() == QAbstractItemView::SingleSelection) break;
  }
}

QStringList TUploadChooser::ChosenFiles() const {
  QStringList paths;
  for (int row = 0; row < FList->count(); ++row) {
    const QListWidgetItem* item = FList->item(row);
    if (item->isSelected()) paths << item->data(Qt::UserRole).toString();
    if (!paths.isEmpty() && FList->selectionMode() == QAbstractItemView::SingleSelection) break;
  }
  // Checked again: a file may have been swapped for a link since it was listed.
  return InsideFolder(FFolder, paths);
}

QStringList TUploadChooser::InsideFolder(const QString& folder, const QStringList& paths) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  QStringList inside;
  if (root.isEmpty()) return inside;
  for (const QString& path : paths) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) continue;  // gone, or a link to nothing
    const QFileInfo file(real);
    if (file.isFile() && file.isReadable() && file.absolutePath() == root && !inside.contains(real))
      inside << real;
  }
  return inside;
}

bool TUploadChooser::Accepts(const QString& fileName, const QStringList& acceptFilters) {
  const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  bool known = false;
  for (const QString& given : acceptFilters) {
    const QString filter = given.trimmed().toLower();
    if (filter.startsWith(u'.') && filter.size() > 1) {
      known = true;
      if (fileName.size() > filter.size() && fileName.toLower().endsWith(filter)) return true;
    } else if (filter.endsWith(u"/*") && filter.size() > 2) {
      known = true;
      // The type's own name only: old aliases put PDF files among images.
      if (type.name().startsWith(filter.chopped(1))) return true;
    } else if (const QMimeType wanted = database.mimeTypeForName(filter); wanted.isValid()) {
      known = true;
      if (type.inherits(wanted.name())) return true;
    }
  }
  return !known;
}
