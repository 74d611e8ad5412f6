// The switch table: a `--quessel-…` argument it does not have is named with the switch it was most
// likely meant for, Chromium's arguments are never taken for Quessel's, and the help lists every
// switch. The man page, the kiosk session's script and its settings file are read here so that
// none of them drifts from the table, and the program's sources are read so that no switch name
// is spelt outside it (a parser's name the table lacks would be refused as unknown).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "app/TSwitchTable.h"

namespace {

const QDir kRoot(QStringLiteral(QUESSEL_SOURCE_DIR));

QString ReadSource(const QString& path) {
  QFile file(kRoot.filePath(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// A man page line as it reads: no macro, no font changes, plain hyphens.
QString Plain(QString line) {
  static const QRegularExpression macro(QStringLiteral("^\\.[A-Z]+\\s*"));
  static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
  line.remove(macro).remove(font).remove(u'"');
  return line.replace(QStringLiteral("\\-"), QStringLiteral("-")).simplified();
}

struct ManEntry {
  QString name;  // the switch, without its value
  bool takesValue = false;
  QString text;  // what the entry says, plain
};

// The tagged paragraphs of the man page's OPTIONS section.
QList<ManEntry> ManOptions() {
  const QStringList lines = ReadSource(QStringLiteral("packaging/quessel.1.in")).split(u'\n');
  QList<ManEntry> entries;
  const qsizetype start = lines.indexOf(QStringLiteral(".SH OPTIONS"));
  for (qsizetype i = start + 1; start >= 0 && i + 1 < lines.size() && !lines[i].startsWith(u".SH"); ++i) {
    if (lines[i] != QLatin1String(".TP")) continue;
    const QString tag = Plain(lines[i + 1]).section(u' ', 0, 0);
    ManEntry entry{tag.section(u'=', 0, 0), tag.contains(u'='), {}};
    for (qsizetype j = i + 2; j < lines.size(); ++j) {
      const QString& line = lines[j];
      if (line.startsWith(u".TP") || line.startsWith(u".PP") || line.startsWith(u".SH")) break;
      entry.text += Plain(line) + u' ';
    }
    entries << entry;
  }
  return entries;
}

// The setting an entry names ("Session setting: NAME"); empty when it names none.
QString ManSetting(const QString& text) {
  static const QRegularExpression setting(QStringLiteral("Session setting: ([a-z-]+)"));
  return setting.match(text).captured(1);
}

// The names of the settings file's lines, and of the session script's settings (its defaults).
QSet<QString> ConfigNames() {
  static const QRegularExpression line(QStringLiteral("^([a-z-]+)\\s*="), QRegularExpression::MultilineOption);
  QSet<QString> names;
  const QString config = ReadSource(QStringLiteral("packaging/session/session.conf"));
  for (const QRegularExpressionMatch& m : line.globalMatch(config)) names << m.captured(1);
  return names;
}
QSet<QString> ScriptSettings() {
  const QString script = ReadSource(QStringLiteral("packaging/session/quessel-session.in"));
  static const QRegularExpression defaults(QStringLiteral("\\bsettings=\\(([^)]*)\\)"));
  static const QRegularExpression key(QStringLiteral("\\[([a-z-]+)\\]="));
  QSet<QString> names;
  for (const QRegularExpressionMatch& m : key.globalMatch(defaults.match(script).captured(1))) names << m.captured(1);
  return names;
}

}  // namespace

class TestSwitchTable : public QObject {
  Q_OBJECT

 private slots:
  void unknownSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");  // empty: nothing unknown
    const auto meant = [](const QString& typed, const QString& known) {
      return QStringLiteral("unknown switch %1 (did you mean %2?)").arg(typed, known);
    };
    QTest::newRow("two letters swapped") << QStringList{"--quessel-lockdwon"}
                                         << "unknown switch --quessel-lockdwon (did you mean --quessel-lockdown?)";
    QTest::newRow("a letter missing, with a value")
        << QStringList{"--quessel-idle-rest=300"} << meant("--quessel-idle-rest", "--quessel-idle-reset");
    QTest::newRow("a letter too many")
        << QStringList{"--quessel-zooom=125"} << meant("--quessel-zooom", "--quessel-zoom");
    QTest::newRow("cut short") << QStringList{"--quessel-lock"} << meant("--quessel-lock", "--quessel-lockdown");
    QTest::newRow("cut short, several start so")
        << QStringList{"--quessel-proof=no"} << meant("--quessel-proof", "--quessel-proof-key");
    QTest::newRow("a known one made longer")
        << QStringList{"--quessel-idle-reset-x=5"} << meant("--quessel-idle-reset-x", "--quessel-idle-reset");
    QTest::newRow("one for many") << QStringList{"--quessel-allowed-permission=camera"}
                                  << meant("--quessel-allowed-permission", "--quessel-allowed-permissions");
    QTest::newRow("the value is not shown") << QStringList{"--quessel-proof-kye=/etc/quessel/kiosk.key"}
                                            << meant("--quessel-proof-kye", "--quessel-proof-key");
    QTest::newRow("the first unknown among known ones")
        << QStringList{"--quessel-zoom=125", "--quessel-scren=HDMI-1", "--quessel-lockdwon"}
        << meant("--quessel-scren", "--quessel-screen");
    QTest::newRow("known switches, whatever their values")
        << QStringList{"--quessel-zoom=big", "--quessel-lockdown=yes", "--quessel-screen", "--quessel-proof-hosts="}
        << "";
    QTest::newRow("Chromium's switches")
        << QStringList{"--type=renderer", "--no-sandbox", "--host-resolver-rules=MAP a b", "--js-flags=--quessel-x"}
        << "";
    QTest::newRow("other spellings are not Quessel's")
        << QStringList{"--quessel", "--quessel_lockdown", "-quessel-lockdwon", "--QUESSEL-LOCKDWON", "quessel-lockdwon"}
        << "";
    QTest::newRow("after the end of switches") << QStringList{"--", "--quessel-lockdwon"} << "";
  }
  void unknownSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QCOMPARE(TSwitchTable::UnknownSwitch(arguments), line);
  }

  // Every switch is listed with its value and its meaning, and with its session setting when it
  // has one, in lines that fit a terminal.
  void help_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("setting");  // the line below the meaning; empty: none
    for (const TSwitchEntry& entry : TSwitchTable::Entries()) {
      const QString name = QLatin1String(entry.name);
      const QString setting = QLatin1String(entry.setting) + (entry.value ? "" : " = yes");
      QTest::newRow(entry.name) << (entry.value ? name + u'=' + QLatin1String(entry.value) : name)
                                << QString::fromLatin1(entry.meaning)
                                << (entry.setting ? QStringLiteral("session.conf: ") + setting : QString());
    }
  }
  void help() {
    QFETCH(QString, head);
    QFETCH(QString, meaning);
    QFETCH(QString, setting);
    const QString help = TSwitchTable::Help();
    const QStringList lines = help.split(u'\n');
    const QString shortForm = QStringLiteral("  %1, %2").arg(head, QLatin1String(TSwitchTable::kShortHelp));
    const qsizetype at = std::max(lines.indexOf(QStringLiteral("  ") + head), lines.indexOf(shortForm));
    QVERIFY2(at >= 0, qPrintable(help));
    QCOMPARE(lines.value(at + 1), QStringLiteral("      ") + meaning);
    if (setting.isEmpty())
      QVERIFY2(!lines.value(at + 2).contains(QStringLiteral("session.conf")), qPrintable(lines.value(at + 2)));
    else
      QCOMPARE(lines.value(at + 2), QStringLiteral("      ") + setting);
    for (qsizetype i = at; i <= at + 2; ++i) QVERIFY2(lines.value(i).size() <= 80, qPrintable(lines.value(i)));
  }

