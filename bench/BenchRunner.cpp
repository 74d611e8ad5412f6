#include "BenchRunner.h"

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include "BenchFixture.h"
#include "CdpClient.h"
#include "FileUseWatch.h"
#include "QuesselRun.h"
#include "TreeProbe.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr double kMiB = 1024;  // KiB in a MiB

QList<qint64> pidsOf(const QuesselRun& run) {
  QList<qint64> pids;
  for (const ProcessInfo& process : run.processes()) pids << process.pid;
  return pids;
}

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// QUESSEL_BENCH_SMAPS_DIR keeps every process's smaps and command line where the memory is read,
// to tell which process and which mappings hold it.
void keepSmaps(const QString& subject, const QList<qint64>& tree) {
  const QString folder = qEnvironmentVariable("QUESSEL_BENCH_SMAPS_DIR");
  if (folder.isEmpty()) return;
  const QString stamp = QString::number(now());
  for (const qint64 pid : tree)
    for (const char* name : {"smaps", "cmdline", "status"}) {
      QFile in(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
      QFile out(QStringLiteral("%1/%2-%3-%4.%5").arg(folder, subject, stamp).arg(pid).arg(QLatin1String(name)));
      if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    }
}

}  // namespace

// CPU used from construction on: by the whole machine, by the run's processes, by this program
// (which also serves the site); what is left is other work.
struct BenchRunner::Gauge {
  Gauge(const QList<qint64>& tree, const QList<int>& cores)
      : cores(cores), busy(TreeProbe::machineBusyNs(cores)), self(TreeProbe::selfNs()), treeCpu(TreeProbe::cpuNs(tree)) {
    clock.start();
  }
  double treePercent(const QList<qint64>& tree) const { return percent(TreeProbe::cpuNs(tree) - treeCpu); }
  double outsidePercent(const QList<qint64>& tree) const {
    return percent(TreeProbe::machineBusyNs(cores) - busy - (TreeProbe::cpuNs(tree) - treeCpu) -
                   (TreeProbe::selfNs() - self));
  }
  double percent(qint64 ns) const { return 100.0 * double(ns) / double(qMax<qint64>(1, clock.nsecsElapsed())); }

  QList<int> cores;  // the cores the run has (empty: the whole machine)
  qint64 busy, self, treeCpu;
  QElapsedTimer clock;
};

void BenchRunner::noteOutside(QJsonObject& out, const QString& key, double percent) {
  out.insert(key, percent);
  if (percent > FSettings.quietLimitPct) out.insert(QStringLiteral("disturbed"), true);
}

