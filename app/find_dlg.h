// The find dialog: asks for the text that a find run looks for.
#pragma once

#include "app/win/dialog.h"

namespace solvix {

class CSolvixFindDlg : public win::CDialog {
 public:
  CSolvixFindDlg(HINSTANCE resources, HWND parent);

  // The text entered, as it stands (may be empty); kept when the dialog ends with OK.
  const WString& SearchText() const { return m_strSearchText; }

 protected:
  bool OnInitDialog() override;

 private:
  WString m_strSearchText;
};

// The About box, whose template only the language modules carry.
class CAboutDlg : public win::CDialog {
 public:
  CAboutDlg(HINSTANCE resources, HWND parent);
};

}  // namespace solvix
