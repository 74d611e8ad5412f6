// Which scene graph draws the engine's pages into the window. Asks OpenGL through Qt's shared
// context (or a context of its own when the application was made without one) and must run
// before the first Qt Quick window and the first profile, when Qt WebEngine settles its
// compositing.
#pragma once

#include <QByteArray>

class EngineSceneGraph {
 public:
  // On a machine whose OpenGL is a software rasterizer (no graphics processor, or none the
  // drivers know), Qt Quick's own software renderer draws the pages: OpenGL there only copies
  // every frame a few more times in main memory (about 80 MiB at 1920×1080) and gives pages
  // nothing (the engine offers no WebGL on it either). With a graphics processor, or when
  // QT_QUICK_BACKEND or QSG_RHI_BACKEND choose, nothing changes. True when it chose software.
  static bool ChooseForThisMachine();
  // Whether an OpenGL renderer string (GL_RENDERER) names a software rasterizer.
  static bool IsSoftwareRenderer(const QByteArray& renderer);
};
