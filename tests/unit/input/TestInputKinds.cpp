// A field's inputmode and type as input method hints, and those hints worked into the engine's
// answer: the field's kind of characters replaces the engine's, its other hints are kept.
#include <QtTest>

#include "EngineInputKinds.h"

Q_DECLARE_METATYPE(Qt::InputMethodHints)

class TestInputKinds : public QObject {
  Q_OBJECT

 private slots:
  void hintsFor_data() {
    QTest::addColumn<QString>("inputMode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Qt::InputMethodHints>("hints");
    const Qt::InputMethodHints secret = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    QTest::newRow("numeric text") << "numeric" << "text" << Qt::InputMethodHints(Qt::ImhDigitsOnly);
    QTest::newRow("decimal") << "decimal" << "text" << Qt::InputMethodHints(Qt::ImhFormattedNumbersOnly);
    QTest::newRow("tel") << "tel" << "" << Qt::InputMethodHints(Qt::ImhDialableCharactersOnly);
    QTest::newRow("email") << "email" << "text" << Qt::InputMethodHints(Qt::ImhEmailCharactersOnly);
    QTest::newRow("url") << "url" << "text" << Qt::InputMethodHints(Qt::ImhUrlCharactersOnly);
    QTest::newRow("text, search, none, unknown: nothing") << "search" << "text" << Qt::InputMethodHints();
    QTest::newRow("no inputmode") << "" << "number" << Qt::InputMethodHints();
    QTest::newRow("password") << "" << "password" << secret;
    QTest::newRow("numeric password") << "numeric" << "password" << (secret | Qt::ImhDigitsOnly);
  }
  void hintsFor() {
    QFETCH(QString, inputMode);
    QFETCH(QString, type);
    QFETCH(Qt::InputMethodHints, hints);
    QCOMPARE(EngineInputKinds::HintsFor(inputMode, type), hints);
  }

  void merged_data() {
    QTest::addColumn<Qt::InputMethodHints>("engine");
    QTest::addColumn<Qt::InputMethodHints>("field");
    QTest::addColumn<Qt::InputMethodHints>("merged");
    const Qt::InputMethodHints plain = Qt::ImhNoPredictiveText | Qt::ImhNoEditMenu;
    QTest::newRow("nothing of the field's") << plain << Qt::InputMethodHints() << plain;
    QTest::newRow("digits on a text field") << plain << Qt::InputMethodHints(Qt::ImhDigitsOnly) << (plain | Qt::ImhDigitsOnly);
    QTest::newRow("digits replace the number pad")
        << (plain | Qt::ImhFormattedNumbersOnly) << Qt::InputMethodHints(Qt::ImhDigitsOnly) << (plain | Qt::ImhDigitsOnly);
    QTest::newRow("a password keeps the number pad")
        << (plain | Qt::ImhFormattedNumbersOnly) << Qt::InputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData)
        << (plain | Qt::ImhFormattedNumbersOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
  }
  void merged() {
    QFETCH(Qt::InputMethodHints, engine);
    QFETCH(Qt::InputMethodHints, field);
    QFETCH(Qt::InputMethodHints, merged);
    QCOMPARE(EngineInputKinds::Merged(engine, field), merged);
  }
};

QTEST_APPLESS_MAIN(TestInputKinds)
#include "TestInputKinds.moc"
