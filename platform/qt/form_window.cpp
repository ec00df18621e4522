#include "platform/qt/form_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "platform/qt/keymap.h"
#include "platform/qt/look.h"
#include "platform/qt/qt_runtime.h"

namespace qtrt {

namespace {

constexpr int kCursorSizePx = 32;

QRect WidgetBox(const forms::Control& c) {
  const QRectF r = PixelBox(c);
  const int left = static_cast<int>(std::lround(r.left())), top = static_cast<int>(std::lround(r.top()));
  return {left, top, static_cast<int>(std::lround(r.right())) - left,
          static_cast<int>(std::lround(r.bottom())) - top};
}

// The pixels a control's painting may touch: its box, widened to whole pixels
// and by one more for the edges of antialiased ovals.
QRect PaintedPixels(const QRectF& box) { return box.toAlignedRect().adjusted(-1, -1, 1, 1); }

bool IsPainted(const forms::Control& c) {
  return c.kind == forms::Control::Kind::Label || c.kind == forms::Control::Kind::Shape;
}

// --- characters in a QString --------------------------------------------------------
// The forms count a text box's characters in code points; a QString holds
// UTF-16 units, two of them for a character beyond the Basic Multilingual
// Plane. A unit of a pair that has lost its partner counts as one character.

bool PairStartsAt(QStringView s, qsizetype i) {
  return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate();
}

// The number of units that the first `n` characters of `s` take.
qsizetype UnitsOf(QStringView s, qsizetype n) {
  qsizetype i = 0;
  for (; i < s.size() && n > 0; --n) i += PairStartsAt(s, i) ? 2 : 1;
  return i;
}

qsizetype Characters(QStringView s) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < s.size(); ++n) i += PairStartsAt(s, i) ? 2 : 1;
  return n;
}

bool HasUnpairedSurrogate(QStringView s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (PairStartsAt(s, i)) ++i;
    else if (s[i].isSurrogate()) return true;
  }
  return false;
}

// Holds a line edit to `limit` characters, counted as the forms count them
// (QLineEdit::setMaxLength counts UTF-16 units, and cuts a character in two).
// Of what was typed, pasted or committed by an input method, the characters
// that fit are kept where they went in, and the rest is refused: a key typed
// into a full box does nothing, a long paste keeps its beginning.
class CharacterLimit : public QValidator {
 public:
  CharacterLimit(qsizetype limit, QObject* parent) : QValidator(parent), limit_(limit) {}

  State validate(QString& text, int& pos) const override {
    if (Characters(text) > limit_) Fit(text, pos);
    accepted_ = text;
    return Acceptable;
  }

 private:
  // What changed since the text last let through lies between the two texts'
  // common beginning and common end (neither cutting a pair).
  void Fit(QString& text, int& pos) const {
    const qsizetype common = std::min(text.size(), accepted_.size());
    qsizetype head = 0;
    while (head < common && text[head] == accepted_[head]) ++head;
    if (head > 0 && text[head - 1].isHighSurrogate()) --head;
    qsizetype tail = 0;
    while (tail < common - head && text[text.size() - 1 - tail] == accepted_[accepted_.size() - 1 - tail]) ++tail;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate()) --tail;
    const QStringView before = QStringView(text).first(head), after = QStringView(text).last(tail);
    const qsizetype room = limit_ - Characters(before) - Characters(after);
    if (room < 0) {  // not an edit of the text let through: keep the first characters
      text.truncate(UnitsOf(text, limit_));
      pos = static_cast<int>(std::min<qsizetype>(pos, text.size()));
      return;
    }
    const QStringView added = QStringView(text).sliced(head, text.size() - head - tail);
    const QString kept = before.toString() + added.first(UnitsOf(added, room)).toString() + after.toString();
    pos = static_cast<int>(head + UnitsOf(added, room));
    text = kept;
  }

  const qsizetype limit_;
  mutable QString accepted_;
};

}  // namespace

QSize FormWindow::ClientSize(const forms::Form& f) {
  return {static_cast<int>(std::lround(TwipsToPixels(f.Design.ClientWidth))),
          static_cast<int>(std::lround(TwipsToPixels(f.Design.ClientHeight)))};
}

FormWindow::FormWindow(QtRuntime& rt, forms::Form& form)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      rt_(rt),
      form_(form) {
  SetUpWindow();
  CreateWidgets();
}

