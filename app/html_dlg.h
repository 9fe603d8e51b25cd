// The guide window: the HTML guide page of one trouble in a resizable
// dialog. The trouble's detail text is written to the data file the page
// reads while the window is open, and removed when it closes.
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
  // window opens is not shown: the window says so instead.
  CSolvixHtmlDlg(HINSTANCE resources, const CRuleBundle& bundle, WStringView language, WStringView troubleId,
                 const WString* detail, HWND parent);

  // While the window is open: the data file written (empty when none) and the view.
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
  WString m_strLanguage;
  WString m_strTroubleId;
  const WString* m_pDetail;
  CGuideDataFile m_dataFile;
  win::CResizer m_resizer;
  win::CWebBrowserHost m_view;
};

}  // namespace solvix
