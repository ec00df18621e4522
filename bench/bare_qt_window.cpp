// The yardstick for the desktop game's costs: a bare Qt 6 Widgets program
// with one tool window of the game window's size (476 x 350), in which an
// oval is moved and the window repainted every 60 ms by a precise QTimer.
// It has no menu, no text and no game: what any Qt program of this kind pays.
//
// With --text it also draws a line of text in the window and shows a second
// small window with two push buttons, as the game's score bar and menu do:
// what a Qt program pays once it shows any text at all.
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

constexpr int kWidth = 476, kHeight = 350;  // the game window's client size
constexpr int kIntervalMs = 60;
constexpr int kOval = 17;
constexpr Qt::WindowFlags kToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

class Field : public QWidget {
 public:
  explicit Field(bool text) : QWidget(nullptr, kToolWindow), text_(text) {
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
    if (text_) {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(20);
      font.setBold(true);
      p.setFont(font);
      p.setPen(Qt::red);
      p.drawText(QRectF(0, 0, kWidth, 33), QStringLiteral("Level: 1  Lives: 3  Score: 0"));
    }
  }

 private:
  void Step() {
    x_ += dx_;
    y_ += dy_;
    if (x_ < 0 || x_ + kOval > kWidth) dx_ = -dx_;
    if (y_ < 0 || y_ + kOval > kHeight) dy_ = -dy_;
    update();
  }

  bool text_;
  QTimer timer_;
  int x_ = 100, y_ = 100, dx_ = 5, dy_ = 7;
};

}  // namespace

int main(int argc, char** argv) {
  const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication app(argc, argv);
  Field field(text);
  field.show();
  QWidget buttons(nullptr, kToolWindow);
  if (text) {
    buttons.setWindowTitle(QStringLiteral("Bare Qt buttons"));
    buttons.setFixedSize(272, 66);
    (new QPushButton(QStringLiteral("Go!"), &buttons))->setGeometry(8, 32, 73, 33);
    (new QPushButton(QStringLiteral("Quit!"), &buttons))->setGeometry(192, 32, 73, 33);
    buttons.show();
  }
  return app.exec();
}