void FormWindow::SetUpWindow() {
  setObjectName(QString::fromStdString(form_.Design.Name));
  setFixedSize(ClientSize(form_));
  setAttribute(Qt::WA_QuitOnClose, false);  // the runtime decides when the program ends
  setAutoFillBackground(true);
  if (form_.Design.HasIcon) setWindowIcon(rt_.Identity().Icon);
  if (form_.Design.TransparentCursor) {
    QPixmap clear(kCursorSizePx, kCursorSizePx);
    clear.fill(Qt::transparent);
    setCursor(QCursor(clear, 0, 0));
  }
  // Every window is redrawn from the form's properties into Qt's backing
  // store, so PersistentDrawing needs nothing more here.
}

// Buttons and text boxes, created in tab order so that the focus chain
// follows TabIndex.
void FormWindow::CreateWidgets() {
  std::vector<forms::Control*> widgets;
  for (forms::Control* c : form_.Controls())
    if (c->kind == forms::Control::Kind::CommandButton || c->kind == forms::Control::Kind::TextBox)
      widgets.push_back(c);
  std::stable_sort(widgets.begin(), widgets.end(), [](const forms::Control* a, const forms::Control* b) {
    auto key = [](const forms::Control* c) { return c->TabIndex < 0 ? 1 << 30 : c->TabIndex; };
    return key(a) < key(b);
  });
  for (forms::Control* c : widgets) {
    QWidget* w = c->kind == forms::Control::Kind::CommandButton
                     ? CreateButton(static_cast<forms::CommandButton&>(*c))
                     : CreateTextBox(static_cast<forms::TextBox&>(*c));
    w->setObjectName(QString::fromStdString(c->Name));
    w->setToolTip(QString::fromStdString(c->ToolTipText));
    w->setFocusPolicy(c->TabIndex >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    children_.push_back({c, w});
    w->setGeometry(BoxOf(*c));
  }
  for (std::size_t i = 1; i < children_.size(); ++i)
    QWidget::setTabOrder(children_[i - 1].widget, children_[i].widget);
  // A window without focusable controls takes the keys itself.
  setFocusPolicy(children_.empty() ? Qt::StrongFocus : Qt::NoFocus);
}

QWidget* FormWindow::CreateButton(forms::CommandButton& declared) {
  auto* button = new QPushButton(QString::fromStdString(declared.Caption), this);
  button->setFont(ToQFont(declared.Font));
  button->setAutoDefault(false);
  button->setDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [this, &declared] { rt_.Click(declared); });
  return button;
}

// What is typed goes through TextBox::Type; the edit shows what the box kept.
QWidget* FormWindow::CreateTextBox(forms::TextBox& declared) {
  auto* edit = new QLineEdit(this);
  edit->setFont(ToQFont(forms::Font{}));
  edit->setValidator(new CharacterLimit(declared.MaxLength, edit));
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit, &declared](const QString& text) {
    // Half of a character beyond the Basic Multilingual Plane, while the
    // other half is on its way, is not a character to store.
    if (HasUnpairedSurrogate(text)) return;
    const std::string typed = text.toStdString();
    if (typed == declared.Text) return;  // the box set from the form, as by Refresh: no typing
    rt_.Type(declared, typed);
    const QString kept = QString::fromStdString(declared.Text);
    if (kept != text) edit->setText(kept);
  });
  return edit;
}

void FormWindow::Refresh() {
  const QString title = QString::fromStdString(form_.CurrentCaption());
  if (windowTitle() != title) setWindowTitle(title);
  for (const Child& ch : children_) {
    const QRect box = BoxOf(*ch.control);
    if (ch.widget->geometry() != box) ch.widget->setGeometry(box);
    if (ch.control->kind == forms::Control::Kind::TextBox) {
      auto* edit = static_cast<QLineEdit*>(ch.widget);
      const QString text = QString::fromStdString(static_cast<forms::TextBox*>(ch.control)->Text);
      if (edit->text() != text) edit->setText(text);
    }
  }
}

QRect FormWindow::BoxOf(const forms::Control& c) const {
  // A control that covers the whole client area by design (the pause
  // window's button) keeps covering it when the window manager makes the
  // window larger than asked, as some do for a minimum window size.
  const QRect box = WidgetBox(c);
  return box == QRect(QPoint(0, 0), ClientSize(form_)) ? rect() : box;
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  for (const Child& ch : children_) ch.widget->setGeometry(BoxOf(*ch.control));
}

