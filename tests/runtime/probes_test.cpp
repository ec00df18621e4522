// The probes against pictures painted here from the forms' state without
// antialiasing (a pixel takes a shape's colour when its centre lies inside):
// every probe agrees with a correct paint of the state it was computed from,
// and a paint of a slightly different state (the ball a pixel off, a removed
// brick still drawn) disagrees with some probe.
#include "tests/runtime/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/paint_model.h"
#include "platform/window_rules.h"

namespace {

using conformance::Picture;
using conformance::Probe;
using conformance::Probes;
using forms::Shape;

constexpr forms::Rgb kGrey{0xef, 0xef, 0xef};

bool InBox(const forms::PixelRect& b, double x, double y) { return x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h; }
bool InOval(const forms::PixelRect& b, double x, double y) {
  if (b.w <= 0 || b.h <= 0) return false;
  const double dx = (x - (b.x + b.w / 2)) / (b.w / 2), dy = (y - (b.y + b.h / 2)) / (b.h / 2);
  return dx * dx + dy * dy < 1;
}

// Paints the form as a runtime would, back to front: a shape's fill, then its
// one-pixel outline, a rectangle's with whole pixels (a pixel whose centre
// lies inside), an oval's antialiased (the pixel's colour mixed from 4 x 4
// samples); a label's opaque background, then a block of its text colour at
// the top left where its text would be.
Picture Paint(const forms::Form& f, forms::Rgb background) {
  const forms::IntRect size = forms::ClientSize(f);
  Picture pic{size.w, size.h, std::vector<std::uint32_t>(static_cast<std::size_t>(size.w * size.h),
                                                         conformance::Packed(background))};
  auto at = [&pic](int x, int y) -> std::uint32_t& { return pic.pixels[static_cast<std::size_t>(y * pic.width + x)]; };
  for (const forms::Control* c : forms::PaintOrder(f)) {
    const forms::PixelRect b = forms::PixelBox(*c);
    const forms::PixelRect inner{b.x + 1, b.y + 1, b.w - 2, b.h - 2};
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        if (c->kind == forms::Control::Kind::Label) {
          const auto& l = static_cast<const forms::Label&>(*c);
          const double cx = x + 0.5, cy = y + 0.5;
          if (!InBox(b, cx, cy)) continue;
          const bool text = cx < b.x + 13.0 * static_cast<double>(l.Caption.size()) && cy < b.y + 24;
          if (text || l.Opaque) at(x, y) = conformance::Packed(text ? l.ForeColor : l.BackColor);
          continue;
        }
        const auto& s = static_cast<const Shape&>(*c);
        const bool oval = s.figure == Shape::Figure::Oval;
        const int n = oval ? 4 : 1;
        int sum[3] = {0, 0, 0};
        bool touched = false;
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx) {
            const double cx = x + (sx + 0.5) / n, cy = y + (sy + 0.5) / n;
            const bool in = oval ? InOval(b, cx, cy) : InBox(b, cx, cy);
            const bool in_inner = oval ? InOval(inner, cx, cy) : InBox(inner, cx, cy);
            std::uint32_t colour = at(x, y);
            if (in && !in_inner)
              colour = conformance::Packed(s.BorderColor);
            else if (in && s.FillStyle == Shape::kSolid)
              colour = conformance::Packed(s.FillColor);
            else if (in && forms::IsHatch(s.FillStyle.value()) && forms::OnHatch(forms::HatchPattern(s.FillStyle.value()), x, y))
              colour = conformance::Packed(s.FillColor);
            touched = touched || colour != at(x, y);
            sum[0] += static_cast<int>(colour >> 16 & 0xff);
            sum[1] += static_cast<int>(colour >> 8 & 0xff);
            sum[2] += static_cast<int>(colour & 0xff);
          }
        if (!touched) continue;
        const int all = n * n;
        at(x, y) = static_cast<std::uint32_t>((sum[0] + all / 2) / all) << 16 |
                   static_cast<std::uint32_t>((sum[1] + all / 2) / all) << 8 |
                   static_cast<std::uint32_t>((sum[2] + all / 2) / all);
      }
  }
  return pic;
}

