// A folder of its own for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "text/text.h"

namespace solvix::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder, or a file in it, as the program's UTF-16 text.
  WString W(std::string_view name = {}) const;
  // Writes bytes to a file in the folder and returns its path as text.
  WString Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// UTF-16LE bytes of a text, with or without the byte order mark.
std::string Utf16LeBytes(WStringView text, bool withBom = true);

}  // namespace solvix::testing
