// Resizing anchors: each control's corners follow the window's client area by
// a fixed share of the size change, so that a control can stay put, move with
// an edge, or grow with the window.
#pragma once

#include <cstddef>
#include <vector>

namespace solvix {

// A point of the client area as shares (0 to 100) of its width and height.
struct Anchor {
  int m_nX = 0;
  int m_nY = 0;
};

inline constexpr Anchor kAnchorTopLeft{0, 0};
inline constexpr Anchor kAnchorTopRight{100, 0};
inline constexpr Anchor kAnchorBottomLeft{0, 100};
inline constexpr Anchor kAnchorBottomRight{100, 100};

struct LayoutRect {
  int m_nLeft = 0;
  int m_nTop = 0;
  int m_nRight = 0;
  int m_nBottom = 0;

  int Width() const { return m_nRight - m_nLeft; }
  int Height() const { return m_nBottom - m_nTop; }
  bool operator==(const LayoutRect&) const = default;
};

class CAnchorLayout {
 public:
  // The client size the controls' rectangles were taken at.
  void SetOriginalSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
  }
  // Returns the entry's index. `rect` is in client coordinates at the original size.
  std::size_t Add(int id, const LayoutRect& rect, Anchor topLeft, Anchor bottomRight);

  std::size_t Count() const { return m_arrEntries.size(); }
  int IdAt(std::size_t index) const { return m_arrEntries[index].m_nId; }
  // Where the entry goes at this client size. A client area smaller than the
  // original moves the corners back the same way (the window's smallest size
  // normally prevents it).
  LayoutRect Place(std::size_t index, int width, int height) const;

 private:
  struct Entry {
    int m_nId;
    LayoutRect m_rcOriginal;
    Anchor m_topLeft;
    Anchor m_bottomRight;
  };
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<Entry> m_arrEntries;
};

// A size in pixels drawn for 96 dots per inch, at the display's `dpi`
// (rounded to the nearest pixel; a dpi of 0 or less counts as 96).
int ScaleForDpi(int pixels, int dpi);

// A window's rectangle made to fit `area` (the work area of its display):
// no wider or taller than the area, and moved inside it, keeping its place
// where it already fits.
LayoutRect FitWithin(const LayoutRect& window, const LayoutRect& area);

}  // namespace solvix
