/*
 * Checks the window layout arithmetic on plain numbers, with no window created. Controls are
 * registered against an original client size, then placed at other sizes, and each resulting
 * rectangle is compared with one worked out by hand. Two further tables cover scaling pixels for a
 * display's DPI and fitting a window rectangle into a work area.
 */
#include <gtest/gtest.h>

#include "app/core/anchor_layout.h"

namespace solvix {
namespace {

TEST(AnchorLayout, CornersFollowTheirShareOfTheSizeChange) {
  CAnchorLayout layout;
  layout.SetOriginalSize(500, 300);
  const LayoutRect title{10, 10, 490, 25};
  const LayoutRect list{10, 80, 490, 250};
  const LayoutRect start{400, 260, 490, 285};
  const LayoutRect close{200, 260, 290, 285};
  const LayoutRect label{20, 40, 100, 55};
  // The first anchor steers the left and top edges, the second the right and bottom ones, so this
  // pair stretches in width only.
  const std::size_t iTitle = layout.Add(1011, title, kAnchorTopLeft, kAnchorTopRight);
  const std::size_t iList = layout.Add(1000, list, kAnchorTopLeft, kAnchorBottomRight);
  const std::size_t iStart = layout.Add(1007, start, kAnchorBottomRight, kAnchorBottomRight);
  const std::size_t iClose = layout.Add(1, close, kAnchorBottomLeft, kAnchorBottomLeft);
  const std::size_t iLabel = layout.Add(7, label, kAnchorTopLeft, kAnchorTopLeft);
  // Half of each change goes to both corners: growing by 100 x 60 shifts the rectangle by 50 and
  // 30, from 20,40 to 70,70.
  const std::size_t iCentre = layout.Add(8, label, Anchor{50, 50}, Anchor{50, 50});
  ASSERT_EQ(layout.Count(), 6u);
  // Add returns an index, which Place and IdAt take; the control id is separate from it.
  EXPECT_EQ(layout.IdAt(iStart), 1007);

  const struct {
    std::size_t index;
    int width;
    int height;
    LayoutRect expected;
  } cases[] = {
      // The original size changes nothing.
      {iList, 500, 300, list},
      // Grow by 100 x 60.
      {iTitle, 600, 360, {10, 10, 590, 25}},
      {iList, 600, 360, {10, 80, 590, 310}},
      {iStart, 600, 360, {500, 320, 590, 345}},
      {iClose, 600, 360, {200, 320, 290, 345}},
      {iLabel, 600, 360, label},
      {iCentre, 600, 360, {70, 70, 150, 85}},
      // Shrinking moves the corners back the same way.
      {iList, 450, 280, {10, 80, 440, 230}},
  };
  for (const auto& c : cases) {
    const LayoutRect r = layout.Place(c.index, c.width, c.height);
    EXPECT_EQ(r, c.expected) << "entry " << c.index << " at " << c.width << "x" << c.height << ": " << r.m_nLeft
                             << "," << r.m_nTop << "," << r.m_nRight << "," << r.m_nBottom;
  }
  // Moving keeps the size of a control anchored at one point.
  EXPECT_EQ(layout.Place(iStart, 731, 517).Width(), start.Width());
  EXPECT_EQ(layout.Place(iStart, 731, 517).Height(), start.Height());
}

// 96 DPI is the unscaled case. A half rounds up (817 * 144 / 96 = 1225.5 gives 1226), and a DPI of
// 0 leaves the pixels as they are.
TEST(AnchorLayout, PixelsScaleWithTheDisplaysDpi) {
  const struct {
    int pixels;
    int dpi;
    int scaled;
  } cases[] = {{60, 96, 60}, {60, 144, 90}, {60, 120, 75}, {60, 192, 120}, {817, 144, 1226}, {60, 0, 60}, {0, 144, 0}};
  for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

TEST(AnchorLayout, AWindowIsFittedIntoTheWorkArea) {
  const LayoutRect area{0, 0, 1024, 738};  // a 1024x768 screen above its task bar
  const struct {
    LayoutRect window;
    LayoutRect fitted;
  } cases[] = {
      {{100, 50, 917, 727}, {100, 50, 917, 727}},     // 817x677 fits where it is
      {{-100, 20, 1126, 1035}, {0, 0, 1024, 738}},    // 1226x1015 at 144 dpi: cut to the area
      {{400, 300, 1217, 977}, {207, 61, 1024, 738}},  // fits once moved back in
      {{-50, -10, 500, 300}, {0, 0, 550, 310}},
  };
  // An overhanging window is moved before it is cut: 817 wide against a right edge of 1024 gives
  // left 207.
  for (const auto& c : cases) EXPECT_EQ(FitWithin(c.window, area), c.fitted);
  // The area need not start at 0: the window moves right to 1024 and keeps its 800 x 600.
  EXPECT_EQ(FitWithin({0, 0, 800, 600}, {1024, 0, 2048, 738}), (LayoutRect{1024, 0, 1824, 600}));
}

}  // namespace
}  // namespace solvix