std::vector<std::string> Named(const std::vector<Probe>& probes, const std::string& prefix) {
  std::vector<std::string> names;
  for (const Probe& p : probes)
    if (p.what.rfind(prefix, 0) == 0) names.push_back(p.what);
  return names;
}
std::vector<std::string> Named(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> names;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) names.push_back(l);
  return names;
}

class ProbesOnTheGameWindow : public ::testing::Test {
 protected:
  ProbesOnTheGameWindow() { p.Run(); }  // a new game, its menu closed at once: the start-up state

  std::vector<std::string> Disagree(const Picture& pic) {
    return conformance::Disagreements(pic, Probes(g, kGrey));
  }

  forms::NullRuntime rt;
  Program p{rt};
  frmGameForm& g = p.frmGame;
};

TEST_F(ProbesOnTheGameWindow, ACorrectPaintAgreesWithEveryProbe) {
  EXPECT_EQ(Disagree(Paint(g, kGrey)), std::vector<std::string>{});
  // Damaged bricks, removed ones, the ball among the bricks and behind the
  // bricks at the right end, a raised bat.
  g.Bricks(3).FillStyle = Shape::kDownwardDiagonal;
  g.Bricks(4).FillStyle = Shape::kTransparent;
  g.Bricks(5).Visible = vb::False;
  g.Ball.Left = 3000 + 7.5;
  g.Ball.Top = 1300;
  g.Bat.Top = g.Bat.Top - 1785;
  EXPECT_EQ(Disagree(Paint(g, kGrey)), std::vector<std::string>{});
  g.Ball.Left = 6700;
  g.Ball.Top = 1000;
  EXPECT_EQ(Disagree(Paint(g, kGrey)), std::vector<std::string>{});
}

TEST_F(ProbesOnTheGameWindow, EachBrickTheBallTheBatAndTheScoreBarAreProbed) {
  // Neighbouring bricks share their edges; a brick standing alone shows
  // its outline, and once it is gone the background there.
  for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
    for (int j = 0; j < frmGameForm::kBrickCount; ++j) g.Bricks(j).Visible = i == j ? vb::True : vb::False;
    const std::string name = g.Bricks(i).Name;
    EXPECT_EQ(Named(Probes(g, kGrey), name + " outline, standing").size(), 1u) << name;
    g.Bricks(i).Visible = vb::False;
    EXPECT_EQ(Named(Probes(g, kGrey), name + " outline, gone").size(), 1u) << name;
  }
  for (int j = 0; j < frmGameForm::kBrickCount; ++j) g.Bricks(j).Visible = vb::True;
  const std::vector<Probe> probes = Probes(g, kGrey);
  // Every brick, its edges shared or not, shows by its pattern that it stands.
  for (int i = 0; i < frmGameForm::kBrickCount; ++i)
    EXPECT_FALSE(Named(probes, g.Bricks(i).Name + " pattern, standing").empty()) << g.Bricks(i).Name;
  // The bat's bottom edge lies below the client area at a new game: what
  // lies beyond it is left out.
  EXPECT_EQ(Named(probes, "Ball ").size(), 9u);
  EXPECT_EQ(Named(probes, "Bat ").size(), 7u);
  EXPECT_EQ(Named(probes, "ScoreBar background").size(), 1u);
  for (const Probe& pr : probes) {
    EXPECT_GE(pr.x, 0) << pr.what;
    EXPECT_GE(pr.y, 0) << pr.what;
    EXPECT_LT(pr.x, forms::ClientSize(g).w) << pr.what;
    EXPECT_LT(pr.y, forms::ClientSize(g).h) << pr.what;
  }
}

