#include "TestMainForm.h"

#include <QtTest>

#include "app/CefLib.h"
#include "components/TAction.h"
#include "ui/TMainForm.h"

const QStringList TestMainForm::kNoise{QStringLiteral("cef_do_message_loop_work"),
                                       QStringLiteral("GetIdentifier"),
                                       QStringLiteral("IsMain"),
                                       QStringLiteral("IsLoading")};

std::unique_ptr<TMainForm> TestMainForm::MakeForm(std::optional<FakeBrowserSetup> setup, bool lateParts) {
  FakeEngine::SetNextBrowser(setup);
  auto form = std::make_unique<TMainForm>();
  FakeEngine::SetNextBrowser(FakeBrowserSetup{});
  if (lateParts) form->EnsureLateParts();
  return form;
}

bool& TestMainForm::Loading(TMainForm& form) { return form.FLoading; }

bool TestMainForm::IsMainBrowserFrame(TMainForm& form, CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame> frame) {
  return form.IsMainBrowserFrame(browser, frame);
}

QList<QPair<QString, TAction*>> Commands(TMainForm& form) {
  return {
      {QStringLiteral("actPrev"), form.actPrev},
      {QStringLiteral("actNext"), form.actNext},
      {QStringLiteral("actHome"), form.actHome},
      {QStringLiteral("actReload"), form.actReload},
      {QStringLiteral("actGoTo"), form.actGoTo},
      {QStringLiteral("actGetSource"), form.actGetSource},
      {QStringLiteral("actGetText"), form.actGetText},
      {QStringLiteral("actZoomIn"), form.actZoomIn},
      {QStringLiteral("actZoomOut"), form.actZoomOut},
      {QStringLiteral("actZoomReset"), form.actZoomReset},
      {QStringLiteral("actExecuteJS"), form.actExecuteJS},
      {QStringLiteral("actDom"), form.actDom},
      {QStringLiteral("actDevTool"), form.actDevTool},
      {QStringLiteral("actDoc"), form.actDoc},
      {QStringLiteral("actGroup"), form.actGroup},
      {QStringLiteral("actFileScheme"), form.actFileScheme},
      {QStringLiteral("actPrint"), form.actPrint},
  };
}

void TestMainForm::initTestCase() {
  // The loader opens the fake by name; the test links it, so both are the same library.
  QVERIFY(CefLoadLib({}, "libquessel_fake_engine.so"));
  QVERIFY(CefIsInitialized());
}

void TestMainForm::init() { FakeEngine::Reset(); }

void TestMainForm::cleanup() { FakeEngine::SetWorkHook(nullptr); }

QTEST_MAIN(TestMainForm)
