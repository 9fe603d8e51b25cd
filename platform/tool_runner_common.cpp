#include <chrono>
#include <thread>

#include "platform/redirector.h"

namespace solvix {

namespace {

class CSystemToolRunner final : public IToolRunner {
 public:
  ErrorCode RunToFile(const ProgramLaunch& launch, WStringView outputPath) override {
    CFileRedirector redirector(outputPath);
    CChildProcess process;
    if (!redirector.Start(launch, &process) || !process.IsValid()) return kErrorFunctionNotCalled;
    process.Wait(CChildProcess::kWaitForever);
    process.Close();
    // The reader drains what the tool wrote last after the tool has ended;
    // stopping the runner waits for that drain, so the file is complete when
    // the caller reads it.
    redirector.Stop();
    return kErrorSuccess;
  }

  void Pause(std::uint32_t seconds) override { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }
};

}  // namespace

std::unique_ptr<IToolRunner> CreateSystemToolRunner() { return std::make_unique<CSystemToolRunner>(); }

}  // namespace solvix
