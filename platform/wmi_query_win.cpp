#include <windows.h>
#include <wbemidl.h>

#include "platform/win_handle.h"
#include "platform/wmi_query.h"

namespace solvix {

namespace {

using win::CComPtr;

using CScopedBstr = CUniqueHandle<NullIsNoneTraits<BSTR, &::SysFreeString>>;

// CoUninitialize for a thread whose COM start succeeded; the COM objects of
// the query are released before it runs.
class CComThread {
 public:
  CComThread() = default;
  ~CComThread() {
    if (m_bStarted) CoUninitialize();
  }
  CComThread(const CComThread&) = delete;
  CComThread& operator=(const CComThread&) = delete;
  HRESULT Start() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE, for a thread that already has COM, counts as success and needs its CoUninitialize
    // too. A thread set to another model gets an error and must not be uninitialized here.
    m_bStarted = SUCCEEDED(hr);
    return hr;
  }

 private:
  bool m_bStarted = false;
};

// The result comes in by value with what earlier steps stored, so a failure after the connection
// still reports m_bConnected as true.
WmiQueryResult Failed(WmiQueryResult result, WmiQueryStep step, HRESULT hr) {
  result.m_eFailedStep = step;
  result.m_nError = static_cast<std::int32_t>(hr);
  return result;
}

}  // namespace

WmiQueryResult QueryWmiFreeSystemPageTableEntries() {
  WmiQueryResult result;
  CComThread com;
  HRESULT hr = com.Start();
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kComLibrary, hr);
  hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IDENTIFY,
                            nullptr, EOAC_NONE, nullptr);
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kComSecurity, hr);

  CComPtr<IWbemLocator> locator;
  hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                        win::ReceiveInterface(locator));
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kLocator, hr);

  CComPtr<IWbemServices> services;
  const CScopedBstr space(SysAllocString(L"ROOT\\CIMV2"));
  hr = locator.Get()->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Receive());
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kConnect, hr);
  result.m_bConnected = true;

  hr = CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kProxyBlanket, hr);

  CComPtr<IEnumWbemClassObject> objects;
  const CScopedBstr language(SysAllocString(L"WQL"));
  const CScopedBstr query(SysAllocString(L"SELECT * FROM Win32_PerfRawData_PerfOS_Memory"));
  hr = services.Get()->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, objects.Receive());
  if (FAILED(hr)) return Failed(result, WmiQueryStep::kQuery, hr);

  CComPtr<IWbemClassObject> object;
  ULONG returned = 0;
  if (SUCCEEDED(objects.Get()->Next(WBEM_INFINITE, 1, object.Receive(), &returned)) && returned == 1) {
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(object.Get()->Get(L"FreeSystemPageTableEntries", 0, &value, nullptr, nullptr))) {
      // A uint32 property arrives as VT_I4; some providers hand numbers
      // over as text.
      VARIANT number;
      VariantInit(&number);
      if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_UI4))) {
        result.m_dwFreeSystemPageTableEntries = number.ulVal;
        result.m_bHasValue = true;
      }
      VariantClear(&number);
    }
    VariantClear(&value);
  }
  return result;
}

}  // namespace solvix
