// The yardstick for the desktop game's costs: a bare Qt 6 Widgets program
// with one tool window of the game window's size (476 x 350), in which an
// oval is moved and the window repainted every 60 ms by a precise QTimer.
// It has no menu, no text and no game: what any Qt program of this kind pays.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kWidth = 476, kHeight = 350;  // the game window's client size
constexpr int kIntervalMs = 60;
constexpr int kOval = 17;

class Field : public QWidget {
 public:
  Field() : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Bare Qt"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(kIntervalMs);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setBrush(Qt::black);
    p.drawEllipse(x_, y_, kOval, kOval);
  }

 private:
  void Step() {
    x_ += dx_;
    y_ += dy_;
    if (x_ < 0 || x_ + kOval > kWidth) dx_ = -dx_;
    if (y_ < 0 || y_ + kOval > kHeight) dy_ = -dy_;
    update();
  }

  QTimer timer_;
  int x_ = 100, y_ = 100, dx_ = 5, dy_ = 7;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Field field;
  field.show();
  return app.exec();
}