bool BenchRunner::start(QuesselRun& run, const BenchSubject& subject, CdpClient& cdp, QJsonObject& out) {
  FFixture.reset();
  const QString url = QStringLiteral("http://%1%2").arg(E2e::portalHost(), FFixture.loginPath());
  run.setProgram(subject.program);
  // taskset runs the program in its own place (the same process id) on the chosen cores.
  if (!FSettings.cpus.isEmpty()) run.setLauncher({QStringLiteral("taskset"), QStringLiteral("-c"), FSettings.cpus}, ::geteuid() == 0);
  run.mapHostsTo(FFixture.port());
  if (subject.arguments) run.addArguments(subject.arguments(url, run.folder()));
  const Gauge gauge({}, FSettings.cores);
  if (!run.start()) {
    out.insert(QStringLiteral("error"), run.errorString());
    return false;
  }
  FLaunchedAt = now() - run.msSinceStart();
  const bool loaded = QTest::qWaitFor([&] { return FFixture.markedAt(QStringLiteral("login")) >= 0 || !run.isRunning(); },
                                      kStartTimeoutMs);
  const qint64 loadedAt = FFixture.markedAt(QStringLiteral("login"));
  if (!loaded || loadedAt < 0) {
    out.insert(QStringLiteral("error"), QStringLiteral("the login page did not load: ") + run.output().right(2000));
    return false;
  }
  out.insert(QStringLiteral("start_load_outside_ms"), double(loadedAt - FLaunchedAt));
  if (!cdp.attachToPage([](const QString& address) { return address.contains(u"Login.aspx"); }, 20000)) {
    out.insert(QStringLiteral("error"), cdp.errorString());
    return false;
  }
  // The paint's entry comes when its frame has been presented, which can be after the load event.
  cdp.waitFor(QStringLiteral("performance.getEntriesByName('first-contentful-paint').length > 0"), true, 3000);
  const auto timing = cdp.evaluate(QStringLiteral(
      "JSON.stringify({origin: performance.timeOrigin,"
      " load: performance.getEntriesByType('navigation')[0].loadEventEnd,"
      " fcp: (performance.getEntriesByName('first-contentful-paint')[0] || {startTime: -1}).startTime})"));
  if (timing) {
    const QJsonObject page = QJsonDocument::fromJson(timing->toString().toUtf8()).object();
    const double origin = page.value(u"origin").toDouble();
    out.insert(QStringLiteral("start_load_page_ms"), origin + page.value(u"load").toDouble() - double(FLaunchedAt));
    if (page.value(u"fcp").toDouble() >= 0)
      out.insert(QStringLiteral("start_fcp_ms"), origin + page.value(u"fcp").toDouble() - double(FLaunchedAt));
  }
  // What the candidate's page is given to lay out: the sitting's subjects must agree.
  if (const auto viewport = cdp.evaluate(QStringLiteral("innerWidth + 'x' + innerHeight + '@' + devicePixelRatio")))
    out.insert(QStringLiteral("viewport"), viewport->toString());
  QTest::qWait(int(qMax<qint64>(0, loadedAt + FSettings.settleMs - now())));
  const QList<qint64> tree = pidsOf(run);
  out.insert(QStringLiteral("pss_mib"), double(TreeProbe::pssKiB(tree)) / kMiB);
  out.insert(QStringLiteral("pss_own_mib"), double(TreeProbe::pssOwnKiB(tree)) / kMiB);
  out.insert(QStringLiteral("processes"), tree.size());
  keepSmaps(subject.name, tree);
  // The tree's processes count as its own from the start (their whole lives are in cpuNs).
  noteOutside(out, QStringLiteral("outside_cpu_start_pct"), gauge.outsidePercent(tree));
  return true;
}

bool BenchRunner::measureIdle(QuesselRun& run, QJsonObject& out) {
  const QList<qint64> tree = pidsOf(run);
  const qint64 main0 = TreeProbe::mainThreadWakeUps(run.pid()), all0 = TreeProbe::wakeUps(tree);
  const Gauge gauge(tree, FSettings.cores);
  QTest::qWait(FSettings.idleMs);
  const double seconds = double(gauge.clock.nsecsElapsed()) / 1e9;
  out.insert(QStringLiteral("idle_cpu_pct"), gauge.treePercent(tree));
  out.insert(QStringLiteral("wakeups_main_per_s"), double(TreeProbe::mainThreadWakeUps(run.pid()) - main0) / seconds);
  out.insert(QStringLiteral("wakeups_tree_per_s"), double(TreeProbe::wakeUps(tree) - all0) / seconds);
  noteOutside(out, QStringLiteral("outside_cpu_idle_pct"), gauge.outsidePercent(tree));
  return true;
}

bool BenchRunner::navigate(CdpClient& cdp, const QString& path, const QString& mark, int timeoutMs) {
  if (!cdp.evaluate(QStringLiteral("location.href = '%1'").arg(path))) return false;
  if (mark.isEmpty())
    return cdp.waitFor(QStringLiteral("location.pathname === '%1' && document.readyState === 'complete'").arg(path),
                       true, timeoutMs);
  return QTest::qWaitFor([&] { return FFixture.markedAt(mark) >= 0; }, timeoutMs);
}

