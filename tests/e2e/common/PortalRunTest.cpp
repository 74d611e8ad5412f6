#include "PortalRunTest.h"

#include "E2eEnvironment.h"

bool PortalRunTest::prepareStage(QString* error) {
  *error = E2e::displayProblem();
  if (!error->isEmpty()) return false;
  if (!FDisplay.isConnected()) {
    *error = QStringLiteral("cannot connect to the X display");
    return false;
  }
  if (!FWindowManager.ensure(FDisplay, error)) return false;
  if (!FPortal.listen()) {
    *error = FPortal.errorString();
    return false;
  }
  return true;
}

bool PortalRunTest::startRun(const QString& name) {
  FRun = std::make_unique<QuesselRun>(name);
  FRun->mapHostsTo(FPortal.port());
  return FRun->start();
}
