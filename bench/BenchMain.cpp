// quessel_bench: Quessel side by side with Debian's Chromium (--app) and with a bare Qt WebEngine
// view (with and without a 10 ms no-op timer) on a loopback site of its own. Every browser runs
// once per round, rounds after a warm-up; prints a table of medians and Quessel's per-pair
// ratios, writes JSON, compares with an earlier JSON. Exits non-zero when a run failed or the
// subjects' viewports differ.
#include <sched.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include "BenchFixture.h"
#include "BenchLock.h"
#include "BenchReport.h"
#include "BenchRunner.h"
#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "WindowManager.h"
#include "X11Session.h"

namespace {

QString devToolsSwitch() { return QStringLiteral("--remote-debugging-port=%1").arg(CdpClient::kPort); }

// Every subject's page gets the whole screen, as the kiosk session's Quessel has it (a maximized
// window without a frame): Chromium's kiosk mode, the bare view without a frame, Quessel with the
// session's window switches.
QStringList chromiumArguments(const QString& url, const QString& folder) {
  return {QStringLiteral("--kiosk"), QStringLiteral("--app=") + url, QStringLiteral("--user-data-dir=") + folder + QStringLiteral("/profile"),
          devToolsSwitch(), QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
          QStringLiteral("--disable-popup-blocking"), QStringLiteral("--password-store=basic"),
          QStringLiteral("--start-maximized")};
}
QStringList quesselArguments(const QString&, const QString&) {
  return {QStringLiteral("--quessel-keep-open"), QStringLiteral("--quessel-screen=primary")};
}
QStringList bareArguments(const QString& url, const QString&) { return {url, devToolsSwitch()}; }
QStringList bareTimerArguments(const QString& url, const QString& folder) {
  return bareArguments(url, folder) << QStringLiteral("--noop-timer");
}

QJsonObject machine() {
  QJsonObject info;
  QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
  if (cpuinfo.open(QIODevice::ReadOnly))
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
      if (line.startsWith("model name")) {
        info.insert(QStringLiteral("cpu"), QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed()));
        break;
      }
  info.insert(QStringLiteral("cores"), QThread::idealThreadCount());
  utsname name{};
  if (uname(&name) == 0) info.insert(QStringLiteral("kernel"), QString::fromLatin1(name.release));
  info.insert(QStringLiteral("qt"), QString::fromLatin1(qVersion()));
  info.insert(QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  QFile load(QStringLiteral("/proc/loadavg"));
  if (load.open(QIODevice::ReadOnly)) info.insert(QStringLiteral("load_at_start"), QString::fromLatin1(load.readAll().trimmed()));
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Quessel side by side with Chromium and a bare Qt WebEngine view"));
  parser.addHelpOption();
  const QCommandLineOption pairs(QStringLiteral("pairs"), QStringLiteral("Rounds after the warm-up (5)."), QStringLiteral("n"), QStringLiteral("5"));
  const QCommandLineOption tiny(QStringLiteral("tiny"), QStringLiteral("One round, short phases, no warm-up, no soak: keeps the benchmark working."));
  const QCommandLineOption noSoak(QStringLiteral("no-soak"), QStringLiteral("Leave the soak out."));
  const QCommandLineOption startIdle(QStringLiteral("start-idle"), QStringLiteral("Only start and idle, no soak: the figures that vary most, over many rounds in little time."));
  const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Browsers to run, comma separated (quessel,chromium,bare,bare-timer)."), QStringLiteral("list"));
  const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write the results here."), QStringLiteral("file"));
  const QCommandLineOption compare(QStringLiteral("compare"), QStringLiteral("Compare Quessel's medians with an earlier results file."), QStringLiteral("file"));
  const QCommandLineOption lock(QStringLiteral("lock"), QStringLiteral("Hold this lock file during each round and the soak."), QStringLiteral("file"));
  const QCommandLineOption quiet(QStringLiteral("quiet-limit"), QStringLiteral("CPU other work may use during a run, % of one core (10)."), QStringLiteral("pct"), QStringLiteral("10"));
  const QCommandLineOption localMb(QStringLiteral("local-mb"), QStringLiteral("Size of the local: file, MB (300)."), QStringLiteral("mb"));
  const QCommandLineOption helloCalls(QStringLiteral("hello-calls"), QStringLiteral("app.hello() calls timed (10000)."), QStringLiteral("n"));
  const QCommandLineOption collapsed(QStringLiteral("collapsed-table"), QStringLiteral("The table's cells share their borders (border-collapse)."));
  const QCommandLineOption openboxConfig(QStringLiteral("openbox-config"), QStringLiteral("The window manager's configuration (the kiosk session's)."), QStringLiteral("file"), QStringLiteral(QUESSEL_BENCH_OPENBOX_RC));
  const QCommandLineOption siteOnMain(QStringLiteral("site-on-main-thread"), QStringLiteral("Serve the site from the benchmark's main thread, whose waits hold back a large page's sending (as it was served before)."));
  const QCommandLineOption cpus(QStringLiteral("cpus"), QStringLiteral("Run every browser on these cores (taskset -c LIST)."), QStringLiteral("list"));
  const QCommandLineOption startTable(QStringLiteral("start-table"), QStringLiteral("Only start and the large table, no soak."));
  parser.addOptions({cpus, startTable, pairs, tiny, noSoak, startIdle, only, json, compare, lock, quiet, localMb, helloCalls, collapsed, openboxConfig, siteOnMain});
  parser.process(application);

  BenchSettings settings;
  settings.pairs = qMax(1, parser.value(pairs).toInt());
  settings.lockPath = parser.value(lock);
  settings.cpus = parser.value(cpus);
  if (!settings.cpus.isEmpty()) {
    // The benchmark (and the site it serves) on the same cores, so that what else ran on them
    // is what the run did not do.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& part : settings.cpus.split(u',')) {
      const QStringList range = part.split(u'-');
      for (int core = range.first().toInt(); core <= range.last().toInt(); ++core) {
        CPU_SET(core, &set);
        settings.cores << core;
      }
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
      QTextStream(stderr) << "cannot run on cores " << settings.cpus << '\n';
      return 2;
    }
  }
  settings.quietLimitPct = parser.value(quiet).toDouble();
  if (parser.isSet(noSoak)) settings.soakPages = 0;
  if (parser.isSet(startIdle)) {
    settings.startAndIdleOnly = true;
    settings.soakPages = 0;
  }
  if (parser.isSet(startTable)) {
    settings.startAndTableOnly = true;
    settings.soakPages = 0;
  }
  if (parser.isSet(tiny)) {
    settings.pairs = 1;
    settings.warmUp = false;
    settings.idleMs = 2000;
    settings.settleMs = 1000;
    settings.helloCalls = 1000;
    settings.localBytes = 30000000;
    settings.tableBytes = 1 << 20;
    settings.soakPages = 0;
    settings.retries = 0;
  }