TEST_F(ProbesOnTheGameWindow, AShapeInFrontTakesTheProbesBehindItAway) {
  // The ball behind Bricks(19), at the right end of the top row: nothing of
  // the ball is probed where the brick may paint.
  g.Ball.Left = g.Bricks(19).Left + 150;
  g.Ball.Top = g.Bricks(19).Top;
  for (const Probe& pr : Probes(g, kGrey))
    if (pr.what.rfind("Ball ", 0) == 0) {
      const forms::PixelRect b = forms::PixelBox(g.Bricks(19));
      EXPECT_FALSE(pr.x + 1 > b.x - 1 && pr.x < b.x + b.w + 1 && pr.y + 1 > b.y - 1 && pr.y < b.y + b.h + 1)
          << pr.what;
    }
  // In front of Bricks(8), the ball's own paint is probed over the brick.
  g.Ball.Left = g.Bricks(8).Left + 300;
  g.Ball.Top = g.Bricks(8).Top;
  EXPECT_EQ(Named(Probes(g, kGrey), "Ball middle").size(), 1u);
}

TEST_F(ProbesOnTheGameWindow, APaintOfADifferentStateDisagrees) {
  // The ball or the bat a pixel off, in any direction (the bat raised,
  // so that its bottom edge is on the screen).
  g.Bat.Top = g.Bat.Top - 2 * g.Bat.Height;
  const std::vector<Probe> probes = Probes(g, kGrey);
  for (forms::Shape* s : {&g.Ball, &g.Bat})
    for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{{15, 0}, {-15, 0}, {0, 15}, {0, -15}}) {
      s->Left = s->Left + dx;
      s->Top = s->Top + dy;
      const Picture off = Paint(g, kGrey);
      s->Left = s->Left - dx;
      s->Top = s->Top - dy;
      EXPECT_FALSE(conformance::Disagreements(off, probes).empty()) << s->Name << " moved by " << dx << "," << dy;
    }
  // A brick in the middle row, whose edges its neighbours share, still drawn
  // once removed; a brick hit once drawn as if unhurt.
  g.Bricks(2).Visible = vb::False;
  EXPECT_FALSE(Named(conformance::Disagreements(Paint(g, kGrey), probes), "Bricks(2) pattern").empty());
  g.Bricks(2).Visible = vb::True;
  g.Bricks(3).FillStyle = Shape::kDownwardDiagonal;
  const std::vector<Probe> hit_once = Probes(g, kGrey);
  g.Bricks(3).FillStyle = Shape::kDiagonalCross;
  EXPECT_FALSE(Named(conformance::Disagreements(Paint(g, kGrey), hit_once), "Bricks(3) beside its pattern").empty());
  // A removed brick still drawn, and a standing one not drawn.
  g.Bricks(12).Visible = vb::False;
  EXPECT_EQ(Named(conformance::Disagreements(Paint(g, kGrey), probes), "Bricks(12) outline").size(), 1u);
  g.Bricks(12).Visible = vb::True;
  const Picture stale = Paint(g, kGrey);
  g.Bricks(12).Visible = vb::False;
  EXPECT_EQ(Named(conformance::Disagreements(stale, Probes(g, kGrey)), "Bricks(12) outline").size(), 1u);
  // A picture with the window's background where the score bar should be.
  Picture no_bar = Paint(g, kGrey);
  for (const Probe& pr : Probes(g, kGrey))
    if (pr.what.rfind("ScoreBar", 0) == 0)
      no_bar.pixels[static_cast<std::size_t>(pr.y * no_bar.width + pr.x)] = conformance::Packed(kGrey);
  EXPECT_EQ(Named(conformance::Disagreements(no_bar, Probes(g, kGrey)), "ScoreBar").size(), 1u);
}

TEST_F(ProbesOnTheGameWindow, ACoveredPartIsNotCompared) {
  Picture blank{forms::ClientSize(g).w, forms::ClientSize(g).h,
                std::vector<std::uint32_t>(static_cast<std::size_t>(forms::ClientSize(g).w * forms::ClientSize(g).h),
                                           0x123456)};
  EXPECT_FALSE(conformance::Disagreements(blank, Probes(g, kGrey)).empty());
  EXPECT_EQ(conformance::Disagreements(blank, Probes(g, kGrey), {forms::ClientSize(g)}), std::vector<std::string>{});
}

}  // namespace
