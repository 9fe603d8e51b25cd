// The one owner of a system handle: CUniqueHandle<Traits> owns one handle
// and closes it on every path out of a scope; the traits say which value
// means "none" and how the handle closes.
//
// Portable classes that own a handle (a registry key, a child process, an
// open file) hold one too: their traits name the handle as the portable
// header may (a pointer, a descriptor) and the adapter of each system says
// how it closes. The Win32 kinds the adapters share are in win_handle.h.
#pragma once

#include <utility>

namespace solvix {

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

// The traits of a handle that is null when there is none and is given back
// by one call, `close` (a function or a captureless lambda taking the
// handle): most handle kinds of every system.
template <typename H, auto close>
struct NullIsNoneTraits {
  using Handle = H;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { close(h); }
};

// The base of the traits of a handle a portable header holds as a pointer,
// null for none. The class's own traits add `static void Close(Handle)`,
// defined by each system's adapter of the class.
struct OpaquePointerTraits {
  using Handle = void*;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
};

}  // namespace solvix
