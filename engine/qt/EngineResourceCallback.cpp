#include "EngineResourceCallback.h"

#include <QCoreApplication>
#include <QMetaObject>

void EngineResourceCallback::Post(const std::function<void()>& function) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!function || !application) return;
  QMetaObject::invokeMethod(application, function, Qt::QueuedConnection);
}