  if (parser.isSet(helloCalls)) settings.helloCalls = parser.value(helloCalls).toInt();
  if (parser.isSet(localMb)) settings.localBytes = parser.value(localMb).toLongLong() * 1000000;

  QList<BenchSubject> subjects{
      // Another build of Quessel (an earlier commit, say) measured beside this one's bare view.
      {QStringLiteral("quessel"), qEnvironmentVariable("QUESSEL_BENCH_PROGRAM", E2e::programPath()), quesselArguments, true},
      {QStringLiteral("chromium"), QStandardPaths::findExecutable(QStringLiteral("chromium")), chromiumArguments, false},
      {QStringLiteral("bare"), QCoreApplication::applicationDirPath() + QStringLiteral("/quessel_bench_bareview"), bareArguments, false, true},
      {QStringLiteral("bare-timer"), QCoreApplication::applicationDirPath() + QStringLiteral("/quessel_bench_bareview"), bareTimerArguments, false, true},
  };
  QTextStream err(stderr);
  if (parser.isSet(only)) {
    const QStringList names = parser.value(only).split(u',');
    subjects.removeIf([&](const BenchSubject& subject) { return !names.contains(subject.name); });
  }
  subjects.removeIf([&](const BenchSubject& subject) {
    if (!subject.program.isEmpty()) return false;
    err << "skipping " << subject.name << ": not installed\n";
    return true;
  });
  if (subjects.isEmpty()) {
    err << "nothing to run\n";
    return 2;
  }

