// The benchmark's web site, served on the loopback interface: the portal's login page, a large
// generated table, pages for the soak and a pop-up; pages report their load events back to it.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "FixtureServer.h"

class BenchFixture : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSoakPause = 50;  // the soak stops here once, for a reading

  BenchFixture(qint64 tableBytes, int soakPages);
  bool listen() { return FServer.listen(); }
  quint16 port() const { return FServer.port(); }
  QString loginPath() const;

  // When a page reported `mark` (epoch ms, -1: not yet); forgotten by reset().
  qint64 markedAt(const QString& mark) const { return FMarks.value(mark, -1); }
  void reset() { FMarks.clear(); FServer.clearLog(); }

 private:
  QByteArray loginPage() const;
  QByteArray soakPage(int n) const;
  static QByteArray tablePage(qint64 bytes);

  FixtureServer FServer;
  int FSoakPages;
  QHash<QString, qint64> FMarks;
};
