#include "app/html_dlg.h"

#include "app/res/resource.h"
#include "platform/folder.h"

namespace solvix {

CSolvixHtmlDlg::CSolvixHtmlDlg(HINSTANCE resources, const CRuleBundle& bundle, WStringView workFolder,
                               WStringView language, WStringView troubleId, const WString* detail, HWND parent)
    : CDialog(resources, IDD_HTML_DIALOG, parent),
      m_bundle(bundle),
      m_strDataFolder(bundle.Folder()),
      m_strWorkFolder(workFolder),
      m_strLanguage(language),
      m_strTroubleId(troubleId),
      m_pDetail(detail) {
  RouteSizing(m_resizer);
}

bool CSolvixHtmlDlg::OnInitDialog() {
  const WString caption = GuideCaption(win::GetWindowString(Hwnd()), m_strTroubleId);
  SetWindowTextW(Hwnd(), win::W(caption));
  // The program's icons, as its main window (the owner) shows them; the
  // system's default icon would make the guide look like another program's.
  if (HWND owner = GetWindow(Hwnd(), GW_OWNER)) {
    for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
      const LRESULT icon = SendMessageW(owner, WM_GETICON, size, 0);
      if (icon) SendMessageW(Hwnd(), WM_SETICON, size, icon);
    }
  }
  m_resizer.Attach(Hwnd(), TemplateClientSize());

  // The view takes the place of the hidden placeholder.
  RECT rc{};
  GetWindowRect(Item(IDC_STATIC_HTML), &rc);
  MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
  if (m_view.Create(Hwnd(), rc, WS_CHILD | WS_VISIBLE, 0)) {
    m_resizer.AddAnchor(m_view.Hwnd(), kAnchorTopLeft, kAnchorBottomRight);
  } else {
    const WString text(kFrameErrorText);
    MessageBoxW(Hwnd(), win::W(text), nullptr, MB_OK);
  }
  m_resizer.AddAnchor(IDOK, kAnchorBottomLeft, kAnchorBottomLeft);
  m_resizer.FitToWorkArea();

  const WString page = GuidePagePath(m_strDataFolder, m_strTroubleId, m_strLanguage);
  if (!PathExists(page)) return false;
  // The browser loads the page and its images by their names, later and
  // with this program's rights: it is given the bytes checked now, copied
  // where only this program may write, and a page that does not match is not
  // shown at all (nor its data file written).
  GuideFiles files;
  if (const BundleCheck check = ReadGuidePage(m_bundle, m_strTroubleId, m_strLanguage, &files); !check.Ok()) {
    m_view.ShowText(
        Format(win::LoadResourceString(Resources(), IDS_GUIDE_REFUSED, kGuideRefusedText), FromUtf8(check.Message())));
    return true;
  }
  if (m_copy.Make(m_strWorkFolder, files) != kErrorSuccess) {
    m_view.ShowText(win::LoadResourceString(Resources(), IDS_GUIDE_NOT_COPIED, kGuideNotCopiedText));
    return true;
  }
  const WString address = GuidePageAddress(GuidePagePath(m_copy.Folder(), m_strTroubleId, m_strLanguage));
  // A data file that cannot be written leaves the page without its list;
  // the stand-in view shows the detail all the same.
  m_dataFile.Write(GuideDataPath(m_copy.Folder(), m_strTroubleId, m_strLanguage), m_pDetail);
  const WString notice = win::LoadResourceString(Resources(), IDS_NO_HTML_VIEW, kNoHtmlViewText);
  m_view.Navigate(address, GuideStandInText(notice, address, m_pDetail));
  return true;
}

bool CSolvixHtmlDlg::PreTranslateMessage(MSG* msg) { return m_view.TranslateAccelerator(msg); }

void CSolvixHtmlDlg::OnDestroyWindow() {
  // The view first: the browser may hold the page's files open.
  m_view.Destroy();
  m_dataFile.Remove();
  m_copy.Remove();
}

}  // namespace solvix
