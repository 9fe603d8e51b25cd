// The find dialog, the guide window and the resources, run in this process:
// each dialog runs modally on a thread of its own while the test drives it.
#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "app/core/guide_page.h"
#include "app/find_dlg.h"
#include "app/html_dlg.h"
#include "app/res/resource.h"
#include "app/win/resource_module_loader.h"
#include "app/win/web_browser_host.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/signature.h"
#include "platform/system_helpers.h"
#include "tests/app/gui_test_support.h"

namespace solvix {
namespace {

using testing::ClientRectIn;
using testing::CUiThread;
using testing::PressButton;
using testing::TempDir;
using testing::WaitForThreadWindow;
using testing::WaitUntil;
using testing::WindowText;
using testing::Wc;

// Passing null yields the module of the running test program, so the dialogs, strings and icons
// asked for through it are those linked into the tests, not those of a Solvix.exe on disk.
HINSTANCE Exe() { return GetModuleHandleW(nullptr); }

// --- find dialog -------------------------------------------------------------

struct FindOutcome {
  // Filled in on the dialog's thread through a reference, so the test may read both fields only
  // after WaitForEnd has reported the end of that thread's body.
  INT_PTR result = 0;
  WString text;
};

// Runs one dialog per row. A cancelled dialog must give back an empty text even though "ignored"
// stood in its edit control.
TEST(FindDialog, EndsWithTheTextOrCancelled) {
  enum class Action { kPressOk, kEnterKey, kEscapeKey, kCloseBox };
  const struct {
    WString typed;
    Action action;
    INT_PTR result;
    WString text;
  } cases[] = {
      {u"Vaultline 서비스", Action::kPressOk, IDOK, u"Vaultline 서비스"},
      // Enter presses the default button.
      {u"update", Action::kEnterKey, IDOK, u"update"},
      // An empty text is a text like any other.
      {u"", Action::kPressOk, IDOK, u""},
      {u"ignored", Action::kEscapeKey, IDCANCEL, u""},
      {u"ignored", Action::kCloseBox, IDCANCEL, u""},
  };
  for (const auto& c : cases) {
    FindOutcome outcome;
    // The outcome is declared before the thread, so it outlives the object whose body writes to
    // it. The dialog is built on the new thread because a window's messages are handled by the
    // thread that created it.
    CUiThread ui([&] {
      CSolvixFindDlg dialog(Exe(), nullptr);
      outcome.result = dialog.DoModal();
      outcome.text = dialog.SearchText();
    });
    HWND dialog = WaitForThreadWindow(ui.Id(), u"Find");
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, IDC_EDIT_FIND);
    // Setting the text goes through a sent message and returns once the dialog's thread has
    // handled it, so the key or click posted next finds the text in place.
    SetWindowTextW(edit, Wc(c.typed));
    switch (c.action) {
      case Action::kPressOk: PressButton(dialog, IDOK); break;
      // Enter and Escape are posted to the edit control, not sent: the dialog's modal loop picks
      // them from the queue and turns them into IDOK and IDCANCEL, whereas a sent key would go
      // straight to the edit control's window procedure.
      case Action::kEnterKey: PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0); break;
      case Action::kEscapeKey: PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0); break;
      // The default handling turns SC_CLOSE into WM_CLOSE, which the dialog manager answers with
      // IDCANCEL.
      case Action::kCloseBox: PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    ASSERT_TRUE(ui.WaitForEnd()) << ToUtf8(c.typed);
    EXPECT_EQ(outcome.result, c.result) << ToUtf8(c.typed);
    EXPECT_EQ(outcome.text, c.text) << ToUtf8(c.typed);
  }
}

// --- guide window ------------------------------------------------------------

