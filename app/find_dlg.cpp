/*
 * Connects the find dialog's edit box with the stored search text, and ties the About box to its
 * template.
 */
#include "app/find_dlg.h"

#include "app/res/resource.h"

namespace solvix {

CSolvixFindDlg::CSolvixFindDlg(HINSTANCE resources, HWND parent) : CDialog(resources, IDD_FIND_DIALOG, parent) {
  // The text is copied before the dialog ends, while the edit control still exists.
  OnCommand(IDOK, [this] {
    m_strSearchText = ItemText(IDC_EDIT_FIND);
    EndModal(IDOK);
  });
}

bool CSolvixFindDlg::OnInitDialog() {
  SetItemText(IDC_EDIT_FIND, m_strSearchText);
  return true;
}

CAboutDlg::CAboutDlg(HINSTANCE resources, HWND parent) : CDialog(resources, IDD_ABOUTBOX, parent) {}

}  // namespace solvix