FormWindow::Painted FormWindow::Snapshot(const forms::Control& c) {
  Painted p;
  p.box = PixelBox(c);
  if (c.kind == forms::Control::Kind::Shape) {
    const auto& s = static_cast<const forms::Shape&>(c);
    p.visible = s.Visible.value();
    p.fill_style = s.FillStyle.value();
  } else if (c.kind == forms::Control::Kind::Label) {
    p.visible = -1;
    p.caption = static_cast<const forms::Label&>(c).Caption;
  }
  return p;
}

void FormWindow::UpdateChanged() {
  const std::vector<forms::Control*>& controls = form_.Controls();
  if (painted_.size() != controls.size()) {
    painted_.clear();
    for (const forms::Control* c : controls) painted_.push_back(IsPainted(*c) ? Snapshot(*c) : Painted{});
    update();
    return;
  }
  QRegion dirty;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!IsPainted(*controls[i])) continue;
    Painted now = Snapshot(*controls[i]);
    if (now == painted_[i]) continue;
    dirty += PaintedPixels(painted_[i].box);
    dirty += PaintedPixels(now.box);
    painted_[i] = std::move(now);
  }
  if (!dirty.isEmpty()) update(dirty);
}

QWidget* FormWindow::ControlWidget(const std::string& name) const {
  for (const Child& ch : children_)
    if (ch.control->Name == name) return ch.widget;
  return nullptr;
}

QWidget* FormWindow::FirstFocus() const {
  for (const Child& ch : children_)
    if (ch.widget->focusPolicy() != Qt::NoFocus) return ch.widget;
  return nullptr;
}

std::vector<const forms::Control*> FormWindow::PaintOrder(const forms::Form& form) {
  std::vector<const forms::Control*> painted;
  for (const forms::Control* c : form.Controls()) {
    if (c->kind == forms::Control::Kind::Label) painted.push_back(c);
    if (c->kind == forms::Control::Kind::Shape && static_cast<const forms::Shape*>(c)->Visible == vb::True)
      painted.push_back(c);
  }
  // Back to front: the largest ZOrder first.
  std::stable_sort(painted.begin(), painted.end(),
                   [](const forms::Control* a, const forms::Control* b) { return a->ZOrder > b->ZOrder; });
  return painted;
}

QString FormWindow::PaintedToolTipAt(QPointF pos) const {
  const auto order = PaintOrder(form_);
  for (auto it = order.rbegin(); it != order.rend(); ++it)  // front to back
    if (PixelBox(**it).contains(pos) && !(*it)->ToolTipText.empty())
      return QString::fromStdString((*it)->ToolTipText);
  return {};
}

bool FormWindow::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = PaintedToolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(e);
}

void FormWindow::PaintControls(QPainter& p, const forms::Form& form, const QRegion& dirty) {
  for (const forms::Control* c : PaintOrder(form)) {
    if (!dirty.intersects(PaintedPixels(PixelBox(*c)))) continue;
    if (c->kind == forms::Control::Kind::Shape)
      PaintShape(p, *static_cast<const forms::Shape*>(c));
    else
      PaintLabel(p, *static_cast<const forms::Label*>(c));
  }
}

QImage FormWindow::PaintAhead(const forms::Form& form) {
  QImage picture(ClientSize(form), QImage::Format_RGB32);
  picture.fill(QGuiApplication::palette().color(QPalette::Window));  // as the window's own background
  QPainter p(&picture);
  PaintControls(p, form, QRegion(picture.rect()));
  return picture;
}

void FormWindow::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    PaintControls(p, form_, e->region());
  }
  if (!shown_painted_) {
    shown_painted_ = true;
    rt_.FirstPainted(*this);
  }
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  if (&form_ != rt_.StartupForm()) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Every press and every auto-repeat is one key-down.
  const int code = VirtualKeyCode(e->key(), e->modifiers());
  if (code != 0) rt_.KeyDown(code, ShiftState(e->modifiers()));
  e->accept();
}

void FormWindow::closeEvent(QCloseEvent* e) {
  // The close box unloads the form; the runtime hides the window then.
  e->ignore();
  rt_.CloseBox(form_);
}

}  // namespace qtrt
