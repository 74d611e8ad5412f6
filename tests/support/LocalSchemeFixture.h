// What the `local` scheme's tests share, with the engine or without: the scheme's address of a
// local path, fixture files written below a folder, and this process's resident memory (a large
// file must stream through the handler, never be read whole). Header only, on Qt Core and QtTest.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QUrl>

// "local://<host>" + the path with every segment escaped; a trailing slash stays.
inline QString LocalUrl(const QString& path, const QString& host = QStringLiteral("c")) {
  QString url = QStringLiteral("local://") + host;
  for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts))
    url += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
  if (path.endsWith(u'/'))
    url += u'/';
  return url;
}

// Writes the file at `path`, making its folders; a failure fails the running test.
inline void WriteFixtureFile(const QString& path, const QByteArray& bytes) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(f.write(bytes), bytes.size());
}

// This process's resident memory in KiB, -1 when unknown; any thread may ask.
inline qint64 ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  static const QRegularExpression vmRss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                        QRegularExpression::MultilineOption);
  const auto match = vmRss.match(QString::fromLatin1(status.readAll()));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
