#include "BenchReport.h"

#include <algorithm>

#include <QSet>

namespace {

struct Figure {
  const char* key;
  const char* label;
  int decimals;
};

constexpr Figure kFigures[] = {
    {"start_load_page_ms", "start → load event, page clock (ms)", 0},
    {"start_load_outside_ms", "start → load event, seen outside (ms)", 0},
    {"start_fcp_ms", "start → first contentful paint (ms)", 0},
    {"pss_mib", "PSS of the tree 3 s after load (MiB)", 1},
    {"pss_own_mib", "PSS without program files 3 s after load (MiB)", 1},
    {"processes", "processes", 0},
    {"idle_cpu_pct", "idle CPU (% of one core)", 2},
    {"wakeups_main_per_s", "wake-ups/s, browser main thread", 1},
    {"wakeups_tree_per_s", "wake-ups/s, whole tree", 1},
    {"table_paint_ms", "5 MB table, navigate → first paint (ms)", 0},
    {"table_response_ms", "5 MB table, navigate → last byte (ms)", 0},
    {"table_parsed_ms", "5 MB table, navigate → parsed (ms)", 0},
    {"table_ms", "5 MB table, navigate → complete (ms)", 0},
    {"table_shown_ms", "5 MB table, navigate → shown: first frame after load (ms)", 0},
    {"table_outside_ms", "5 MB table, shown, seen outside (ms)", 0},
    {"table_pss_mib", "PSS after the table (MiB)", 1},
    {"table_pss_own_mib", "PSS without program files after the table (MiB)", 1},
    {"hello_ms", "app.hello() median per call (ms)", 3},
    {"hello_per_s", "app.hello() calls per second", 0},
    {"prompt_ms", "engine's prompt() round trip, median (ms)", 3},
    {"local_mb_s", "local: large file (MB/s)", 0},
    {"local_rss_growth_mib", "local: browser peak RSS growth (MiB)", 1},
    {"soak_pss_50_mib", "soak: PSS after 50 pages (MiB)", 1},
    {"soak_pss_500_mib", "soak: PSS after 500 pages (MiB)", 1},
    {"soak_processes_50", "soak: processes after 50", 0},
    {"soak_processes_500", "soak: processes after 500", 0},
    {"outside_cpu_start_pct", "gauge: other work during start (% of a core)", 1},
    {"outside_cpu_idle_pct", "gauge: other work during idle (% of a core)", 1},
};

double median(QList<double> values) {
  if (values.isEmpty()) return qQNaN();
  std::sort(values.begin(), values.end());
  const qsizetype mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString number(double value, int decimals) {
  return qIsNaN(value) ? QStringLiteral("—") : QString::number(value, 'f', decimals);
}

}  // namespace

void BenchReport::add(int round, const QJsonObject& run) {
  QJsonObject entry = run;
  entry.insert(QStringLiteral("round"), round);
  FRuns.append(entry);
}

QJsonObject BenchReport::medians(const QString& subject) const {
  QHash<QString, QList<double>> values;
  for (const QJsonValue& value : FRuns) {
    const QJsonObject run = value.toObject();
    if (run.value(u"subject").toString() != subject) continue;
    for (auto it = run.begin(); it != run.end(); ++it)
      if (it.value().isDouble() && it.key() != u"round") values[it.key()] << it.value().toDouble();
  }
  QJsonObject result;
  for (auto it = values.begin(); it != values.end(); ++it) result.insert(it.key(), median(it.value()));
  return result;
}

double BenchReport::pairRatio(const QString& other, const QString& figure) const {
  // Runs of one round make a pair; rounds where either side lacks the figure are left out.
  QHash<int, double> mine, theirs;
  for (const QJsonValue& value : FRuns) {
    const QJsonObject run = value.toObject();
    if (!run.value(figure).isDouble()) continue;
    const QString subject = run.value(u"subject").toString();
    if (subject == FSubjects.first()) mine.insert(run.value(u"round").toInt(), run.value(figure).toDouble());
    if (subject == other) theirs.insert(run.value(u"round").toInt(), run.value(figure).toDouble());
  }
  QList<double> ratios;
  for (auto it = mine.begin(); it != mine.end(); ++it)
    if (theirs.contains(it.key()) && theirs.value(it.key()) != 0) ratios << it.value() / theirs.value(it.key());
  return median(ratios);
}

QStringList BenchReport::viewports(const QString& subject) const {
  QStringList seen;
  for (const QJsonValue& value : FRuns) {
    const QJsonObject run = value.toObject();
    const QString viewport = run.value(u"viewport").toString();
    if (run.value(u"subject").toString() == subject && !viewport.isEmpty() && !seen.contains(viewport)) seen << viewport;
  }
  return seen;
}

bool BenchReport::viewportsAgree() const {
  QSet<QString> all;
  for (const QString& subject : FSubjects)
    for (const QString& viewport : viewports(subject)) all.insert(viewport);
  return all.size() <= 1;
}

QJsonObject BenchReport::toJson() const {
  QJsonObject medianOf, ratios;
  for (const QString& subject : FSubjects) medianOf.insert(subject, medians(subject));
  for (const QString& other : FSubjects.mid(1)) {
    QJsonObject ratio;
    for (const Figure& figure : kFigures)
      if (const double r = pairRatio(other, QString::fromLatin1(figure.key)); !qIsNaN(r))
        ratio.insert(QString::fromLatin1(figure.key), r);
    ratios.insert(other, ratio);
  }
  int disturbed = 0;
  for (const QJsonValue& run : FRuns) disturbed += run.toObject().value(u"disturbed").toBool() ? 1 : 0;
  return {{QStringLiteral("machine"), FMachine},   {QStringLiteral("subjects"), QJsonArray::fromStringList(FSubjects)},
          {QStringLiteral("runs"), FRuns},         {QStringLiteral("medians"), medianOf},
          {QStringLiteral("pair_ratios"), ratios}, {QStringLiteral("disturbed_runs"), disturbed},
          {QStringLiteral("viewports_agree"), viewportsAgree()}};
}

QString BenchReport::table() const {
  const QJsonObject json = toJson();
  QStringList header{QStringLiteral("figure (medians)")};
  header << FSubjects;
  for (const QString& other : FSubjects.mid(1)) header << FSubjects.first() + QStringLiteral(" ÷ ") + other;
  QString text = QStringLiteral("| ") + header.join(QStringLiteral(" | ")) + QStringLiteral(" |\n|") +
                 QStringLiteral("---|").repeated(header.size()) + u'\n';
  for (const Figure& figure : kFigures) {
    const QString key = QString::fromLatin1(figure.key);
    bool any = false;
    QStringList row{QString::fromUtf8(figure.label)};
    for (const QString& subject : FSubjects) {
      const QJsonValue value = json[u"medians"][subject][key];
      any = any || value.isDouble();
      row << number(value.isDouble() ? value.toDouble() : qQNaN(), figure.decimals);
    }
    for (const QString& other : FSubjects.mid(1)) {
      const QJsonValue ratio = json[u"pair_ratios"][other][key];
      row << number(ratio.isDouble() ? ratio.toDouble() : qQNaN(), 2);
    }
    if (any) text += QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
  }
  for (const QString& subject : FSubjects)
    text += QStringLiteral("viewport of %1: %2\n").arg(subject, viewports(subject).join(QStringLiteral(", ")));
  if (!viewportsAgree()) text += QStringLiteral("THE VIEWPORTS DIFFER: the figures do not compare\n");
  text += QStringLiteral("%1 runs, %2 disturbed by other work\n").arg(FRuns.size()).arg(json[u"disturbed_runs"].toInt());
  return text;
}

QString BenchReport::compare(const QJsonObject& earlier) const {
  const QString subject = FSubjects.first();
  const QJsonObject now = medians(subject), before = earlier[u"medians"][subject].toObject();
  QString text = QStringLiteral("| %1 | earlier | now | now ÷ earlier |\n|---|---|---|---|\n").arg(subject);
  for (const Figure& figure : kFigures) {
    const QString key = QString::fromLatin1(figure.key);
    if (!now.value(key).isDouble() || !before.value(key).isDouble()) continue;
    const double a = before.value(key).toDouble(), b = now.value(key).toDouble();
    text += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                .arg(QString::fromUtf8(figure.label), number(a, figure.decimals), number(b, figure.decimals),
                     number(a != 0 ? b / a : qQNaN(), 2));
  }
  return text;
}
