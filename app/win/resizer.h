// Makes a dialog resizable: a sizing border instead of the modal frame, the
// template's size as the smallest size, a size grip in the bottom-right
// corner, and controls that follow the client area by their anchors.
#pragma once

#include <windows.h>

#include <vector>

#include "app/core/anchor_layout.h"

namespace solvix::win {

class CResizer {
 public:
  CResizer() = default;
  CResizer(const CResizer&) = delete;
  CResizer& operator=(const CResizer&) = delete;

  // Call from OnInitDialog, before adding anchors, with the client size of
  // the dialog's template (CDialog::TemplateClientSize). The outer size
  // grows so that the client area keeps the template's size; the controls
  // are anchored as the template placed them even where the system made
  // the window smaller than that.
  void Attach(HWND dialog, SIZE templateClient);
  // Anchors a control by its id, or any child window by its handle.
  void AddAnchor(int id, Anchor topLeft, Anchor bottomRight);
  void AddAnchor(HWND child, Anchor topLeft, Anchor bottomRight);
  // Call once the anchors are in place: a window larger than the work area
  // of its display (its template at a high DPI) is cut down and moved into
  // it, and its smallest size is never more than that area, so that no
  // button of it lies off the screen.
  void FitToWorkArea();

  // WM_SIZE and WM_GETMINMAXINFO of the dialog.
  void OnSize(UINT kind, int width, int height);
  void OnGetMinMaxInfo(MINMAXINFO* info) const;

  HWND SizeGrip() const { return m_hGrip; }

 private:
  HWND m_hDialog = nullptr;
  HWND m_hGrip = nullptr;
  POINT m_ptMinTrack{};
  CAnchorLayout m_layout;
  std::vector<HWND> m_arrWindows;  // by layout index
};

}  // namespace solvix::win
