/*
 * Works out where controls and windows go, in whole pixels and without touching any window. A
 * control is added once with its original rectangle and two anchors, and Place starts from that
 * original every time, so rounding does not build up over repeated resizes.
 */
#include "app/core/anchor_layout.h"

#include <algorithm>

namespace solvix {

namespace {
// Truncates toward zero: a delta of 5 at share 50 gives 2, and -5 gives -2.
int Shift(int delta, int share) { return delta * share / 100; }
}  // namespace

std::size_t CAnchorLayout::Add(int id, const LayoutRect& rect, Anchor topLeft, Anchor bottomRight) {
  m_arrEntries.push_back({id, rect, topLeft, bottomRight});
  return m_arrEntries.size() - 1;
}

LayoutRect CAnchorLayout::Place(std::size_t index, int width, int height) const {
  const Entry& e = m_arrEntries[index];
  const int dx = width - m_nWidth;
  const int dy = height - m_nHeight;
  return {e.m_rcOriginal.m_nLeft + Shift(dx, e.m_topLeft.m_nX), e.m_rcOriginal.m_nTop + Shift(dy, e.m_topLeft.m_nY),
          e.m_rcOriginal.m_nRight + Shift(dx, e.m_bottomRight.m_nX),
          e.m_rcOriginal.m_nBottom + Shift(dy, e.m_bottomRight.m_nY)};
}

int ScaleForDpi(int pixels, int dpi) {
  if (dpi <= 0) return pixels;
  const long long scaled = static_cast<long long>(pixels) * dpi;
  // 5 pixels at 120 dpi: (600 + 48) / 96 = 6.
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}

LayoutRect FitWithin(const LayoutRect& window, const LayoutRect& area) {
  // The size is cut first, so the upper bound given to std::clamp cannot fall below the lower one.
  const int width = std::min(window.Width(), area.Width());
  const int height = std::min(window.Height(), area.Height());
  const int left = std::clamp(window.m_nLeft, area.m_nLeft, area.m_nRight - width);
  const int top = std::clamp(window.m_nTop, area.m_nTop, area.m_nBottom - height);
  return {left, top, left + width, top + height};
}

}  // namespace solvix