bool BenchRunner::measureTable(QuesselRun& run, CdpClient& cdp, QJsonObject& out) {
  const qint64 asked = now();
  if (!navigate(cdp, QStringLiteral("/table"), QStringLiteral("table"), 120000)) {
    out.insert(QStringLiteral("error"), QStringLiteral("the table page did not load"));
    return false;
  }
  // As seen outside: from the navigation asked for to the page's report that it was shown.
  out.insert(QStringLiteral("table_outside_ms"), double(FFixture.markedAt(QStringLiteral("table")) - asked));
  // The page's own clock, from the navigation's start: its last byte, the parser's end, the
  // first paint, the load event's end (complete) and the first frame after it (shown).
  const auto timing = cdp.evaluate(QStringLiteral(
      "(() => { const n = performance.getEntriesByType('navigation')[0];"
      " const p = performance.getEntriesByName('first-contentful-paint')[0];"
      " return JSON.stringify({response: n.responseEnd, parsed: n.domContentLoadedEventEnd,"
      " paint: p ? p.startTime : -1, load: n.loadEventEnd, shown: window.shownAt || -1}); })()"));
  if (timing) {
    const QJsonObject page = QJsonDocument::fromJson(timing->toString().toUtf8()).object();
    out.insert(QStringLiteral("table_ms"), page.value(u"load").toDouble());
    out.insert(QStringLiteral("table_response_ms"), page.value(u"response").toDouble());
    out.insert(QStringLiteral("table_parsed_ms"), page.value(u"parsed").toDouble());
    if (page.value(u"paint").toDouble() >= 0) out.insert(QStringLiteral("table_paint_ms"), page.value(u"paint").toDouble());
    if (page.value(u"shown").toDouble() >= 0) out.insert(QStringLiteral("table_shown_ms"), page.value(u"shown").toDouble());
  }
  QTest::qWait(FSettings.settleMs);
  const QList<qint64> tree = pidsOf(run);
  out.insert(QStringLiteral("table_pss_mib"), double(TreeProbe::pssKiB(tree)) / kMiB);
  out.insert(QStringLiteral("table_pss_own_mib"), double(TreeProbe::pssOwnKiB(tree)) / kMiB);
  return true;
}

bool BenchRunner::measureCalls(CdpClient& cdp, const QString& call, const QString& key, QJsonObject& out) {
  if (!navigate(cdp, QStringLiteral("/blank"), {}, 30000)) return false;
  // Timed in groups of ten: the page clock is coarse (0.1 ms) outside isolated pages.
  const auto result = cdp.evaluate(QStringLiteral(
      "(() => { const groups = Math.max(1, %1 / 10), t = [];"
      " for (let g = 0; g < groups; ++g) { const s = performance.now();"
      "  for (let i = 0; i < 10; ++i) %2; t.push((performance.now() - s) / 10); }"
      " const mean = t.reduce((a, b) => a + b) / t.length; t.sort((a, b) => a - b);"
      " return JSON.stringify({median: t[t.length >> 1], mean}); })()")
                                        .arg(FSettings.helloCalls)
                                        .arg(call),
                                    300000);
  if (!result) {
    out.insert(QStringLiteral("error"), call + QStringLiteral(": ") + cdp.errorString());
    return false;
  }
  const QJsonObject times = QJsonDocument::fromJson(result->toString().toUtf8()).object();
  out.insert(key + QStringLiteral("_ms"), times.value(u"median").toDouble());
  out.insert(key + QStringLiteral("_per_s"), 1000.0 / qMax(1e-6, times.value(u"mean").toDouble()));
  return true;
}

