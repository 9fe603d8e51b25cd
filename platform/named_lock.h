// A lock that several processes find by name.
//
// On Windows it is a named event, auto-reset and initially signalled: taking
// the lock waits for the event, releasing it signals it. The event is made with
// a security descriptor that lets everyone wait on and signal it, while only
// its owner, the administrators and the system may change or delete it, and
// with the low integrity label, so that low-integrity processes share the lock.
// Elsewhere it is an advisory lock (flock) on a file in /tmp whose name is
// derived from the lock name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class CNamedLock {
 public:
  CNamedLock() = default;
  ~CNamedLock();
  CNamedLock(const CNamedLock&) = delete;
  CNamedLock& operator=(const CNamedLock&) = delete;

  // Creates the lock, or opens it when another process made it first.
  ErrorCode Create(WStringView name);
  bool IsValid() const;
  void Close();

  // Waits up to `timeoutMs` for the lock (0: only tries). kErrorTimeout when
  // someone else held it all that time.
  ErrorCode Acquire(std::uint32_t timeoutMs);
  void Release();

 private:
#ifdef _WIN32
  void* m_hEvent = nullptr;
#else
  int m_nFd = -1;
#endif
};

#ifndef _WIN32
// The file that stands for a lock name.
std::string NamedLockFilePath(WStringView name);
#endif

}  // namespace solvix
