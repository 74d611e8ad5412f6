// The name a download gets in the downloads folder: the plain name it was offered under, or the
// first free "stem (n).ending" after it. A name is free when no file of it is in the folder nor
// held by a download that has not let go (running, or stopped and not yet released by the
// engine); a name's files are the name itself and the partial files the engine writes beside it
// until the download completes. Two downloads never share a file, so what one of them leaves can
// be removed without touching the other's. Pure on the names the caller gives.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class TDownloadNames {
 public:
  // How many numbered names are tried after the plain one.
  static constexpr int kTries = 9999;

  // The files a download to `name` writes: the name and each partial file beside it.
  static QStringList FilesOf(const QString& name);
  // The n-th name tried for `name`: the name itself for 0, "stem (n).ending" after it.
  static QString Numbered(const QString& name, int n);
  // The first free name for `name` (a plain file name); `held`: the names of downloads that have
  // not let go; `onDisk`: whether the folder holds an entry (file or link) of a name. Empty when
  // all are taken.
  static QString Choose(const QString& name, const QStringList& held,
                        const std::function<bool(const QString&)>& onDisk);
};