bool BenchRunner::measureLocal(QuesselRun& run, CdpClient& cdp, QJsonObject& out) {
  // Written just before, so its pages are in the cache: the figure is the scheme's streaming,
  // not the disk, nor the kernel zero-filling the holes of a sparse file.
  const QString path = run.folder() + QStringLiteral("/large.png");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1 << 20, '\0');
    for (qsizetype i = 0; i < block.size(); ++i) block[i] = char(i * 131 + (i >> 8));
    for (qint64 left = FSettings.localBytes; left > 0; left -= block.size())
      if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0) return false;
  }
  const qint64 pid = run.pid(), before = TreeProbe::statusKiB(pid, "VmRSS");
  TreeProbe::resetPeak(pid);
  FileUseWatch watch(path);
  if (!watch.isValid()) {
    out.insert(QStringLiteral("error"), QStringLiteral("cannot watch the local file"));
    return false;
  }
  cdp.command(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), QStringLiteral("local://c") + path}});
  // Read to its end once it has been opened and stays closed a moment: a second open right
  // after a close would belong to the same load.
  const auto closed = [&] { return watch.opens() > 0 && watch.openNow() == 0; };
  bool done = false;
  while (!done && QTest::qWaitFor(closed, 180000)) {
    QTest::qWait(300);
    done = closed();
  }
  const qint64 closedAfterNs = watch.lastCloseNs();
  QFile::remove(path);
  if (!done) {
    out.insert(QStringLiteral("error"), QStringLiteral("the local file was not served"));
    return false;
  }
  out.insert(QStringLiteral("local_mb_s"), double(FSettings.localBytes) / 1e6 / (double(closedAfterNs) / 1e9));
  out.insert(QStringLiteral("local_rss_growth_mib"), double(TreeProbe::statusKiB(pid, "VmHWM") - before) / kMiB);
  return true;
}

QJsonObject BenchRunner::measure(const BenchSubject& subject) {
  QJsonObject out{{QStringLiteral("subject"), subject.name}};
  QuesselRun run(QStringLiteral("bench-") + subject.name);
  CdpClient cdp;
  if (start(run, subject, cdp, out) && (FSettings.startAndTableOnly || measureIdle(run, out)) &&
      !FSettings.startAndIdleOnly && measureTable(run, cdp, out) && !FSettings.startAndTableOnly) {
    if (subject.answersPrompt) measureCalls(cdp, QStringLiteral("prompt('hello')"), QStringLiteral("prompt"), out);
    if (subject.hasApp && measureCalls(cdp, QStringLiteral("app.hello()"), QStringLiteral("hello"), out))
      measureLocal(run, cdp, out);
  }
  run.kill();
  if (!run.processes().isEmpty()) out.insert(QStringLiteral("error"), QStringLiteral("processes outlived the run"));
  return out;
}

QJsonObject BenchRunner::soak(const BenchSubject& subject) {
  QJsonObject out{{QStringLiteral("subject"), subject.name}};
  QuesselRun run(QStringLiteral("soak-") + subject.name);
  CdpClient cdp;
  auto reading = [&](int n) {
    QTest::qWait(FSettings.settleMs);
    const QList<qint64> tree = pidsOf(run);
    out.insert(QStringLiteral("soak_pss_%1_mib").arg(n), double(TreeProbe::pssKiB(tree)) / kMiB);
    out.insert(QStringLiteral("soak_processes_%1").arg(n), tree.size());
  };
  const int pause = BenchFixture::kSoakPause, last = FSettings.soakPages;
  if (start(run, subject, cdp, out)) {
    if (navigate(cdp, QStringLiteral("/soak?n=1"), QStringLiteral("soak%1").arg(pause), 600000)) {
      reading(pause);
      if (navigate(cdp, QStringLiteral("/soak?n=%1").arg(pause + 1), QStringLiteral("soak%1").arg(last), 1800000))
        reading(last);
      else
        out.insert(QStringLiteral("error"), QStringLiteral("the soak did not reach its end"));
    } else {
      out.insert(QStringLiteral("error"), QStringLiteral("the soak did not reach its pause"));
    }
  }
  run.kill();
  return out;
}
