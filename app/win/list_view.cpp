/*
 * Drives the list control by filling an LVCOLUMNW or LVITEMW on the stack and sending it with a
 * message. SendMessageW returns only after the control has handled the message, so the local
 * structures and text copies live long enough. The class keeps nothing but the window handle:
 * rows, columns and selection live in the control and are read back from it on demand.
 */
#include "app/win/list_view.h"

#include <algorithm>
#include <vector>

#include "platform/win_handle.h"

namespace solvix::win {

namespace {
// The structures want a writable, zero-terminated LPWSTR, which a WStringView cannot promise, so
// callers pass a local WString copy.
LPWSTR Text(WString& s) { return reinterpret_cast<LPWSTR>(s.data()); }
}  // namespace

void CListView::InsertColumn(int index, WStringView title, int width) const {
  WString text(title);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = Text(text);
  column.iSubItem = index;
  SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void CListView::FitLastColumn() const {
  const int count = static_cast<int>(SendMessageW(ListView_GetHeader(m_hWnd), HDM_GETITEMCOUNT, 0, 0));
  if (count <= 0) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  int others = 0;
  for (int i = 0; i + 1 < count; ++i) others += static_cast<int>(SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, i, 0));
  // With a client width of 500 and other columns of 120 and 200, the last gets 180; if the others
  // already exceed the client, it gets 0 rather than a negative width.
  const int width = std::max(0, static_cast<int>(client.right - client.left) - others);
  if (SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, count - 1, 0) != width) {
    SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, count - 1, MAKELPARAM(width, 0));
  }
}

void CListView::AddExtendedStyle(DWORD style) const {
  // The first style is the mask: only these bits change, and styles set earlier stay.
  SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, style, style);
}

int CListView::AppendItem(WStringView text, LPARAM data) const {
  WString copy(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Past the last row: the control appends.
  item.iItem = 0x7FFFFFFF;
  item.pszText = Text(copy);
  item.lParam = data;
  return static_cast<int>(SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void CListView::SetItemText(int index, int column, WStringView text) const {
  WString copy(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = Text(copy);
  SendMessageW(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

WString CListView::GetItemText(int index, int column) const {
  // The control answers with as much as fits; a larger buffer until it all fits.
  for (std::size_t size = 256;; size *= 4) {
    std::vector<wchar_t> buffer(size, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    const auto length = static_cast<std::size_t>(
        SendMessageW(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // A length of 255 in a buffer of 256 may be a cut text, so it is read again with 1024; the
    // growth ends at 1048576 units, where the text is taken as it is.
    if (length + 1 < size || size >= (1u << 20)) {
      return FromW(item.pszText, std::min(length, size - 1));
    }
  }
}

LPARAM CListView::GetItemData(int index) const {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

int CListView::Count() const { return static_cast<int>(SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }

void CListView::DeleteAll() const { SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0); }

int CListView::FirstSelected() const {
  // Starting from -1 makes the search include row 0.
  return static_cast<int>(SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CListView::Select(int index) const {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace solvix::win
