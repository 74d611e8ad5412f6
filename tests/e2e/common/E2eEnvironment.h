// Where the end-to-end tests find the program, the build settings and their working folders.
#pragma once

#include <memory>

#include <QString>

class QTemporaryDir;

namespace E2e {

QString programPath();  // the built quessel
QString portalHost();
QString searchHost();
bool isRoot();
// "--host-resolver-rules=MAP <portal host> 127.0.0.1:<port>, MAP <search host> 127.0.0.1:<port>"
QString hostResolverRules(quint16 port);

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
