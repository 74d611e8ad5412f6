// EngineSceneGraph: software rendering is chosen only where OpenGL is itself a software
// rasterizer; a graphics processor's renderer string taken for one would cost its pages the GPU.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include "EngineSceneGraph.h"

// Feeds renderer strings to IsSoftwareRenderer and compares its answer with the table, then checks
// that ChooseForThisMachine leaves the graphics API alone when the environment already names a
// backend. The strings are plain data, so the first check doesn't depend on the graphics processor
// of the machine that runs it.
class TestSceneGraph : public QObject {
  Q_OBJECT

 private slots:
  void softwareRenderers_data() {
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("Mesa softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("Mesa classic swrast") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("SwiftShader") << QByteArray("Google SwiftShader") << true;
    // Mesa's hardware drivers name the LLVM they compile shaders with.
    QTest::newRow("AMD radeonsi") << QByteArray("AMD Radeon Vega 8 Graphics (raven, LLVM 15.0.6, DRM 3.49, 6.1.0-17-amd64)") << false;
    QTest::newRow("Intel iris") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1050/PCIe/SSE2") << false;
    // Holds LLVM but no software rasterizer's name, so a match on LLVM alone would fail here as it
    // would for radeonsi.
    QTest::newRow("VMware SVGA3D") << QByteArray("SVGA3D; build: RELEASE;  LLVM;") << false;
    QTest::newRow("virgl") << QByteArray("virgl (Mesa Intel(R) UHD Graphics 620 (KBL GT2))") << false;
    // A null string, as when no renderer could be read, counts as hardware.
    QTest::newRow("nothing read") << QByteArray() << false;
  }
  void softwareRenderers() {
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(EngineSceneGraph::IsSoftwareRenderer(renderer), software);
  }

  void aSceneGraphTheEnvironmentChoseStays() {
    qputenv("QT_QUICK_BACKEND", "opengl");
    const QSGRendererInterface::GraphicsApi before = QQuickWindow::graphicsApi();
    QVERIFY(!EngineSceneGraph::ChooseForThisMachine());
    QCOMPARE(QQuickWindow::graphicsApi(), before);
    qunsetenv("QT_QUICK_BACKEND");
  }
};

int main(int argc, char** argv) {
  // Qt reads this attribute when the application object is constructed, so it has to be set before
  // the next line.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication application(argc, argv);
  TestSceneGraph test;
  return QTest::qExec(&test, argc, argv);
}

#include "TestSceneGraph.moc"
