// One top-level window per form. Shapes and labels are painted from the
// form's live properties in the paint model's order; command buttons and
// text boxes are real widgets created from their declarations.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/paint_model.h"
#include "platform/qt/look.h"
#include "platform/windowed_runtime.h"

class QImage;
class QLineEdit;
class QPainter;
class QPushButton;
class QRegion;

namespace qtrt {

class QtRuntime;

class FormWindow : public QWidget, public forms::NativeWindow {
 public:
  FormWindow(QtRuntime& rt, forms::Form& form);

  forms::Form& form() const { return form_; }

  // --- forms::NativeWindow ---
  bool Visible() const override { return isVisible(); }
  void Refresh() override;
  void RepaintChanged() override;
  forms::IntRect ClientExtent() const override { return {0, 0, width(), height()}; }
  forms::IntRect ClientOnScreen() const override { return ToIntRect(geometry()); }
  forms::Margins Frame() const override;
  void MoveClient(const forms::IntRect& client, const forms::Margins& frame) override;
  void Show(forms::NativeWindow* owner) override;
  void Hide() override;
  void Focus() override;

  // The widget that shows a command button or text box, or nullptr.
  QWidget* ControlWidget(const std::string& name) const;
  // The widget that takes the focus when the window opens, or nullptr.
  QWidget* FirstFocus() const;
  // Paints a form's shapes and labels off the screen, as its window would
  // show them now, so that what the first paint of that window builds (the
  // fonts' glyphs, the hatch fills) is ready by then. Needs no window.
  static QImage PaintAhead(const forms::Form& form);
  // The tool tip of the frontmost painted control at a point, in pixels.
  QString PaintedToolTipAt(QPointF pos) const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Child {
    forms::Control* control;
    QWidget* widget;
  };
  // The constructor's steps: the window's own look, then the widgets.
  void SetUpWindow();
  void CreateWidgets();
  QWidget* CreateButton(forms::CommandButton& declared);
  QWidget* CreateTextBox(forms::TextBox& declared);
  static void PaintControls(QPainter& p, const forms::Form& form, const QRegion& dirty);
  QRect BoxOf(const forms::Control& c) const;  // where a button's or text box's widget goes

  QtRuntime& rt_;
  forms::Form& form_;
  std::vector<Child> children_;  // in tab order
  forms::RepaintTracker repaints_;
  bool shown_painted_ = false;    // painted on the screen at least once
};

}  // namespace qtrt
