// What the game's windows on the Win32 runtime do beside the conformance
// suite of the runtimes with windows (tests/runtime/, run on this runtime by
// win32_conformance_test): the tool tips of painted and of system controls
// under the pointer, the sizes at the system's DPI and after a change of it,
// a fatal error's message box and exit status, and quorrel.exe answering
// --version and --help where it was started from. Runs under Wine with an X
// server for the windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/win32/form_window.h"
#include "platform/win32/look.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_runtime.h"
#include "quorrel_version.h"
#include "testkit/bomb_form.h"
#include "tests/hatched_shape.h"
#include "tests/runtime/step_queue.h"
#include "tests/windows/win32_driver.h"

namespace {

// A run of the game driven by steps, and what it must leave when it ends.
struct StepRun {
  win32test::Win32Driver d;
  Program& p = d.Game();
  win32rt::Win32Runtime& rt = d.Runtime();
  conformance::StepQueue steps{d, [this] { p.frmGame.Unload(); }};

  void RunToTheEnd() {
    steps.Start();
    const int status = d.Exec([&] { p.Run(); });
    EXPECT_TRUE(steps.Done()) << "never got to: " << steps.Stuck();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rt.Ending());
    EXPECT_TRUE(rt.OpenModals().empty());
    for (const forms::Form* f : rt.AllForms()) {
      EXPECT_FALSE(f->Loaded()) << f->Design.Name;
      EXPECT_FALSE(d.Shown(*f)) << f->Design.Name;
    }
  }
};

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The visible top-level windows of this thread of the given class.
std::vector<HWND> ShownWindowsOfClass(const wchar_t* kind) {
  struct Search {
    const wchar_t* kind;
    std::vector<HWND> found;
  } search{kind, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lp) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(lp);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (IsWindowVisible(hwnd) && CompareStringOrdinal(name, -1, s.kind, -1, TRUE) == CSTR_EQUAL)
          s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of the tool tip on the screen now, empty when none shows.
std::string ShownToolTip() {
  for (HWND tip : ShownWindowsOfClass(TOOLTIPS_CLASSW))
    if (std::wstring text = TextOf(tip); !text.empty()) return win32rt::Utf8(text);
  return {};
}

// The pointer moved by the system (under Wine, the X pointer warped) to the
// middle of a control, given in twips, of a form's window.
void PointAt(HWND window, const forms::Control& c) {
  const forms::IntRect box = forms::WidgetBox(c);
  const UINT dpi = GetDpiForWindow(window);
  POINT at{MulDiv(box.x + box.w / 2, static_cast<int>(dpi), 96), MulDiv(box.y + box.h / 2, static_cast<int>(dpi), 96)};
  ClientToScreen(window, &at);
  SetCursorPos(at.x, at.y);
}

// The pointer rests on a painted label, then on a button, then on the label
// again: each time the tip that shows is that control's own.
// The pointer rests on a painted label, then on a button, then on the label
// again: each time the tip that shows is that control's own.
TEST(Win32ToolTips, ThePointerOverAControlShowsItsTip) {
  StepRun run;
  auto& menu = run.p.frmMenu;
  struct Stop {
    const forms::Control* control;
    std::string tip;
  };
  const std::vector<Stop> stops = {{&menu.lblHiscore, menu.lblHiscore.ToolTipText},
                                   {&menu.cmdGo, menu.cmdGo.ToolTipText},
                                   {&menu.lblHiscore, menu.lblHiscore.ToolTipText}};
  for (const Stop& stop : stops) {
    ASSERT_FALSE(stop.tip.empty()) << stop.control->Name;
    run.steps.When("the menu takes input", [&] { return run.d.Shown(menu) && run.rt.InputForm() == &menu; },
                   [&] { PointAt(run.d.Window(menu), *stop.control); });
    run.steps.When("the tip of " + stop.control->Name + ": " + stop.tip, [&] { return ShownToolTip() == stop.tip; });
  }
  run.steps.Then("Quit!", [&] { EXPECT_TRUE(run.d.Click(menu.CmdQuit)); });
  run.RunToTheEnd();
}

// A form's shapes painted by PaintControls at `dpi` into a picture of
// `width` x `height` logical pixels, first filled with `back`.
class Painted {
 public:
  Painted(const forms::Form& f, UINT dpi, int width, int height, COLORREF back)
      : dc_(CreateCompatibleDC(nullptr)),
        picture_(win32rt::CreatePicture(static_cast<int>(width * win32rt::Scale(dpi)),
                                        static_cast<int>(height * win32rt::Scale(dpi)))),
        old_(SelectObject(dc_, picture_)) {
    const RECT all{0, 0, static_cast<LONG>(width * win32rt::Scale(dpi)), static_cast<LONG>(height * win32rt::Scale(dpi))};
    SetDCBrushColor(dc_, back);
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    win32rt::FontCache fonts;
    win32rt::PaintControls(dc_, f, dpi, all, fonts);
  }
  ~Painted() {
    SelectObject(dc_, old_);
    DeleteObject(picture_);
    DeleteDC(dc_);
  }
  Painted(const Painted&) = delete;
  Painted& operator=(const Painted&) = delete;
  bool Made() const { return picture_ != nullptr; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP picture_;
  HGDIOBJ old_;
};

// One shape of every hatch style, painted at 96, 144 and 192 dpi into a
// bitmap of another colour, which stays between the lines.
TEST(Win32Painting, EveryHatchIsItsPatternAtEveryDpi) {
  forms::NullRuntime rt;
  hatched::Form f(rt);
  constexpr COLORREF kBack = RGB(0, 255, 0);
  const COLORREF fill = win32rt::ToColorRef(hatched::kFill);
  for (int style = forms::Shape::kHorizontalLine; style <= forms::Shape::kDiagonalCross; ++style)
    for (const UINT dpi : {96u, 144u, 192u}) {
      f.Box.FillStyle = style;
      const double ratio = win32rt::Scale(dpi);
      const Painted picture(f, dpi, hatched::kWidth, hatched::kHeight, kBack);
      ASSERT_TRUE(picture.Made());
      int wrong = 0;
      std::string first;
      for (int y = hatched::First(hatched::kTop, ratio); y < hatched::End(hatched::kBottom, ratio); ++y)
        for (int x = hatched::First(hatched::kLeft, ratio); x < hatched::End(hatched::kRight, ratio); ++x) {
          if (picture.At(x, y) == (hatched::OnLine(style, x, y, ratio) ? fill : kBack)) continue;
          if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
      EXPECT_EQ(wrong, 0) << "FillStyle " << style << " at " << dpi << " dpi, first at device pixel " << first;
    }
}

// An oval at whole and half pixels, at 96, 144 and 192 dpi, filled or
// hatched: its outline a ring with no gap (along every ray from its middle, a
// pixel a good part of the outline's colour), with antialiased shades at its
// edges, a solid fill whole in the middle, and nothing painted outside its
// box. White on green with a black outline: a pixel's green is what the
// outline leaves of it.
TEST(Win32Painting, AnOvalsOutlineIsWholeAndSmooth) {
  struct Oval : forms::Form {
    Oval(forms::Runtime& rt, forms::Box box, int style)
        : forms::Form(rt, {.Name = "oval", .Caption = "Oval", .ClientWidth = 1500, .ClientHeight = 900}),
          Shape(*this, "Shape", forms::Shape::Figure::Oval, box, style, forms::kWhite) {}
    forms::Shape Shape;
  };
  constexpr COLORREF kBack = RGB(0, 255, 0);
  constexpr int kWidth = 100, kHeight = 60;
  forms::NullRuntime rt;
  // The ball's size and the bat's, at a whole pixel and half a pixel over.
  for (const forms::Box box : {forms::Box{150, 150, 255, 255}, forms::Box{157.5, 142.5, 255, 255},
                               forms::Box{150, 300, 1155, 375}, forms::Box{142.5, 307.5, 1155, 375}})
    for (const UINT dpi : {96u, 144u, 192u})
      for (const int style : {forms::Shape::kSolid, forms::Shape::kDiagonalCross}) {
        Oval f(rt, box, style);
        const double ratio = win32rt::Scale(dpi);
        const int w = static_cast<int>(kWidth * ratio), h = static_cast<int>(kHeight * ratio);
        const Painted picture(f, dpi, kWidth, kHeight, kBack);
        ASSERT_TRUE(picture.Made());
        const forms::PixelRect b = forms::PixelBox(f.Shape);
        const double left = b.x * ratio, top = b.y * ratio, right = (b.x + b.w) * ratio, bottom = (b.y + b.h) * ratio;
        const std::string at = "box " + std::to_string(box.Left) + "," + std::to_string(box.Top) + " at " +
                               std::to_string(dpi) + " dpi, FillStyle " + std::to_string(style);
        int outside = 0, shaded = 0, gaps = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const COLORREF c = picture.At(x, y);
            if (x + 1 <= left || x >= right || y + 1 <= top || y >= bottom) outside += c != kBack;
            shaded += GetGValue(c) > 40 && GetGValue(c) < 215;
          }
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        for (int degree = 0; degree < 360; ++degree) {
          const double t = degree * 3.14159265358979 / 180;
          int darkest = 255;
          for (double in = 0; in <= 1.5 * ratio; in += 0.25) {
            const double x = cx + ((right - left) / 2 - in) * std::cos(t);
            const double y = cy + ((bottom - top) / 2 - in) * std::sin(t);
            darkest = std::min<int>(darkest, GetGValue(picture.At(static_cast<int>(x), static_cast<int>(y))));
          }
          gaps += darkest >= 192;  // less than a quarter of the outline's colour anywhere across the ring
        }
        EXPECT_EQ(outside, 0) << "pixels painted outside the box, " << at;
        EXPECT_EQ(gaps, 0) << "degrees where the outline has a gap, " << at;
        EXPECT_GE(shaded, 8) << "antialiased pixels, " << at;
        if (style == forms::Shape::kSolid) {
          EXPECT_EQ(picture.At(static_cast<int>(cx), static_cast<int>(cy)), RGB(255, 255, 255)) << "the fill, " << at;
        }
      }
}

// Device pixels of a length in twips at a DPI, as the system rounds.
LONG AtDpi(double twips, UINT dpi) {
  return MulDiv(static_cast<int>(std::lround(forms::TwipsToPixels(twips))), static_cast<int>(dpi), 96);
}

// The client area in device pixels, and a control's box in client pixels.
SIZE ClientOf(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return {r.right, r.bottom};
}
RECT BoxIn(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ExpectSizedForDpi(StepRun& run, UINT dpi) {
  auto& menu = run.p.frmMenu;
  HWND window = run.d.Window(menu);
  EXPECT_EQ(run.rt.WindowOf(menu)->Dpi(), dpi);
  const SIZE client = ClientOf(window);
  EXPECT_EQ(client.cx, AtDpi(menu.Design.ClientWidth, dpi)) << "at " << dpi << " dpi";
  EXPECT_EQ(client.cy, AtDpi(menu.Design.ClientHeight, dpi)) << "at " << dpi << " dpi";
  const forms::Control& b = menu.cmdGo;
  const RECT go = BoxIn(window, run.d.ControlWindow(b));
  EXPECT_EQ(go.left, AtDpi(b.Left, dpi));
  EXPECT_EQ(go.top, AtDpi(b.Top, dpi));
  EXPECT_EQ(go.right, AtDpi(b.Left + b.Width, dpi));
  EXPECT_EQ(go.bottom, AtDpi(b.Top + b.Height, dpi));
}

// The system's DPI is the one the test is told (QUORREL_TEST_DPI, 96 when not
// told; a Wine prefix sets it with LogPixels), and the menu and its button
// are their twips at it; a change of DPI (as the system sends it when the
// window goes to another monitor) gives them their twips at the new one, at
// the place the system suggests.
TEST(Win32Dpi, WindowsAreTheirTwipsAtTheSystemDpiAndFollowAChange) {
  const char* told = std::getenv("QUORREL_TEST_DPI");
  const UINT dpi = told != nullptr ? static_cast<UINT>(std::atoi(told)) : 96;
  ASSERT_EQ(GetDpiForSystem(), dpi) << "the system's DPI";
  const UINT next = dpi + 48;
  StepRun run;
  auto& menu = run.p.frmMenu;
  RECT suggested{};
  run.steps.When("the menu takes input", [&] { return run.d.Shown(menu) && run.rt.InputForm() == &menu; }, [&] {
    HWND window = run.d.Window(menu);
    EXPECT_EQ(GetDpiForWindow(window), dpi) << "the system's DPI for the window";
    ExpectSizedForDpi(run, dpi);
    RECT was;
    GetWindowRect(window, &was);
    suggested = RECT{was.left + 10, was.top + 20, was.left + 10 + (was.right - was.left) * static_cast<LONG>(next) /
                                                       static_cast<LONG>(dpi),
                   was.top + 20 + (was.bottom - was.top) * static_cast<LONG>(next) / static_cast<LONG>(dpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(next, next), reinterpret_cast<LPARAM>(&suggested));
  });
  run.steps.Then("sized again", [&] {
    ExpectSizedForDpi(run, next);
    EXPECT_EQ(run.rt.WindowOf(menu)->Placed().left, suggested.left);
    EXPECT_EQ(run.rt.WindowOf(menu)->Placed().top, suggested.top);
    EXPECT_TRUE(run.d.Click(menu.CmdQuit));
  });
  run.RunToTheEnd();
}

}  // namespace

namespace {

// The runtime with its own fatal handler: the button is clicked, and the
// message box that comes is read (its title, text and buttons), told on
// standard error and answered with its OK button, all from a timer of the
// thread, which the box's own loop serves.
void ClickBombThenAnswerTheErrorBox() {
  static win32rt::Win32Runtime* rt;
  static testkit::BombForm* bomb;
  static bool fired;
  win32rt::Win32Runtime runtime({L"Bomb test", nullptr});
  testkit::BombForm b(runtime);
  rt = &runtime, bomb = &b, fired = false;
  SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR, DWORD) {
    for (HWND box : ShownWindowsOfClass(L"#32770")) {
      HWND ok = GetDlgItem(box, IDOK);
      const std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
      std::fprintf(stderr, "box: %s: %s [%s]\n", win32rt::Utf8(TextOf(box)).c_str(), win32rt::Utf8(text).c_str(),
                   ok != nullptr && GetDlgItem(box, IDCANCEL) == nullptr ? "OK" : "other buttons");
      std::fflush(stderr);
      if (ok != nullptr) SendMessageW(ok, BM_CLICK, 0, 0);
      return;
    }
    win32rt::FormWindow* w = rt->WindowOf(*bomb);
    if (!fired && w != nullptr && w->Visible()) {
      fired = true;
      SendMessageW(w->ControlWindow("Fire"), BM_CLICK, 0, 0);
    }
  });
  std::exit(runtime.Exec([&] { runtime.Run(b); }) + 100);  // not reached: the error ends the process
}

TEST(Win32FatalErrorDeathTest, ShowsTheMessageThenEndsWithStatusOne) {
  EXPECT_EXIT(ClickBombThenAnswerTheErrorBox(),
              ::testing::ExitedWithCode(win32rt::Win32Runtime::kFatalExitStatus),
              "box: Bomb test: Overflow \\[OK\\]");
}

}  // namespace

namespace {

// quorrel.exe answering --version and --help: where its text goes, as the
// process that starts it gives it an output, a console, or neither.
std::wstring GameExe() {
  std::wstring path = win32rt::Wide(QUORREL_EXE);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

struct Started {
  DWORD status;
  std::string text;
};

// Starts `command_line` with `flags`; with `pipe`, its standard handles are a
// pipe whose text comes back, else all three are none.
Started Start(const std::wstring& command_line, DWORD flags, bool pipe) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (pipe && !CreatePipe(&read, &write, &inherit, 0)) return {~0u, "no pipe"};
  if (read != nullptr) SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write;
  std::wstring line = command_line;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, pipe, flags, nullptr, nullptr, &si, &pi))
    return {~0u, "cannot start: " + win32rt::Utf8(command_line)};
  if (write != nullptr) CloseHandle(write);
  std::string text;
  if (read != nullptr) {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(read);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {status, text};
}

// The lines of this process's console that hold text, each ended by \r\n.
std::string ConsoleText() {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return "no console buffer";
  std::string text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(out, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &got);
    line.resize(got);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (!line.empty()) text += win32rt::Utf8(line) + "\r\n";
  }
  CloseHandle(out);
  return text;
}

