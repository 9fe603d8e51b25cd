// A thin wrapper over a report-view list control. Every call sends a message
// to the control, so it may be made from any thread: a call from another
// thread waits until the control's thread handles it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "text/text.h"

namespace solvix::win {

class CListView {
 public:
  void Attach(HWND list) { m_hWnd = list; }
  HWND Hwnd() const { return m_hWnd; }

  void InsertColumn(int index, WStringView title, int width) const;
  // Gives the last column what the others leave of the client width, so the
  // columns fill the list exactly: the header shows no empty section past
  // them, and the list does not scroll sideways for want of room. Call it
  // whenever the client width may have changed (a new size, a vertical scroll
  // bar that came or went).
  void FitLastColumn() const;
  void AddExtendedStyle(DWORD style) const;

  // Appends a row with its first column and item data; its index or -1.
  int AppendItem(WStringView text, LPARAM data) const;
  void SetItemText(int item, int column, WStringView text) const;
  WString GetItemText(int item, int column) const;
  LPARAM GetItemData(int item) const;

  int Count() const;
  void DeleteAll() const;
  // The first selected row, or -1.
  int FirstSelected() const;
  void Select(int item) const;

 private:
  HWND m_hWnd = nullptr;
};

}  // namespace solvix::win
