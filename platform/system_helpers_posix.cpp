#include <unistd.h>


#include <ctime>
#include <vector>

#include "platform/posix_error.h"
#include "platform/system_helpers.h"

namespace solvix {

// Command lines, privileges and the message filter belong to Windows; here
// they answer as a system without them would.
bool RunCommand(const ProgramLaunch&, bool) { return false; }

std::uint32_t EnablePrivilege(WStringView, std::uint32_t) { return 0; }

int AllowWindowMessage(std::uint32_t, std::uint32_t) { return 0; }

bool RestrictDllSearchToSystem32() { return true; }

WString GetModuleFolder() {
  std::vector<char> buffer(8192, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  const WString path = FromUtf8(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  const std::size_t cut = path.rfind(u'/');
  return cut == WString::npos ? WString() : path.substr(0, cut);
}

std::uint32_t TickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace solvix
