// Points the temporary folder of the process (and of the programs it starts)
// at a folder of a test's own, and back where it was at the end.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace solvix::testing {

class CTempFolderOverride {
 public:
  explicit CTempFolderOverride(const std::string& folder) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      Set(name, folder);
    }
  }
  ~CTempFolderOverride() {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        Set(name, *value);
      } else {
        Unset(name);
      }
    }
  }
  CTempFolderOverride(const CTempFolderOverride&) = delete;
  CTempFolderOverride& operator=(const CTempFolderOverride&) = delete;

 private:
#ifdef _WIN32
  static constexpr const char* kNames[] = {"TMP", "TEMP"};
  static void Set(const std::string& name, const std::string& value) { _putenv((name + "=" + value).c_str()); }
  static void Unset(const std::string& name) { _putenv((name + "=").c_str()); }
#else
  static constexpr const char* kNames[] = {"TMPDIR"};
  static void Set(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
  static void Unset(const std::string& name) { unsetenv(name.c_str()); }
#endif
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace solvix::testing