  // Maximized is the window manager's state: the browsers get the same screen-sized window,
  // under the window manager and the configuration a candidate's session has.
  X11Session display;
  if (!display.windowManager().isEmpty()) {
    err << "a window manager runs already (" << display.windowManager() << "): the benchmark starts the kiosk session's\n";
    return 2;
  }
  WindowManager windowManager(parser.value(openboxConfig));
  QString problem;
  if (!display.isConnected() || !windowManager.ensure(display, &problem)) {
    err << "no display or window manager: " << problem << E2e::displayProblem() << '\n';
    return 2;
  }

  BenchFixture fixture(settings.tableBytes, settings.soakPages, parser.isSet(collapsed), !parser.isSet(siteOnMain));
  if (!fixture.listen()) {
    err << "the site cannot listen\n";
    return 2;
  }
  QStringList names;
  for (const BenchSubject& subject : subjects) names << subject.name;
  BenchReport report(names);
  QJsonObject info = machine();
  BenchRunner runner(fixture, settings);
  bool failed = false;

  for (int round = settings.warmUp ? 0 : 1; round <= settings.pairs; ++round) {
    // Held for a round (a few minutes), not for the whole benchmark.
    const BenchLock held(settings.lockPath);
    for (const BenchSubject& subject : subjects) {
      QJsonObject run;
      for (int attempt = 0; attempt <= settings.retries; ++attempt) {
        run = runner.measure(subject);
        run.insert(QStringLiteral("attempts"), attempt + 1);
        if (!run.value(u"disturbed").toBool() || run.contains(u"error") || attempt == settings.retries) break;
        err << "  " << subject.name << ": disturbed by other work, again\n";
      }
      err << (round ? QStringLiteral("round %1").arg(round) : QStringLiteral("warm-up")) << ' ' << subject.name << ": "
          << QJsonDocument(run).toJson(QJsonDocument::Compact) << '\n';
      err.flush();
      if (run.contains(u"error")) failed = true;
      if (round) report.add(round, run);
    }
  }
  if (settings.soakPages > 0) {
    for (const BenchSubject& subject : subjects) {
      // Quessel, and the bare view beside it: what the engine's own growth is.
      if (!subject.hasApp && subject.name != u"bare") continue;
      const BenchLock held(settings.lockPath);
      const QJsonObject soak = runner.soak(subject);
      err << "soak " << subject.name << ": " << QJsonDocument(soak).toJson(QJsonDocument::Compact) << '\n';
      QJsonObject kept{{QStringLiteral("subject"), subject.name}};
      for (auto it = soak.begin(); it != soak.end(); ++it)
        if (it.key().startsWith(u"soak_") || it.key() == u"error") kept.insert(it.key(), it.value());
      if (kept.contains(u"error")) failed = true;
      report.add(0, kept);
    }
  }
  QFile loadNow(QStringLiteral("/proc/loadavg"));
  if (loadNow.open(QIODevice::ReadOnly)) info.insert(QStringLiteral("load_at_end"), QString::fromLatin1(loadNow.readAll().trimmed()));
  report.setMachine(info);

  QTextStream out(stdout);
  out << report.table();
  if (parser.isSet(json)) {
    QFile file(parser.value(json));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(report.toJson()).toJson()) < 0) {
      err << "cannot write " << parser.value(json) << '\n';
      failed = true;
    }
  }
  if (parser.isSet(compare)) {
    QFile file(parser.value(compare));
    if (file.open(QIODevice::ReadOnly))
      out << '\n' << report.compare(QJsonDocument::fromJson(file.readAll()).object());
    else
      err << "cannot read " << parser.value(compare) << '\n';
  }
  if (!report.viewportsAgree()) {
    err << "the subjects' viewports differ: this sitting does not compare them\n";
    failed = true;
  }
  return failed ? 1 : 0;
}