class GuideWindowTest : public ::testing::Test {
 protected:
  // Lays out a data folder with a page for trouble 77 and the folder for its data file, but not
  // the file itself, so a test can tell whether something wrote there. The expected paths in the
  // copy are worked out here, before a window has made it.
  void SetUp() override {
    OleInitialize(nullptr);
    m_strDataFolder = m_dir.W();
    m_bundle = CRuleBundle::Unsigned(m_strDataFolder);
    WStringArray made;
    const WString page = GuidePagePath(m_strDataFolder, u"77", u"ko_kr");
    ASSERT_TRUE(CreateFolderTree(page.substr(0, page.rfind(u'\\')), &made));
    ASSERT_EQ(WriteWholeFile(page, "<html><body>77</body></html>"), kErrorSuccess);
    m_strShippedData = GuideDataPath(m_strDataFolder, u"77", u"ko_kr");
    ASSERT_TRUE(CreateFolderTree(m_strShippedData.substr(0, m_strShippedData.rfind(u'\\')), &made));
    // The window's copy, in the work folder, when nothing else has the name.
    m_strCopy = m_work.W() + u"\\Guide";
    m_strData = GuideDataPath(m_strCopy, u"77", u"ko_kr");
    m_strAddress = GuidePageAddress(GuidePagePath(m_strCopy, u"77", u"ko_kr"));
  }
  void TearDown() override { OleUninitialize(); }

  // Opens the guide on a thread; the window once it is up.
  HWND Open(WStringView id, const WString* detail) {
    // The thread's body reads the id from the member, so the caller's view need not live on. The
    // detail is passed on as a pointer: whatever it points to must stay alive until Close, since
    // the dialog runs beyond this call.
    m_strId = WString(id);
    m_pUi = std::make_unique<CUiThread>([this, detail] {
      CSolvixHtmlDlg guide(Exe(), m_bundle, m_work.W(), u"ko_kr", m_strId, detail, nullptr);
      m_nResult = guide.DoModal();
    });
    return WaitForThreadWindow(m_pUi->Id(), u"Guide [");
  }
  void Close(HWND guide) {
    // Ends the dialog as its button would and waits until the body is over, after which m_nResult
    // and the state of the folders are settled. A failed assertion here leaves just this helper,
    // not the test that called it.
    PressButton(guide, IDOK);
    ASSERT_TRUE(m_pUi->WaitForEnd());
    m_pUi.reset();
  }
  static HWND View(HWND guide) { return FindWindowExW(guide, nullptr, L"SolvixGuideView", nullptr); }
  // Keeps two results apart: an edit control with nothing in it gives an empty text, while a
  // missing view or a view without an edit control gives the marker text.
  static WString StandInText(HWND guide) {
    HWND view = View(guide);
    HWND text = view ? FindWindowExW(view, nullptr, L"Edit", nullptr) : nullptr;
    return text ? WindowText(text) : WString(u"<no stand-in view>");
  }

  TempDir m_dir;
  TempDir m_work;
  WString m_strDataFolder;
  CRuleBundle m_bundle;  // unsigned unless a test signs the folder
  WString m_strShippedData;  // where the data file of trouble 77 would lie in the data folder
  WString m_strCopy;         // the window's copy of the guide
  WString m_strData;         // the data file in the copy
  WString m_strAddress;      // the page in the copy
  WString m_strId;
  std::unique_ptr<CUiThread> m_pUi;
  INT_PTR m_nResult = 0;
};

TEST_F(GuideWindowTest, WritesTheDetailForThePageAndRemovesItAtClose) {
  const WString detail = u"<svc name=\"VlxSvc\" path=\"C:\\Program Files\\Quorin\\서비스.exe\"/>";
  // The 4000 bytes are more than the window writes for this detail, so even a partial overwrite of
  // the file in the data folder would show in the comparison at the end.
  ASSERT_EQ(WriteWholeFile(m_strShippedData, std::string(4000, 'o')), kErrorSuccess);
  HWND guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(WindowText(guide), u"Guide [77]");

  std::string bytes;
  ASSERT_EQ(ReadWholeFile(m_strData, &bytes), kErrorSuccess);
  // Two bytes lead the text and each UTF-16 unit takes two more, so a detail of six characters
  // such as "detail" would give 2 + 2 * 6 = 14 bytes.
  EXPECT_EQ(bytes.size(), 2 + 2 * detail.size());
  EXPECT_EQ(bytes, testing::Utf16LeBytes(detail, true));

  // Without an HTML engine the view names the page instead of showing it.
  ASSERT_NE(View(guide), nullptr);
  if (win::HasHtmlEngine()) {
    EXPECT_EQ(FindWindowExW(View(guide), nullptr, L"Edit", nullptr), nullptr);
  } else {
    EXPECT_EQ(StandInText(guide), GuideStandInText(kNoHtmlViewText, m_strAddress, &detail));
  }

  Close(guide);
  EXPECT_EQ(m_nResult, IDOK);
  EXPECT_FALSE(PathExists(m_strData));
  EXPECT_FALSE(PathExists(m_strCopy));
  // The data folder's own file of that name is none of the window's.
  std::string shipped;
  ASSERT_EQ(ReadWholeFile(m_strShippedData, &shipped), kErrorSuccess);
  EXPECT_EQ(shipped, std::string(4000, 'o'));
}

