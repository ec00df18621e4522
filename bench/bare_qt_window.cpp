// The yardstick for the desktop game's costs: a bare Qt 6 Widgets program
// with one tool window of the game window's size, in which an
// oval is moved and the window repainted every 60 ms by a precise QTimer.
// It has no menu, no text and no game: what any Qt program of this kind pays.
//
// With --text it also draws a line of text in the window and shows a second
// small window with two push buttons, as the game's score bar and menu do:
// what a Qt program pays once it shows any text at all.
//
// With --timerfd it is driven as the game window is: a CLOCK_MONOTONIC
// timerfd with absolute deadlines watched by a socket notifier, and only the
// oval's old and new places repainted.
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "game/frmGame.h"
#include "testkit/window_geometry.h"

namespace {

constexpr int kIntervalMs = frmGameForm::kStartIntervalMs;  // the game's tick
constexpr int kOval = 17;
constexpr Qt::WindowFlags kToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

class Field : public QWidget {
 public:
  Field(bool text, bool timerfd) : QWidget(nullptr, kToolWindow), text_(text), partial_(timerfd) {
    setWindowTitle(QStringLiteral("Bare Qt"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    if (timerfd) {
      StartTimerFd();
      return;
    }
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(kIntervalMs);
  }
  ~Field() override {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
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
      p.drawText(QRectF(0, 0, kWidth, geometry::Box("frmGame", "ScoreBar").h), QStringLiteral("Level: 1  Lives: 3  Score: 0"));
    }
  }

 private:
  void Step() {
    const QRect before(x_ - 1, y_ - 1, kOval + 2, kOval + 2);
    x_ += dx_;
    y_ += dy_;
    if (x_ < 0 || x_ + kOval > kWidth) dx_ = -dx_;
    if (y_ < 0 || y_ + kOval > kHeight) dy_ = -dy_;
    if (partial_)
      update(QRegion(before) + QRegion(x_ - 1, y_ - 1, kOval + 2, kOval + 2));
    else
      update();
  }

  // One shot at a time, each deadline a period after the one before.
  void StartTimerFd() {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    deadline_ns_ = static_cast<std::int64_t>(now.tv_sec) * kNs + now.tv_nsec;
    Arm();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
      std::uint64_t expirations = 0;
      if (read(fd_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
      Arm();
      Step();
    });
  }
  void Arm() {
    deadline_ns_ += std::int64_t{kIntervalMs} * 1'000'000;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(deadline_ns_ / kNs);
    when.it_value.tv_nsec = static_cast<long>(deadline_ns_ % kNs);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
  }

  static constexpr std::int64_t kNs = 1'000'000'000;
  const int kWidth = geometry::Game().width, kHeight = geometry::Game().height;  // the game window's client size
  bool text_, partial_;
  QTimer timer_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::int64_t deadline_ns_ = 0;
  int x_ = 100, y_ = 100, dx_ = 5, dy_ = 7;
};

}  // namespace

int main(int argc, char** argv) {
  const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  const bool timerfd = argc > 1 && std::strcmp(argv[1], "--timerfd") == 0;
  QApplication app(argc, argv);
  Field field(text, timerfd);
  field.show();
  QWidget buttons(nullptr, kToolWindow);
  if (text) {
    buttons.setWindowTitle(QStringLiteral("Bare Qt buttons"));
    buttons.setFixedSize(geometry::Menu().width, geometry::Menu().height);
    for (const auto& [caption, name] : {std::pair{"Go!", "cmdGo"}, std::pair{"Quit!", "CmdQuit"}}) {
      const forms::IntRect box = geometry::Box("frmMenu", name);
      (new QPushButton(QString::fromUtf8(caption), &buttons))->setGeometry(box.x, box.y, box.w, box.h);
    }
    buttons.show();
  }
  return app.exec();
}
