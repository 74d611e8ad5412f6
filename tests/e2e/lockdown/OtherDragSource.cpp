// Another program's drag for the drag test: a small window of its own (at the geometry given as
// x y width height) that starts a drag as soon as a mouse button goes down in it: of text (the
// argument after the geometry is "text"), as an editor offers it, or of a file ("file"), as a
// file manager does. It says "shown" on
// stdout once its window is on the screen, and "dragged <action>" after each drag.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(bool file) : FFile(file) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    if (FFile)
      data->setUrls({QUrl(QStringLiteral("file:///etc/hostname"))});
    else
      data->setText(QStringLiteral("from another program"));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    std::printf("dragged %d\n", int(action));
    std::fflush(stdout);
  }

 private:
  bool FFile;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() != 6) return 2;
  DragSource window(arguments[5] == u"file");
  window.setWindowTitle(QStringLiteral("Another program"));
  window.setGeometry(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
  window.setStyleSheet(QStringLiteral("background: #963"));
  window.show();
  QTimer::singleShot(0, &window, [] {
    std::printf("shown\n");
    std::fflush(stdout);
  });
  return app.exec();
}
