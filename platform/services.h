// The service control manager of this computer, as the service checks ask
// it. Each question opens and closes its own handles. Outside Windows there
// are no services: every name is unknown and the list is empty.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Start types as the manager stores them.
inline constexpr std::uint32_t kServiceAutoStart = 2;
inline constexpr std::uint32_t kServiceDemandStart = 3;
inline constexpr std::uint32_t kServiceDisabled = 4;

class IServiceControl {
 public:
  virtual ~IServiceControl() = default;
  // The key name of the service shown as `displayName`. False when the
  // manager does not open or no service has that display name (a key name
  // given here does not resolve).
  virtual bool QueryKeyName(WStringView displayName, WString* keyName) = 0;
  // The stored start type of the service named by its key name. False when
  // the service does not open or its configuration cannot be read.
  virtual bool QueryStartType(WStringView keyName, std::uint32_t* startType) = 0;
  // The service named by its key name is running.
  virtual bool QueryRunning(WStringView keyName) = 0;
  // The display names of every driver and Win32 service, in any state, in
  // the manager's order. The code of the call that failed otherwise.
  virtual ErrorCode EnumDisplayNames(WStringArray* names) = 0;
};

std::unique_ptr<IServiceControl> CreateSystemServiceControl();

}  // namespace solvix
