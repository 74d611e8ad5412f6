// The benchmark's web site, served on the loopback interface from a thread of its own: the
// portal's login page, a large generated table, pages for the soak and a pop-up; pages report
// their load events back to it. Its own thread, because the benchmark's waits (QTest's, which
// sleep 10 ms between looks) would otherwise hold back a large page's sending. Relies on the
// test fixtures' server.
#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

class FixtureServer;

class BenchFixture {
 public:
  static constexpr int kSoakPause = 50;  // the soak stops here once, for a reading

  // `collapsedTable`: the table's cells share their borders (border-collapse) rather than
  // each drawing its own.
  // `ownThread` false: served from the benchmark's main thread, as it was before (for comparison).
  BenchFixture(qint64 tableBytes, int soakPages, bool collapsedTable = false, bool ownThread = true);
  ~BenchFixture();
  bool listen();
  quint16 port() const { return FPort; }
  QString loginPath() const;

  // When a page reported `mark` (epoch ms, -1: not yet); forgotten by reset().
  qint64 markedAt(const QString& mark) const;
  void reset();

 private:
  QByteArray soakPage(int n) const;
  static QByteArray loginPage();
  static QByteArray tablePage(qint64 bytes, bool collapsed);
  void onSiteThread(const std::function<void()>& work);

  qint64 FTableBytes;
  int FSoakPages;
  bool FCollapsedTable;
  QThread FThread;
  QObject FContext;  // lives in FThread: what the server's set-up and tear-down run on
  std::unique_ptr<FixtureServer> FServer;
  quint16 FPort = 0;
  mutable QMutex FMutex;
  QHash<QString, qint64> FMarks;
};