// In a console of its own, whose input and output are its standard handles
// as a console program's are, starts `command_line` and tells on standard
// error its exit status and what the console then shows.
void StartInAConsole(const std::wstring& command_line, DWORD flags) {
  FreeConsole();
  if (!AllocConsole()) {
    std::fprintf(stderr, "no console\n");
    std::_Exit(2);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
  };
  SetStdHandle(STD_INPUT_HANDLE, open(L"CONIN$"));
  SetStdHandle(STD_OUTPUT_HANDLE, open(L"CONOUT$"));
  SetStdHandle(STD_ERROR_HANDLE, open(L"CONOUT$"));
  const Started s = Start(command_line, flags, false);
  std::fprintf(stderr, "status %lu, console:\n%s", static_cast<unsigned long>(s.status), ConsoleText().c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

const std::string kVersionLine = std::string("quorrel ") + QUORREL_VERSION + "\r\n";

TEST(QuorrelExe, AnswersOnTheOutputItIsGiven) {
  for (const char* option : {"--version", "--help"}) {
    const Started s = Start(L"\"" + GameExe() + L"\" " + win32rt::Wide(option), 0, true);
    EXPECT_EQ(s.status, 0u) << option;
    if (option == std::string("--version"))
      EXPECT_EQ(s.text, kVersionLine);
    else
      EXPECT_EQ(s.text.rfind("Usage: quorrel [--help | --version]\r\n", 0), 0u) << s.text;
  }
}

// A GUI program started from a console without output handles of its own
// (DETACHED_PROCESS: not even sharing the console) prints on the console it
// was started from; started by the console's shell, the same.
TEST(QuorrelExeDeathTest, AnswersOnTheConsoleItWasStartedFrom) {
  const std::wstring game = L"\"" + GameExe() + L"\"";
  EXPECT_EXIT(StartInAConsole(game + L" --version", DETACHED_PROCESS), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nquorrel \\d+\\.\\d+\\.\\d+\r\n$");
  EXPECT_EXIT(StartInAConsole(game + L" --help", DETACHED_PROCESS), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nUsage: quorrel \\[--help \\| --version\\]\r\n");
  EXPECT_EXIT(StartInAConsole(L"cmd.exe /c " + game + L" --version", 0), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nquorrel \\d+\\.\\d+\\.\\d+\r\n$");
}

// With no output and no console to print on, the answer is status 1.
TEST(QuorrelExeDeathTest, WithNowhereToPrintEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        FreeConsole();
        const Started s = Start(L"\"" + GameExe() + L"\" --version", DETACHED_PROCESS, false);
        std::fprintf(stderr, "status %lu\n", static_cast<unsigned long>(s.status));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "status 1\n");
}

// An argument it does not know (a file dropped on it), with nowhere to
// print: its usage comes in a message box, and once that is answered the
// game ends with status 2 without having shown a window of its own.
void StartWithAnUnknownArgumentAndAnswerTheBox() {
  FreeConsole();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  std::wstring line = L"\"" + GameExe() + L"\" Zo\u00EB.txt";
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start the game\n");
    std::_Exit(1);
  }
  struct Search {
    DWORD process;
    HWND box = nullptr;
    int others = 0;
  } search{pi.dwProcessId};
  for (int waited = 0; search.box == nullptr && waited < 20'000; waited += 20) {
    Sleep(20);
    search.others = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(lp);
          DWORD owner = 0;
          GetWindowThreadProcessId(hwnd, &owner);
          if (owner != s.process || !IsWindowVisible(hwnd)) return TRUE;
          wchar_t name[64] = {};
          GetClassNameW(hwnd, name, 64);
          if (CompareStringOrdinal(name, -1, L"#32770", -1, TRUE) == CSTR_EQUAL)
            s.box = hwnd;
          else
            ++s.others;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
  }
  if (search.box == nullptr) {
    std::fprintf(stderr, "no message box\n");
    TerminateProcess(pi.hProcess, 9);
    std::_Exit(1);
  }
  // The box's first two lines: the argument refused, and the usage's first.
  std::string text = win32rt::Utf8(TextOf(GetDlgItem(search.box, 0xFFFF)));
  const std::size_t first = text.find("\r\n");
  const std::size_t second = first == std::string::npos ? first : text.find("\r\n", first + 2);
  if (second != std::string::npos) text = text.substr(0, first) + " | " + text.substr(first + 2, second - first - 2);
  std::fprintf(stderr, "box: %s: %s; other windows: %d\n", win32rt::Utf8(TextOf(search.box)).c_str(), text.c_str(),
               search.others);
  SendMessageW(GetDlgItem(search.box, IDOK), BM_CLICK, 0, 0);
  WaitForSingleObject(pi.hProcess, 20'000);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  std::fprintf(stderr, "status %lu\n", static_cast<unsigned long>(status));
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(QuorrelExeDeathTest, AnswersAnUnknownArgumentInAMessageBoxWhereNothingCanBePrinted) {
  EXPECT_EXIT(StartWithAnUnknownArgumentAndAnswerTheBox(), ::testing::ExitedWithCode(0),
              "box: Quorrel: quorrel: unknown argument Zo\xC3\xAB\\.txt \\| Usage: quorrel \\[--help \\| --version\\]; "
              "other windows: 0\nstatus 2\n");
}

}  // namespace
