// The files of a report held in memory.
//
// The report reader reads the report, the event files beside it and the
// settings file with the labels from the disk. Given a CReportFiles, it
// takes them from here instead: a path is found exactly as the reader builds
// it (the event files' paths from the report's folder and a backslash), and
// a path that is not here is a missing file. The fuzz targets read report
// after report this way, with no file written and none left behind.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace solvix {

class CReportFiles {
 public:
  // The bytes are not copied: they must outlive every report read from them.
  // A path given before gets the new bytes.
  void Set(WStringView path, std::string_view bytes) {
    for (auto& [name, held] : m_files) {
      if (name == path) {
        held = bytes;
        return;
      }
    }
    m_files.emplace_back(WString(path), bytes);
  }
  void Clear() { m_files.clear(); }
  // The bytes of `path`; nullptr when it is not one of the files.
  const std::string_view* Find(WStringView path) const {
    for (const auto& [name, held] : m_files) {
      if (name == path) return &held;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<WString, std::string_view>> m_files;  // a handful: a list is enough
};

}  // namespace solvix
