// No event logs outside Windows.
#include "platform/event_log.h"

namespace solvix {

namespace {

class CNoEventLogs final : public IEventLogs {
 public:
  ErrorCode Open(WStringView, std::unique_ptr<IEventLogReader>*) override { return kErrorFileNotFound; }
};

}  // namespace

std::unique_ptr<IEventLogs> CreateSystemEventLogs() { return std::make_unique<CNoEventLogs>(); }

}  // namespace solvix
