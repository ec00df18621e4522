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
#include <QWindow>
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/paint_model.h"
#include "platform/qt/keymap.h"
#include "platform/qt/look.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/x11_hints.h"
#include "platform/text_limit.h"
#include "platform/window_rules.h"

namespace qtrt {

namespace {

constexpr int kCursorSizePx = 32;

// The pixels a control's painting may touch: its box, widened to whole pixels
// and by one more for the edges of antialiased ovals.
QRect PaintedPixels(const forms::PixelRect& box) { return ToQRectF(box).toAlignedRect().adjusted(-1, -1, 1, 1); }

std::u16string_view Units(QStringView s) { return {s.utf16(), static_cast<std::size_t>(s.size())}; }

// Holds a line edit to its box's rule for an edit (forms::FilterEdit): the
// edit fitted to the box's length in characters, counted as the forms count
// them (QLineEdit::setMaxLength counts UTF-16 units, and cuts a character in
// two). Every change of the text, the edit's own and setText's, passes here
// before textChanged tells of it.
class EditFilter : public QValidator {
 public:
  EditFilter(const forms::TextBox& box, QObject* parent) : QValidator(parent), box_(box) {}

  State validate(QString& text, int& pos) const override {
    last_ = forms::FilterEdit(accepted_, Units(text), static_cast<std::size_t>(std::max(pos, 0)), box_);
    if (last_.shown.text.size() != static_cast<std::size_t>(text.size())) {  // only ever shortened
      text = QString::fromStdU16String(last_.shown.text);
      pos = static_cast<int>(last_.shown.cursor);
    }
    accepted_ = last_.shown.text;
    return Acceptable;
  }

  // What the change to `text` comes to.
  const forms::Edit& Last() const { return last_; }

 private:
  const forms::TextBox& box_;
  mutable std::u16string accepted_;  // the text last let through
  mutable forms::Edit last_{};
};

}  // namespace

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
  setFixedSize(ClientSizeOf(form_));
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
  const std::vector<forms::Control*> widgets = forms::TabOrder(form_);
  for (forms::Control* c : widgets) {
    QWidget* w = c->kind == forms::Control::Kind::CommandButton
                     ? CreateButton(static_cast<forms::CommandButton&>(*c))
                     : CreateTextBox(static_cast<forms::TextBox&>(*c));
    w->setObjectName(QString::fromStdString(c->Name));
    w->setToolTip(QString::fromStdString(c->ToolTipText));
    w->setFocusPolicy(forms::TakesFocus(*c) ? Qt::StrongFocus : Qt::NoFocus);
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
  auto* filter = new EditFilter(declared, edit);
  edit->setValidator(filter);
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit, filter, &declared](const QString& text) {
    const forms::Edit& typed = filter->Last();
    if (!typed.deliver || typed.shown.text != Units(text)) return;
    rt_.Type(declared, typed.typed);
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
  return forms::CoversClient(c) ? rect() : ToQRect(forms::WidgetBox(c));
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  for (const Child& ch : children_) ch.widget->setGeometry(BoxOf(*ch.control));
}

void FormWindow::RepaintChanged() {
  const forms::RepaintTracker::Damage damage = repaints_.Changed(form_);
  if (damage.everything) return update();
  QRegion dirty;
  for (const forms::PixelRect& box : damage.rects) dirty += PaintedPixels(box);
  if (!dirty.isEmpty()) update(dirty);
}

forms::Margins FormWindow::Frame() const {
  const QMargins m = rt_.Frame();
  return {m.left(), m.top(), m.right(), m.bottom()};
}

// The client area is placed, with the frame the window manager has told
// (Qt's own frameGeometry() is a guess until then).
void FormWindow::MoveClient(const forms::IntRect& client, const forms::Margins&) { setGeometry(ToQRect(client)); }

void FormWindow::Show(forms::NativeWindow* owner) {
  // A window unloaded before Qt had read the MapNotify of its showing is
  // taken for mapped again when that comes in: it is shown again once the
  // UnmapNotify of its hiding has followed.
  rt_.mapping_.AwaitUnmapped(*this);
  SkipTaskBar(*this);
  setWindowModality(&form_ == rt_.StartupForm() ? Qt::NonModal : Qt::ApplicationModal);
  // Transient for its owner, so that the window manager keeps it above
  // (WM_TRANSIENT_FOR on X11, the toplevel's parent on Wayland).
  if (windowHandle() == nullptr) winId();  // the native window, to which the parent is given
  windowHandle()->setTransientParent(owner != nullptr ? static_cast<FormWindow*>(owner)->windowHandle() : nullptr);
  show();
  raise();
  activateWindow();
}

void FormWindow::Hide() {
  rt_.Frame();  // noted while the window still has its frame
  hide();
  rt_.mapping_.Hidden(*this);
}

void FormWindow::Focus() {
  if (QWidget* first = FirstFocus()) {
    first->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
  }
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

QString FormWindow::PaintedToolTipAt(QPointF pos) const {
  const forms::Control* c = forms::PaintedAt(form_, pos.x(), pos.y());
  return c == nullptr ? QString() : QString::fromStdString(c->ToolTipText);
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
  for (const forms::Control* c : forms::PaintOrder(form)) {
    if (!dirty.intersects(PaintedPixels(forms::PixelBox(*c)))) continue;
    if (c->kind == forms::Control::Kind::Shape)
      PaintShape(p, *static_cast<const forms::Shape*>(c));
    else
      PaintLabel(p, *static_cast<const forms::Label*>(c));
  }
}

QImage FormWindow::PaintAhead(const forms::Form& form) {
  QImage picture(ClientSizeOf(form), QImage::Format_RGB32);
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

// Every press and every auto-repeat that no widget took is one key-down; the
// contract decides whether a form takes it.
void FormWindow::keyPressEvent(QKeyEvent* e) {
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
