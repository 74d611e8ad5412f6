#include "EngineSceneGraph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace {

// The renderer of the context Qt WebEngine will share, or of a context made for the question
// when the application was made before the engine asked for a shared one.
QByteArray OpenGLRenderer() {
  QOpenGLContext own;
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  if (!context) {
    if (!own.create()) return {};
    context = &own;
  }
  QOffscreenSurface surface;
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
  const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  QByteArray renderer(text ? text : "");
  context->doneCurrent();
  return renderer;
}

}  // namespace

bool EngineSceneGraph::IsSoftwareRenderer(const QByteArray& renderer) {
  // Mesa's rasterizers and Chromium's own; a virtual machine's "SVGA3D" is a real driver.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
    if (renderer.contains(name)) return true;
  return false;
}

bool EngineSceneGraph::ChooseForThisMachine() {
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
    return false;
  if (!IsSoftwareRenderer(OpenGLRenderer())) return false;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  return true;
}
