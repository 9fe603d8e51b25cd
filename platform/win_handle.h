// Windows only: the Win32 kinds of the one owning handle type
// (platform/unique_handle.h), the one COM pointer and the one text cast of
// the Win32 adapters (and of Windows-only tests and windows code).
//
// The common kinds have names below; an adapter with a handle kind of its own
// (an internet handle, an event log) names it beside it, through
// NullIsNoneTraits where null means none.
#pragma once

#include <windows.h>

#include <utility>

#include "platform/unique_handle.h"
#include "text/text.h"

namespace solvix::win {

// A WString as the wide text Win32 takes. The text keeps its own storage.
inline const wchar_t* W(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
// Wide text from Win32, up to its terminator, as a WString.
inline WString FromW(const wchar_t* s) { return s ? WString(reinterpret_cast<const char16_t*>(s)) : WString(); }
// Wide text of a known length (not terminated).
inline WString FromW(const wchar_t* s, std::size_t length) {
  return WString(reinterpret_cast<const char16_t*>(s), length);
}

// A kernel object (file, process, thread, event, mutex, token...). Both null
// and INVALID_HANDLE_VALUE mean "none": Win32 answers either, by function.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
using CScopedHandle = CUniqueHandle<KernelHandleTraits>;

using CScopedKey = CUniqueHandle<NullIsNoneTraits<HKEY, &::RegCloseKey>>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
using CScopedFind = CUniqueHandle<FindHandleTraits>;

using CScopedLocal = CUniqueHandle<NullIsNoneTraits<HLOCAL, &::LocalFree>>;

using CScopedModule = CUniqueHandle<NullIsNoneTraits<HMODULE, &::FreeLibrary>>;

// A handle of the service control manager or of one service.
using CServiceHandle = CUniqueHandle<NullIsNoneTraits<SC_HANDLE, &::CloseServiceHandle>>;
// One COM interface reference, given back with Release on every path.
template <typename T>
struct ComReleaseTraits {
  using Handle = T*;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { h->Release(); }
};
template <typename T>
using CComPtr = CUniqueHandle<ComReleaseTraits<T>>;

// The slot of a COM pointer for a call that hands out an interface as void**
// (QueryInterface, CoCreateInstance).
template <typename T>
void** ReceiveInterface(CComPtr<T>& pointer) {
  return reinterpret_cast<void**>(pointer.Receive());
}

}  // namespace solvix::win
