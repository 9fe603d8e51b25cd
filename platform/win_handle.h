// Windows only: the one owning handle type and the one text cast of the
// Win32 adapters (and of Windows-only tests and windows code).
//
// CUniqueHandle<Traits> owns one handle and closes it on every path out of a
// scope; the traits say which value means "none" and how the handle closes.
// The common kinds have names below; an adapter with a handle kind of its own
// (an internet handle, a service handle) writes a traits struct beside it.
#pragma once

#include <windows.h>

#include <utility>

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

template <typename Traits>
class CUniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  CUniqueHandle() = default;
  explicit CUniqueHandle(Handle h) : m_hHandle(h) {}
  ~CUniqueHandle() { Reset(); }
  CUniqueHandle(const CUniqueHandle&) = delete;
  CUniqueHandle& operator=(const CUniqueHandle&) = delete;
  CUniqueHandle(CUniqueHandle&& other) noexcept : m_hHandle(other.Release()) {}
  CUniqueHandle& operator=(CUniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Handle Get() const { return m_hHandle; }
  bool IsValid() const { return Traits::IsValid(m_hHandle); }
  explicit operator bool() const { return IsValid(); }

  // Closes what is held and hands out the slot for a call that returns a
  // handle through a pointer.
  Handle* Receive() {
    Reset();
    return &m_hHandle;
  }
  // Gives up ownership without closing.
  Handle Release() { return std::exchange(m_hHandle, Traits::None()); }
  void Reset(Handle h = Traits::None()) {
    const Handle old = std::exchange(m_hHandle, h);
    if (Traits::IsValid(old)) Traits::Close(old);
  }

 private:
  Handle m_hHandle = Traits::None();
};

// A kernel object (file, process, thread, event, mutex, token...). Both null
// and INVALID_HANDLE_VALUE mean "none": Win32 answers either, by function.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
using CScopedHandle = CUniqueHandle<KernelHandleTraits>;

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::RegCloseKey(h); }
};
using CScopedKey = CUniqueHandle<RegKeyTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
using CScopedFind = CUniqueHandle<FindHandleTraits>;

struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::LocalFree(h); }
};
using CScopedLocal = CUniqueHandle<LocalMemoryTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};
using CScopedModule = CUniqueHandle<ModuleTraits>;

// A handle of the service control manager or of one service.
struct ServiceHandleTraits {
  using Handle = SC_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::CloseServiceHandle(h); }
};
using CServiceHandle = CUniqueHandle<ServiceHandleTraits>;

}  // namespace solvix::win
