#include <ctime>

#include "platform/clock.h"

namespace solvix {

namespace {

// The C library's clock is the system's on both systems.
class CSystemClock final : public IClock {
 public:
  std::uint32_t UnixTimeNow() override { return static_cast<std::uint32_t>(std::time(nullptr)); }
};

}  // namespace

std::unique_ptr<IClock> CreateSystemClock() { return std::make_unique<CSystemClock>(); }

}  // namespace solvix
