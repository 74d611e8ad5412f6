// Where the end-to-end tests find the program, the build settings and their working folders.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace E2e {

QString programPath();  // the built quessel
QString portalHost();
QString searchHost();
bool isRoot();
// "--host-resolver-rules=MAP <portal host> 127.0.0.1:<port>, MAP <search host> 127.0.0.1:<port>"
QString hostResolverRules(quint16 port);

// The program and its engine library, with `alsoNames` from the program's folder, copied into
// `folder` (made when missing) and readable by everyone: a user who cannot reach the build
// folder runs the copy, side by side as installed. The copy's path, empty on failure.
QString copyProgramInto(const QString& folder, const QStringList& alsoNames = {});

// Error text for a test that needs an X display and has none.
QString displayProblem();

// A fresh working folder for one run of the engine: below $QUESSEL_TEST_WORKDIR when set (kept
// there for inspection), else a temporary folder removed with this object.
class RunFolder {
 public:
  explicit RunFolder(const QString& name);
  ~RunFolder();
  QString path() const { return FPath; }
  QString filePath(const QString& name) const;

 private:
  std::unique_ptr<QTemporaryDir> FTemporary;
  QString FPath;
};

}  // namespace E2e
