// A file in the temporary folder for a fuzz target whose code under test
// reads files by path only (the line readers' streams, the log searches):
// rewritten for each input, and removed when the fuzzer ends. A crash leaves
// it behind, beside the input that crashed.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "text/text.h"

namespace solvix::fuzz {

class CFuzzTempFile {
 public:
  // "sx-<name>-<process id>" in the temporary folder.
  explicit CFuzzTempFile(const std::string& name)
      : m_path(std::filesystem::temp_directory_path() / ("sx-" + name + "-" + std::to_string(getpid()))),
        m_text(FromUtf8(m_path.string())) {}
  ~CFuzzTempFile() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  CFuzzTempFile(const CFuzzTempFile&) = delete;
  CFuzzTempFile& operator=(const CFuzzTempFile&) = delete;

  const WString& Path() const { return m_text; }
  void Write(std::string_view bytes) const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path m_path;
  WString m_text;
};

}  // namespace solvix::fuzz
