// The forms runtime on Qt 6 Widgets: one top-level tool window per form,
// turns of Qt's event loop for the loops, a timerfd-driven timer, and the
// window system's keys as virtual-key codes.
#pragma once

#include <QIcon>
#include <QMargins>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/qt/host_quirks.h"
#include "platform/qt/look.h"
#include "platform/windowed_runtime.h"

namespace qtrt {

class FormWindow;

// Who the program on the runtime is, as its windows show it: the title of the
// error box, and the icon of every form whose design asks for one. Given by
// the program's main; the runtime knows no program of its own.
struct ProgramIdentity {
  QString Name;
  QIcon Icon;
};

class QtRuntime : public forms::WindowedRuntime {
 public:
  // Needs a QApplication. Exec turns a fatal error into a QMessageBox, then
  // exit status 1, unless another fatal handler was set.
  explicit QtRuntime(ProgramIdentity identity = {});
  ~QtRuntime() override;

  // The window of a form, once it has been shown; nullptr before.
  FormWindow* WindowOf(const forms::Form& f) const;
  const ProgramIdentity& Identity() const { return identity_; }

 private:
  friend class FormWindow;

  std::unique_ptr<forms::NativeWindow> MakeWindow(forms::Form& f, forms::NativeWindow* owner) override;
  forms::IntRect WorkArea(const forms::NativeWindow* owner) const override;
  bool PlacesWindows() const override;
  std::unique_ptr<forms::NativeTimer> MakeTimer(std::function<void()> fire) override;
  void Turn() override;
  void Wake() override;
  void ShowErrorBox(const std::string& message) override;
  void PostPaintAhead(forms::NativeWindow& painted) override;
  void PaintAhead(const forms::Form& f) override;

  // The window manager's frame of the windows on screen, once it is known.
  QMargins Frame();

  KnownFrame frame_;
  FontDatabaseWarmUp font_database_;
  MapTracker mapping_;
  ProgramIdentity identity_;
};

}  // namespace qtrt