// The browser is given the copy made of the bytes checked when the window
// opened: a page changed in the data folder afterwards never reaches it.
TEST_F(GuideWindowTest, APageChangedAfterTheCheckIsNeverWhatTheBrowserIsGiven) {
  const std::string checked = "<html><body>77</body></html>";
  const WString shared = m_strDataFolder + u"\\Guide\\BRVDG-77\\shared.js";
  // The script must be in place before signing, so that the signature covers it along with the
  // page.
  ASSERT_EQ(WriteWholeFile(shared, "shared();"), kErrorSuccess);
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  // Signing comes before opening, and the opened bundle replaces the unsigned one from SetUp. Open
  // has to follow, as it hands m_bundle to the window.
  ASSERT_TRUE(SignBundle(m_strDataFolder, key).Ok());
  ASSERT_TRUE(CRuleBundle::OpenSigned(m_strDataFolder, key.publicKey, &m_bundle).Ok());
  const WString detail = u"detail";
  HWND guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  const WString page = GuidePagePath(m_strDataFolder, u"77", u"ko_kr");
  // The window is up by now, and the test counts on its copy having been made. From here on both
  // files in the data folder differ from what was signed.
  ASSERT_EQ(WriteWholeFile(page, "<html><script>planted()</script></html>"), kErrorSuccess);
  ASSERT_EQ(WriteWholeFile(shared, "planted();"), kErrorSuccess);

  if (!win::HasHtmlEngine()) {
    EXPECT_EQ(StandInText(guide), GuideStandInText(kNoHtmlViewText, m_strAddress, &detail));
  }
  EXPECT_NE(m_strAddress, GuidePageAddress(page));
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(GuidePagePath(m_strCopy, u"77", u"ko_kr"), &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, checked);
  ASSERT_EQ(ReadWholeFile(m_strCopy + u"\\Guide\\BRVDG-77\\shared.js", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "shared();");
  // Only this program may change the copy.
  EXPECT_TRUE(IsRealFolderAt(m_strCopy));
  Close(guide);
  EXPECT_FALSE(PathExists(m_strCopy));
}

// Without a folder of its own for the copy the page is not shown at all:
// never from the data folder.
TEST_F(GuideWindowTest, WithoutAFolderForTheCopyThePageIsNotShown) {
  // The work folder is gone.
  ASSERT_TRUE(DeleteFolderTree(m_work.W()));
  const WString detail = u"detail";
  HWND guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(StandInText(guide), kGuideNotCopiedText);
  EXPECT_FALSE(PathExists(m_strShippedData));
  Close(guide);
}

// The page is checked through the bundle when the window opens: a page
// changed after the bundle was checked is not shown, nor its data file
// written, and the window says why.
TEST_F(GuideWindowTest, APageThatNoLongerMatchesTheBundleIsNotShown) {
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  ASSERT_TRUE(SignBundle(m_strDataFolder, key).Ok());
  ASSERT_TRUE(CRuleBundle::OpenSigned(m_strDataFolder, key.publicKey, &m_bundle).Ok());
  const WString detail = u"Remote Helper\tC:\\Tools\\rhelp.exe";
  HWND guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(StandInText(guide), GuideStandInText(kNoHtmlViewText, m_strAddress, &detail));
  Close(guide);

  ASSERT_EQ(WriteWholeFile(GuidePagePath(m_strDataFolder, u"77", u"ko_kr"), "<html><body>planted</body></html>"),
            kErrorSuccess);
  // Running the check directly tells which problem it is and gives the message that the window's
  // text has to contain.
  const BundleCheck check = CheckGuidePage(m_bundle, u"77", u"ko_kr");
  ASSERT_EQ(check.eProblem, BundleProblem::kDigestDiffers);
  // The same bundle object as before is used, opened while the page was intact, so the difference
  // has to be noticed at this opening.
  guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(StandInText(guide), Format(kGuideRefusedText, FromUtf8(check.Message())));
  EXPECT_FALSE(PathExists(m_strData));
  EXPECT_FALSE(PathExists(m_strCopy));
  Close(guide);
}

TEST_F(GuideWindowTest, WithoutADetailWritesAndRemovesNothing) {
  ASSERT_EQ(WriteWholeFile(m_strShippedData, "kept"), kErrorSuccess);
  const WString empty;
  // A null pointer and an empty text both count as no detail. The cast gives both list elements
  // the same pointer type, without which the list's type could not be deduced.
  for (const WString* detail : {static_cast<const WString*>(nullptr), &empty}) {
    HWND guide = Open(u"77", detail);
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(PathExists(GuidePagePath(m_strCopy, u"77", u"ko_kr")));
    EXPECT_FALSE(PathExists(m_strData));
    Close(guide);
  }
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(m_strShippedData, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "kept");
}

TEST_F(GuideWindowTest, ATroubleWithoutAGuidePageShowsAnEmptyView) {
  WStringArray made;
  // The folder for the data file exists, so its absence cannot be the reason why no file gets
  // written. What is lacking for 88 is the page, which SetUp writes for 77 alone.
  const WString data = GuideDataPath(m_strDataFolder, u"88", u"ko_kr");
  ASSERT_TRUE(CreateFolderTree(data.substr(0, data.rfind(u'\\')), &made));
  const WString detail = u"detail";
  HWND guide = Open(u"88", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(WindowText(guide), u"Guide [88]");
  EXPECT_FALSE(PathExists(data));
  if (!win::HasHtmlEngine()) {
    EXPECT_EQ(StandInText(guide), u"");
  }
  Close(guide);
}

// No guide's data folder ships with the program: it is made for the file
// in the window's copy and goes with it when the window closes.
TEST_F(GuideWindowTest, AMissingDataFolderIsMadeForTheFileAndGoesWithIt) {
  ASSERT_TRUE(DeleteFolderTree(m_strShippedData.substr(0, m_strShippedData.rfind(u'\\'))));
  const WString detail = u"detail";
  HWND guide = Open(u"77", &detail);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(PathExists(m_strData));
  EXPECT_FALSE(PathExists(m_strShippedData));
  if (!win::HasHtmlEngine()) {
    EXPECT_EQ(StandInText(guide), GuideStandInText(kNoHtmlViewText, m_strAddress, &detail));
  }
  Close(guide);
  EXPECT_FALSE(PathExists(m_strData));
  EXPECT_FALSE(PathExists(m_strCopy));
}

TEST_F(GuideWindowTest, ResizingGrowsTheViewAndMovesCloseWithTheBottomEdge) {
  HWND guide = Open(u"77", nullptr);
  ASSERT_NE(guide, nullptr);
  const LONG_PTR style = GetWindowLongPtrW(guide, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & DS_MODALFRAME);
  HWND grip = FindWindowExW(guide, nullptr, L"ScrollBar", nullptr);
  ASSERT_NE(grip, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(grip, GWL_STYLE) & SBS_SIZEGRIP);

  RECT window{};
  GetWindowRect(guide, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  HWND view = View(guide);
  HWND close = GetDlgItem(guide, IDOK);
  const RECT viewBefore = ClientRectIn(view, guide);
  const RECT closeBefore = ClientRectIn(close, guide);
  // The view takes the placeholder's place.
  const RECT placeholder = ClientRectIn(GetDlgItem(guide, IDC_STATIC_HTML), guide);
  EXPECT_TRUE(EqualRect(&viewBefore, &placeholder));

  // The window is enlarged from its outer size, and as the frame keeps its thickness the client
  // area grows by the same 120 and 80. The call returns after the guide's thread has handled the
  // new size, so the rectangles can be read at once.
  SetWindowPos(guide, nullptr, 0, 0, width + 120, height + 80, SWP_NOMOVE | SWP_NOZORDER);
  const RECT viewAfter = ClientRectIn(view, guide);
  const RECT closeAfter = ClientRectIn(close, guide);
  EXPECT_EQ(viewAfter.left, viewBefore.left);
  EXPECT_EQ(viewAfter.top, viewBefore.top);
  EXPECT_EQ(viewAfter.right, viewBefore.right + 120);
  EXPECT_EQ(viewAfter.bottom, viewBefore.bottom + 80);
  EXPECT_EQ(closeAfter.left, closeBefore.left);
  // The button keeps its left edge and its size and moves down by the 80 pixels the window gained;
  // the extra 120 in width do not touch it.
  EXPECT_EQ(closeAfter.top, closeBefore.top + 80);
  EXPECT_EQ(closeAfter.right - closeAfter.left, closeBefore.right - closeBefore.left);
  EXPECT_EQ(closeAfter.bottom - closeAfter.top, closeBefore.bottom - closeBefore.top);

  // The first size is the smallest.
  SetWindowPos(guide, nullptr, 0, 0, width / 2, height / 2, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(guide, &window);
  // Half the size was asked for, so a window that did not hold its first size as the minimum would
  // fail here.
  EXPECT_GE(window.right - window.left, width);
  EXPECT_GE(window.bottom - window.top, height);
  Close(guide);
}

// --- resources ---------------------------------------------------------------

bool HasDialog(HMODULE module, int id) { return FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG) != nullptr; }

// Makes a dialog of a module hidden and lists which of the ids it has.
std::vector<int> ControlsOf(HMODULE module, int dialogId, const std::vector<int>& ids) {
  // The procedure answers FALSE to everything, which leaves the handling to the dialog manager. If
  // the template cannot be made into a dialog the list stays empty, and the caller's comparison
  // fails.
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  std::vector<int> found;
  if (!dialog) return found;
  for (int id : ids) {
    if (GetDlgItem(dialog, id)) found.push_back(id);
  }
  DestroyWindow(dialog);
  return found;
}

// The executable is checked for what it has and for what it lacks: the About text is expected to
// come back empty and the About dialog not to be found, as those belong to the language modules.
TEST(Resources, TheExecutableCarriesTheEnglishTextsAndNoAboutBox) {
  const struct {
    UINT id;
    WString text;
  } strings[] = {
      {IDS_COLUMN_ID, u"Id"},
      {IDS_COLUMN_DESCRIPTION, u"Description"},
      {IDS_STOP_QUESTION, u"Would you like to stop the scan and close the scan window?"},
      {IDS_CAPTION_WARNING, u"Warning"},
      {IDS_CAPTION_MESSAGE, u"Message"},
      {IDS_JOB_ENDED, u"Job has ended."},
      {IDS_SCANING_TROUBLE, u"Scaning trouble(%s)..."},
      {IDS_SCANING_PRODUCT, u"Scaning product(%s)..."},
      {IDS_GATHERING_PROCESSES, u"Gathering the processes information..."},
      {IDS_GATHERING_REPORT, u"Gathering the qrnreport's information..."},
      {IDS_INITIALIZE_PRODUCTS, u"Initialize products..."},
      {IDS_INSTALL_PRODUCT, u"You need to install Vlx."},
      {IDS_ABOUTBOX, u""},
  };
  for (const auto& s : strings) EXPECT_EQ(win::LoadResourceString(Exe(), s.id), s.text) << s.id;

  EXPECT_FALSE(HasDialog(Exe(), IDD_ABOUTBOX));
  for (int id : {IDD_SOLVIX_DIALOG, IDD_HTML_DIALOG, IDD_FIND_DIALOG}) EXPECT_TRUE(HasDialog(Exe(), id)) << id;
  EXPECT_NE(LoadImageW(Exe(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0), nullptr);

  HMENU menu = LoadMenuW(Exe(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_NE(menu, nullptr);
  wchar_t item[64] = {};
  GetMenuStringW(menu, 0, item, 64, MF_BYPOSITION);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_STREQ(item, L"Dummy");
  DestroyMenu(menu);
}

TEST(Resources, TheAcceleratorsOpenFindAndVerify) {
  HACCEL table = LoadAcceleratorsW(Exe(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_NE(table, nullptr);
  // Room for eight entries lets a fourth accelerator show up in the count instead of being cut
  // off.
  ACCEL entries[8] = {};
  const int count = CopyAcceleratorTableW(table, entries, 8);
  DestroyAcceleratorTable(table);
  ASSERT_EQ(count, 3);
  const struct {
    WORD key;
    WORD command;
  } expected[] = {{'E', ID_OPEN_REPORT}, {'F', ID_FIND_TROUBLE}, {'V', ID_VERIFY_RULES}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].key, expected[i].key);
    EXPECT_EQ(entries[i].cmd, expected[i].command);
    // The mask drops the other flag bits, and equality then demands Ctrl without Shift or Alt.
    // With FVIRTKEY the key is a virtual-key code, which for letters equals the capital letter, as
    // 'F'.
    EXPECT_EQ(entries[i].fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT), FVIRTKEY | FCONTROL);
  }
}

TEST(Resources, TheManifestAsksForAdministratorRightsAndNamesFiveSystems) {
  // Number 1 is the manifest id Windows looks for in an executable.
  HRSRC found = FindResourceW(Exe(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const char* data = static_cast<const char*>(LockResource(LoadResource(Exe(), found)));
  // Resource bytes have no closing zero, so the length has to come from SizeofResource.
  const std::string manifest(data, SizeofResource(Exe(), found));
  EXPECT_NE(manifest.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
  for (const char* id : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos) << id;
  }
}

TEST(Resources, TheLanguageModulesTranslateEveryDialogAndAddTheAboutBox) {
  win::CResourceModuleLoader loader;
  const struct {
    const char* file;
    WString jobEnded;
    WString about;
  } modules[] = {
      {"Sx0412.nls", u"작업이 끝났습니다.", u"Solvara 정보(&A)..."},
      {"Sx0409.nls", u"Job has ended.", u"&About Solvara..."},
  };
  for (const auto& m : modules) {
    const WString path = testing::BuildBinFolder() + u"\\nls\\" + FromUtf8(m.file);
    auto* module = static_cast<HMODULE>(loader.Load(path));
    ASSERT_NE(module, nullptr) << m.file;
    EXPECT_EQ(win::LoadResourceString(module, IDS_JOB_ENDED), m.jobEnded) << m.file;
    EXPECT_EQ(win::LoadResourceString(module, IDS_ABOUTBOX), m.about) << m.file;
    // Walks the ids as plain numbers, leaving out 2. A string whose id lies outside these two ends
    // is not covered until the ends are changed.
    for (UINT id = IDS_COLUMN_ID; id <= IDS_INSTALL_PRODUCT; ++id) {
      if (id == 2) continue;
      EXPECT_FALSE(win::LoadResourceString(module, id).empty()) << m.file << " string " << id;
    }
    const std::vector<int> mainControls = {IDC_STATIC_TITLE, IDC_GROUP_STATE, IDC_STATIC_STATUS,
                                           IDC_STATIC_TIME,  IDC_LIST_RESULT, IDC_BUTTON_START};
    EXPECT_EQ(ControlsOf(module, IDD_SOLVIX_DIALOG, mainControls), mainControls) << m.file;
    EXPECT_EQ(ControlsOf(module, IDD_HTML_DIALOG, {IDC_STATIC_HTML, IDOK}), (std::vector<int>{IDC_STATIC_HTML, IDOK}));
    EXPECT_EQ(ControlsOf(module, IDD_FIND_DIALOG, {IDC_EDIT_FIND, IDOK}), (std::vector<int>{IDC_EDIT_FIND, IDOK}));
    EXPECT_EQ(ControlsOf(module, IDD_ABOUTBOX, {IDC_STATIC_VERSION, IDOK}),
              (std::vector<int>{IDC_STATIC_VERSION, IDOK}));
    loader.Free(module);
  }
  // The executable's own main window has the same controls.
  EXPECT_EQ(ControlsOf(Exe(), IDD_SOLVIX_DIALOG, {IDC_LIST_RESULT, IDC_BUTTON_START}),
            (std::vector<int>{IDC_LIST_RESULT, IDC_BUTTON_START}));
}

// The rectangles of a dialog's own controls, in its client area, as the
// dialog manager lays them out from the template.
struct ControlBox {
  // The id and the class serve the failure message; the overlap test uses the rectangle alone.
  int id;
  WString className;
  RECT rect;
};

std::vector<ControlBox> LaidOutControls(HMODULE module, LPCWSTR dialogName) {
  std::vector<ControlBox> boxes;
  HWND dialog = CreateDialogParamW(module, dialogName, nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  if (!dialog) return boxes;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const WString className = testing::ClassName(child);
    // Button kinds are values in the low bits, not flags of their own. BS_GROUPBOX is 7 and
    // BS_DEFPUSHBUTTON is 1, so a plain bit test would take a default button for a group box;
    // masking and comparing does not. The class is compared too, as other classes give these bits
    // other meanings.
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // A group box frames other controls; it is drawn around them, not over them.
    if (EqualsNoCase(className, u"Button") && (style & BS_TYPEMASK) == BS_GROUPBOX) continue;
    boxes.push_back({GetDlgCtrlID(child), className, ClientRectIn(child, dialog)});
  }
  DestroyWindow(dialog);
  return boxes;
}

// The names are numbers in the form of pointers, with no text behind them, so they remain valid
// after the enumeration and can go straight to CreateDialogParamW.
std::vector<LPCWSTR> DialogNames(HMODULE module) {
  std::vector<LPCWSTR> names;
  EnumResourceNamesW(
      module, RT_DIALOG,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
        // Every dialog of the program has a number for a name.
        if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<LPCWSTR>*>(list)->push_back(name);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  return names;
}

// The expected number of dialogs guards against an enumeration that finds too few: the executable
// has three, and the language modules have the About box on top, which makes four.
TEST(Resources, NoTwoControlsOfAnyDialogOverlap) {
  win::CResourceModuleLoader loader;
  const struct {
    const char* what;
    HMODULE module;
    std::size_t dialogs;
  } modules[] = {
      {"the executable", Exe(), 3},
      {"Sx0412.nls", static_cast<HMODULE>(loader.Load(testing::BuildBinFolder() + u"\\nls\\Sx0412.nls")), 4},
      {"Sx0409.nls", static_cast<HMODULE>(loader.Load(testing::BuildBinFolder() + u"\\nls\\Sx0409.nls")), 4},
  };
  for (const auto& m : modules) {
    ASSERT_NE(m.module, nullptr) << m.what;
    const std::vector<LPCWSTR> dialogs = DialogNames(m.module);
    EXPECT_EQ(dialogs.size(), m.dialogs) << m.what;
    for (LPCWSTR dialog : dialogs) {
      const std::vector<ControlBox> boxes = LaidOutControls(m.module, dialog);
      // With fewer than two controls the pair loop below would pass without comparing anything.
      EXPECT_GE(boxes.size(), 2u) << m.what << " dialog " << reinterpret_cast<UINT_PTR>(dialog);
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Starting at i + 1 compares each pair once and no control with itself: four controls give
        // 3 + 2 + 1 = 6 pairs.
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          // The right and bottom edges lie outside a rectangle, so controls that merely touch, say
          // 0 to 50 and 50 to 80, do not intersect.
          RECT both{};
          EXPECT_FALSE(IntersectRect(&both, &boxes[i].rect, &boxes[j].rect))
              << m.what << " dialog " << reinterpret_cast<UINT_PTR>(dialog) << ": " << ToUtf8(boxes[i].className)
              << " " << boxes[i].id << " and " << ToUtf8(boxes[j].className) << " " << boxes[j].id;
        }
      }
    }
  }
  for (const auto& m : modules) {
    if (m.module != Exe()) loader.Free(m.module);
  }
}

// The sizes of the images of an icon resource (256 is stored as 0).
std::vector<int> IconSizes(HMODULE module, UINT id) {
  std::vector<int> sizes;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
  if (!found) return sizes;
  const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  const DWORD length = SizeofResource(module, found);
  // A 6-byte header with the image count, then 14 bytes per image, the width first.
  if (!bytes || length < 6) return sizes;
  // The count is stored low byte first: the bytes 5 and 0 give 5 + 0 * 256 = 5.
  const int count = bytes[4] | (bytes[5] << 8);
  // An entry is read only if it lies wholly inside the resource; for five images that takes 6 + 14
  // * 5 = 76 bytes. A shorter resource yields fewer sizes, not a read past its end.
  for (int i = 0; i < count && 6u + 14u * (i + 1) <= length; ++i) {
    const int width = bytes[6 + 14 * i];
    sizes.push_back(width == 0 ? 256 : width);
  }
  return sizes;
}

TEST(Resources, TheIconHasAnImageForEverySizeExplorerShows) {
  win::CResourceModuleLoader loader;
  const std::vector<int> expected{16, 24, 32, 48, 256};
  EXPECT_EQ(IconSizes(Exe(), IDR_MAINFRAME), expected);
  for (const char* file : {"Sx0412.nls", "Sx0409.nls"}) {
    auto* module = static_cast<HMODULE>(loader.Load(testing::BuildBinFolder() + u"\\nls\\" + FromUtf8(file)));
    ASSERT_NE(module, nullptr) << file;
    EXPECT_EQ(IconSizes(module, IDR_MAINFRAME), expected) << file;
    loader.Free(module);
  }
}

// The find dialog and the About box of both language modules, each on its
// own as the display shows it (over the main window this display leaves
// them unpainted: tools/box-over-owner shows that with a program of its own).
TEST(Resources, TheFindDialogAndTheAboutBoxAsAUserSeesThem) {
  win::CResourceModuleLoader loader;
  const struct {
    const char* file;
    const char* lang;
    WString find;
    WString about;
  } modules[] = {{"Sx0412.nls", "ko_kr", u"찾기", u"Solvara 정보"}, {"Sx0409.nls", "en_us", u"Find", u"About Solvara"}};
  for (const auto& m : modules) {
    auto* module = static_cast<HMODULE>(loader.Load(testing::BuildBinFolder() + u"\\nls\\" + FromUtf8(m.file)));
    ASSERT_NE(module, nullptr) << m.file;
    {
      CUiThread ui([&] {
        CSolvixFindDlg dialog(module, nullptr);
        dialog.DoModal();
      });
      HWND find = WaitForThreadWindow(ui.Id(), m.find);
      ASSERT_NE(find, nullptr) << m.file;
      SetWindowTextW(GetDlgItem(find, IDC_EDIT_FIND), L"Vaultline");
      // TakeScreenshot returns false unless SX_SCREENSHOT_DIR is set and something answers the
      // request, so this test needs that setup.
      EXPECT_TRUE(testing::TakeScreenshot(std::string("find-alone-") + m.lang));
      PressButton(find, IDCANCEL);
      // The dialog uses resources of the module, so its thread must have ended before the module
      // is freed below.
      ASSERT_TRUE(ui.WaitForEnd());
    }
    {
      CUiThread ui([&] {
        CAboutDlg dialog(module, nullptr);
        dialog.DoModal();
      });
      HWND about = WaitForThreadWindow(ui.Id(), m.about);
      ASSERT_NE(about, nullptr) << m.file;
      EXPECT_TRUE(StartsWith(WindowText(GetDlgItem(about, IDC_STATIC_VERSION)), u"Solvix "));
      EXPECT_TRUE(testing::TakeScreenshot(std::string("about-alone-") + m.lang));
      PressButton(about, IDOK);
      ASSERT_TRUE(ui.WaitForEnd());
    }
    loader.Free(module);
  }
}

}  // namespace
}  // namespace solvix