  // The man page describes each switch of the table, with the same session setting and a value
  // where the table has one; and no Quessel switch that the table lacks.
  void manPage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("takesValue");
    QTest::addColumn<QString>("setting");
    for (const TSwitchEntry& entry : TSwitchTable::Entries())
      QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << (entry.value != nullptr)
                                << QString::fromLatin1(entry.setting);
  }
  void manPage() {
    QFETCH(QString, name);
    QFETCH(bool, takesValue);
    QFETCH(QString, setting);
    const QList<ManEntry> entries = ManOptions();
    const auto entry =
        std::find_if(entries.cbegin(), entries.cend(), [&name](const ManEntry& e) { return e.name == name; });
    QVERIFY2(entry != entries.cend(), qPrintable(name + QStringLiteral(" has no entry in the man page's OPTIONS")));
    QCOMPARE(entry->takesValue, takesValue);
    QCOMPARE(ManSetting(entry->text), setting);
  }
  void manPageHasNoOtherSwitch() {
    const QList<ManEntry> entries = ManOptions();
    QVERIFY(entries.size() > 10);
    for (const ManEntry& entry : entries) {
      if (!entry.name.startsWith(QLatin1String(TSwitchTable::kPrefix))) continue;
      QVERIFY2(TSwitchTable::UnknownSwitch({entry.name}).isEmpty(), qPrintable(entry.name));
    }
  }

  // The kiosk session turns each setting into the table's switch: a value into NAME=value, a yes
  // into the switch alone.
  void sessionScript_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("takesValue");
    QTest::addColumn<QString>("setting");
    for (const TSwitchEntry& entry : TSwitchTable::Entries())
      if (entry.setting)
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << (entry.value != nullptr)
                                  << QString::fromLatin1(entry.setting);
  }
  void sessionScript() {
    QFETCH(QString, name);
    QFETCH(bool, takesValue);
    QFETCH(QString, setting);
    const QString script = ReadSource(QStringLiteral("packaging/session/quessel-session.in"));
    QVERIFY(!script.isEmpty());
    QVERIFY2(ScriptSettings().contains(setting), qPrintable(setting));
    QVERIFY2(ConfigNames().contains(setting), qPrintable(setting));
    if (takesValue) {
      QVERIFY2(script.contains(QStringLiteral("\"%1=${settings[%2]").arg(name, setting)), qPrintable(name));
    } else {
      const QRegularExpression flag(
          QStringLiteral("case \\$\\{settings\\[%1\\]\\} in\\s+yes\\)\\s+arguments\\+=\\(%2\\)")
              .arg(QRegularExpression::escape(setting), QRegularExpression::escape(name)));
      QVERIFY2(flag.match(script).hasMatch(), qPrintable(name));
    }
  }
  // The settings file and the script know the same settings; those the table lacks pass no
  // Quessel switch (proof decides whether the key's switch is passed at all).
  void sessionSettings() {
    const QSet<QString> script = ScriptSettings();
    QCOMPARE(ConfigNames(), script);
    QSet<QString> withoutSwitch = script;
    for (const TSwitchEntry& entry : TSwitchTable::Entries())
      if (entry.setting) withoutSwitch.remove(QString::fromLatin1(entry.setting));
    QCOMPARE(withoutSwitch, (QSet<QString>{"host-resolver-rules", "screen-reader", "proof"}));
  }

  // A switch's name in quotes anywhere but the table would be a parser's name the table may lack.
  void namesOnlyInTheTable() {
    const QString quoted = u'"' + QLatin1String(TSwitchTable::kPrefix);
    int files = 0;
    for (const char* folder : {"app", "components", "engine", "kiosk", "renderer", "ui"}) {
      QDirIterator it(kRoot.filePath(QLatin1String(folder)), {"*.h", "*.cpp"}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = kRoot.relativeFilePath(it.next());
        ++files;
        if (path.startsWith(QLatin1String("app/TSwitchTable."))) continue;
        QVERIFY2(!ReadSource(path).contains(quoted), qPrintable(path + QStringLiteral(" spells a switch's name")));
      }
    }
    QVERIFY(files > 20);
  }
};

QTEST_GUILESS_MAIN(TestSwitchTable)
#include "TestSwitchTable.moc"
