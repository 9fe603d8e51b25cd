// The processes and modules section: a tree of the running processes ("+
// path" lines, each followed by its modules), then the process rows and the
// module rows, each under its own label underlined by a "-" line.
#pragma once

#include <vector>

#include "report/report_text.h"
#include "report/sealed_rows.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CProcessSection {
 public:
  using ModuleList = std::vector<WStringView>;  // texts live in the owning map's arena

  explicit CProcessSection(CSectionReading& in)
      : m_mapByPath{in.HashKey(), in.Pool()},
        m_mapByName{in.HashKey(), in.Pool()},
        m_mapModulesByPath{Repeats::kFirstWins, in.HashKey(), in.Pool(), nullptr, in.KeptBytes()},
        m_mapLoadedByProcessPath{in.HashKey(), in.Pool()},
        m_mapLoadedByProcessName{in.HashKey(), in.Pool()} {}

  void Clear();
  ErrorCode Read(CSectionReading& in, CReportText& reader);
  std::size_t ModuleCount() const { return m_mapModulesByPath.Size(); }
  void SealModules() { m_mapModulesByPath.Seal(); }

  // See IReportProcessView; false for "not there".
  bool Exists(WStringView path) const;
  bool ExistsRunUnder(WStringView folder) const;
  bool ExistsModuleIn(WStringView process, WStringView module) const;

  // The rows of a process's image path (lower-cased) or file name, and of a
  // module's path or name.
  CFoundRow FindProcess(WStringView lowerPath) const;
  CFoundRow FindProcessByName(WStringView name) const;
  CFoundRow FindModule(WStringView lowerPath) const { return m_mapModulesByPath.Find(lowerPath); }
  CFoundRow FindModuleByName(WStringView name) const { return m_mapModulesByPath.FindByName(name); }
  const CColumns& ProcessColumns() const { return m_processColumns; }
  const CColumns& ModuleColumns() const { return m_moduleColumns; }

  // Folder of the module row "kernel32.dll", lower-cased; empty when absent.
  WString SystemFolder() const;

  // Each row as the tables hold it (processes, modules, then the modules each process loaded), read-only.
  void Each(const ShownRowFn& onRow) const;

  const RowTable& Processes() const { return m_mapByPath; }
  const RowIndex& ProcessNames() const { return m_mapByName; }
  const CSealedRows& Modules() const { return m_mapModulesByPath; }
  const CTextMap<ModuleList>& LoadedByProcessPath() const { return m_mapLoadedByProcessPath; }
  const CTextMap<ModuleList>& LoadedByProcessName() const { return m_mapLoadedByProcessName; }

 private:
  RowTable m_mapByPath;
  RowIndex m_mapByName;
  CSealedRows m_mapModulesByPath;  // and by name
  CTextMap<ModuleList> m_mapLoadedByProcessPath;
  CTextMap<ModuleList> m_mapLoadedByProcessName;
  CColumns m_processColumns;
  CColumns m_moduleColumns;
};

}  // namespace solvix
