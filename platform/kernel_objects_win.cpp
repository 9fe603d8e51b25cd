/*
 * Tells whether a named event, mutex or semaphore opens with full access by calling the open
 * function for its kind and checking the handle. These functions never create an object, so asking
 * about an absent name does not bring it into being.
 */
#include "platform/kernel_objects.h"

#include "platform/win_handle.h"

namespace solvix {

namespace {

class CWinKernelObjects final : public IKernelObjects {
 public:
  bool OpenWithFullAccess(KernelObjectKind kind, WStringView name) override {
    const WString text(name);
    win::CScopedHandle handle;
    switch (kind) {
      case KernelObjectKind::kEvent:
        handle.Reset(::OpenEventW(EVENT_ALL_ACCESS, TRUE, win::W(text)));
        break;
      case KernelObjectKind::kMutex:
        handle.Reset(::OpenMutexW(MUTEX_ALL_ACCESS, TRUE, win::W(text)));
        break;
      case KernelObjectKind::kSemaphore:
        handle.Reset(::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, TRUE, win::W(text)));
        break;
    }
    return handle.IsValid();
  }
};

}  // namespace

std::unique_ptr<IKernelObjects> CreateSystemKernelObjects() { return std::make_unique<CWinKernelObjects>(); }

}  // namespace solvix
