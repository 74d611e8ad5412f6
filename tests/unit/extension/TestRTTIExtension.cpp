// The class-to-script bridge on the fake engine: a class handed over as a temporary stays
// reachable from scripts after the call that registered it.
#include <QtTest>

#include "app/CefLib.h"
#include "app/CefWrappers.h"
#include "components/TCefRTTIExtension.h"

namespace {

TScriptClass Greeter() {
  return {"TGreeter",
          {{u"greetingOfTheDay", 0, [] { return TScriptResult(CefString(u"Good morning")); }},
           {u"numberOfTheDay", 0, [] { return TScriptResult(42); }}}};
}

// Same shape, other names: made right after, it tends to reuse the memory of a dead temporary.
TScriptClass Stranger() {
  return {"TStranger",
          {{u"somethingElseEntirely", 0, [] { return TScriptResult(); }},
           {u"yetAnotherFunctionName", 0, [] { return TScriptResult(); }}}};
}

QString Shown(CefRefPtr<CefV8Value> value) {
  if (!value) return QStringLiteral("none");
  if (value->IsInt()) return QString::number(value->GetIntValue());
  if (value->IsString()) return QString::fromStdU16String(value->GetStringValue());
  return QStringLiteral("other");
}

}  // namespace

class TestRTTIExtension : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(CefLoadLib({}, "libquessel_fake_engine.so")); }

  void temporaryClassStaysCallable_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("result");
    QTest::newRow("string") << "greetingOfTheDay" << "Good morning";
    QTest::newRow("int") << "numberOfTheDay" << "42";
  }
  void temporaryClassStaysCallable() {
    QFETCH(QString, function);
    QFETCH(QString, result);
    CefRefPtr<TCefRTTIExtension> extension = new TCefRTTIExtension(Greeter());
    const TScriptClass stranger = Stranger();
    Q_UNUSED(stranger);

    // The global accessor's native, then the function on the object it returns.
    CefRefPtr<CefV8Value> object;
    CefString exception;
    QVERIFY(extension->Execute(u"$g", CefV8ValueCreateObject(nullptr), {}, object, exception));
    QVERIFY(object && object->IsObject());
    const CefString name = function.toStdU16String();
    QVERIFY(object->HasValue(name));
    CefRefPtr<CefV8Value> value;
    QVERIFY(extension->Execute(name, object, {}, value, exception));
    QCOMPARE(Shown(value), result);
  }
};

QTEST_GUILESS_MAIN(TestRTTIExtension)
#include "TestRTTIExtension.moc"
