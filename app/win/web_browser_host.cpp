#include "app/win/web_browser_host.h"

#include <exdisp.h>
#include <ole2.h>
#include <oleidl.h>

#include "platform/win_handle.h"

namespace solvix::win {

namespace {

constexpr wchar_t kViewClass[] = L"SolvixGuideView";

// The HTML document class of the system's HTML engine (not in every SDK's
// uuid library).
constexpr CLSID kClsidHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Registers the view's window class once per process.
bool RegisterViewClass(WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A module can register a class name only once, so a later view finds the first one's class and
  // reuses it.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kViewClass, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kViewClass;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

// The container side of the browser control: client site, in-place site and
// in-place frame in one object. Its lifetime is the host's; the reference
// count only keeps the control's bookkeeping honest.
class CBrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit CBrowserSite(HWND window) : m_hWnd(window) {}

  bool Create() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                ReceiveInterface(m_pObject)))) {
      return false;
    }
    if (FAILED(m_pObject.Get()->SetClientSite(static_cast<IOleClientSite*>(this)))) return false;
    OleSetContainedObject(m_pObject.Get(), TRUE);
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    if (FAILED(m_pObject.Get()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd,
                                 &rc))) {
      return false;
    }
    if (FAILED(m_pObject.Get()->QueryInterface(IID_IWebBrowser2, ReceiveInterface(m_pBrowser)))) return false;
    m_pObject.Get()->QueryInterface(IID_IOleInPlaceActiveObject, ReceiveInterface(m_pActive));
    return true;
  }

  void Close() {
    m_pActive.Reset();
    m_pBrowser.Reset();
    if (m_pInPlace) {
      m_pInPlace.Get()->InPlaceDeactivate();
      m_pInPlace.Reset();
    }
    if (m_pObject) {
      m_pObject.Get()->Close(OLECLOSE_NOSAVE);
      m_pObject.Get()->SetClientSite(nullptr);
      m_pObject.Reset();
    }
  }

  IWebBrowser2* Browser() const { return m_pBrowser.Get(); }

  void Resize(int width, int height) {
    if (!m_pInPlace) return;
    RECT rc{0, 0, width, height};
    m_pInPlace.Get()->SetObjectRects(&rc, &rc);
  }

  bool Translate(MSG* msg) { return m_pActive && m_pActive.Get()->TranslateAccelerator(msg) == S_OK; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each of the three bases carries its own IUnknown, so the casts choose which pointer goes
    // out. IUnknown is answered with the IOleClientSite one each time, as COM compares objects by
    // that pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRefs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_nRefs; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (both the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = m_hWnd;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override {
    return m_pObject.Get()->QueryInterface(IID_IOleInPlaceObject, ReceiveInterface(m_pInPlace));
  }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(m_hWnd, position);
    GetClientRect(m_hWnd, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(m_hWnd, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override {
    m_pInPlace.Reset();
    return S_OK;
  }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT position) override {
    if (m_pInPlace) m_pInPlace.Get()->SetObjectRects(position, position);
    return S_OK;
  }

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says that the frame did not use the key.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  HWND m_hWnd;
  ULONG m_nRefs = 1;
  CComPtr<IOleObject> m_pObject;
  CComPtr<IOleInPlaceObject> m_pInPlace;
  CComPtr<IOleInPlaceActiveObject> m_pActive;
  CComPtr<IWebBrowser2> m_pBrowser;
};

bool HasHtmlEngine() {
  CComPtr<IUnknown> document;
  return SUCCEEDED(CoCreateInstance(kClsidHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    ReceiveInterface(document)));
}

CWebBrowserHost::CWebBrowserHost() = default;

CWebBrowserHost::~CWebBrowserHost() { Destroy(); }

bool CWebBrowserHost::Create(HWND parent, const RECT& rect, DWORD style, DWORD exStyle) {
  Destroy();
  if (!RegisterViewClass(WindowProc)) return false;
  m_hWnd = CreateWindowExW(exStyle, kViewClass, nullptr, style | WS_CLIPCHILDREN, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr),
                           this);
  if (!m_hWnd) return false;

  if (HasHtmlEngine()) {
    m_pSite = new CBrowserSite(m_hWnd);
    if (!m_pSite->Create()) {
      m_pSite->Close();
      delete m_pSite;
      m_pSite = nullptr;
    }
  }
  if (!m_pSite) MakeTextView();
  return true;
}

void CWebBrowserHost::MakeTextView() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  m_hText = CreateWindowExW(0, L"EDIT", nullptr,
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                            client.right, client.bottom, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (m_hText) SendMessageW(m_hText, WM_SETFONT, SendMessageW(GetParent(m_hWnd), WM_GETFONT, 0, 0), FALSE);
}

void CWebBrowserHost::ShowText(WStringView text) {
  if (!m_hWnd) return;
  if (m_pSite) {
    m_pSite->Close();
    delete m_pSite;
    m_pSite = nullptr;
  }
  if (!m_hText) MakeTextView();
  if (m_hText) SetWindowTextW(m_hText, W(WString(text)));
}

void CWebBrowserHost::Destroy() {
  // The control is closed while the window it lives in still exists.
  if (m_pSite) {
    m_pSite->Close();
    delete m_pSite;
    m_pSite = nullptr;
  }
  if (m_hWnd) {
    // Cuts the link first, so messages sent during DestroyWindow get default handling. The edit
    // box is a child and goes with the window.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
  }
  m_hWnd = nullptr;
  m_hText = nullptr;
}

bool CWebBrowserHost::HasBrowser() const { return m_pSite && m_pSite->Browser(); }

HRESULT CWebBrowserHost::Navigate(WStringView address, WStringView standInText) {
  const WString text(address);
  if (!HasBrowser()) {
    if (!m_hText) return E_FAIL;
    const WString shown(standInText);
    SetWindowTextW(m_hText, W(shown));
    return S_FALSE;
  }
  BSTR url = SysAllocString(reinterpret_cast<const OLECHAR*>(text.c_str()));
  if (!url) return E_OUTOFMEMORY;
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT hr = m_pSite->Browser()->Navigate(url, &empty, &empty, &empty, &empty);
  SysFreeString(url);
  return hr;
}

bool CWebBrowserHost::TranslateAccelerator(MSG* msg) {
  if (!m_pSite || !m_hWnd) return false;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
  // The focus may sit in a window the control made deeper inside, so descendants count as well as
  // the view itself.
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return false;
  return m_pSite->Translate(msg);
}

LRESULT CALLBACK CWebBrowserHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_NCCREATE find a null pointer and get default handling. A WM_SIZE
  // during creation finds the host, but with neither site nor edit box yet, so OnSize does
  // nothing.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CWebBrowserHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_SIZE) {
    self->OnSize(LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CWebBrowserHost::OnSize(int width, int height) {
  if (m_pSite) m_pSite->Resize(width, height);
  if (m_hText) MoveWindow(m_hText, 0, 0, width, height, TRUE);
}

}  // namespace solvix::win
