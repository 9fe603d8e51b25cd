// Named kernel objects (events, mutexes, semaphores) that some program
// created. Outside Windows there are none.
#pragma once

#include <memory>

#include "text/text.h"

namespace solvix {

enum class KernelObjectKind { kEvent, kMutex, kSemaphore };

class IKernelObjects {
 public:
  virtual ~IKernelObjects() = default;
  // Whether an object of the kind and name opens with full access (the
  // handle is closed at once). An object whose security refuses full access
  // does not open, and an object of another kind under the name neither.
  virtual bool OpenWithFullAccess(KernelObjectKind kind, WStringView name) = 0;
};

std::unique_ptr<IKernelObjects> CreateSystemKernelObjects();

}  // namespace solvix
