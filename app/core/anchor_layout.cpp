/*
 * Moves each stored rectangle's corners by a share of the change in client size, starting from the
 * original rectangle on every call, so rounding does not build up over repeated resizes.
 */
#include "app/core/anchor_layout.h"

namespace solvix {

namespace {
// Multiplies before dividing, since share / 100 alone is 0 for any share below 100: half of 15
// gives 7.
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

}  // namespace solvix
