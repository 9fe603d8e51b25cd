// The guide window: the HTML guide page of one trouble in a resizable
// dialog. The page is shown from a private copy of the bytes checked when the
// window opens; the trouble's detail text is written beside it, where the
// page reads it, and the copy is removed when the window closes.
#pragma once

#include "app/core/guide_page.h"
#include "app/win/dialog.h"
#include "app/win/resizer.h"
#include "app/win/web_browser_host.h"

namespace solvix {

class CSolvixHtmlDlg : public win::CDialog {
 public:
  // `detail` is borrowed (the caller keeps it alive while the window is open)
  // and may be null, as is `bundle`. Guide pages are looked for in the
  // bundle's folder, and a page that does not match the bundle when the
  // window opens is not shown: the window says so instead. The copy shown is
  // made below `workFolder`.
  CSolvixHtmlDlg(HINSTANCE resources, const CRuleBundle& bundle, WStringView workFolder, WStringView language,
                 WStringView troubleId, const WString* detail, HWND parent);

  // While the window is open: the copy shown (empty when none), the data file
  // written (empty when none) and the view.
  const WString& CopyFolder() const { return m_copy.Folder(); }
  const WString& DataFilePath() const { return m_dataFile.Path(); }
  const win::CWebBrowserHost& View() const { return m_view; }

  // The message shown when the view cannot be made.
  static constexpr WStringView kFrameErrorText = u"cannot load create the frame";

 protected:
  bool OnInitDialog() override;
  bool PreTranslateMessage(MSG* msg) override;
  void OnDestroyWindow() override;

 private:
  const CRuleBundle& m_bundle;
  WString m_strDataFolder;
  WString m_strWorkFolder;
  WString m_strLanguage;
  WString m_strTroubleId;
  const WString* m_pDetail;
  CGuideCopy m_copy;
  CGuideDataFile m_dataFile;  // in the copy: declared after it, so gone before it
  win::CResizer m_resizer;
  win::CWebBrowserHost m_view;
};

}  // namespace solvix
