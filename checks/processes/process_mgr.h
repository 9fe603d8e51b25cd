// The process and module snapshot that the process checks read: taken once at
// the start of every live scan, then only queried.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "engine/check_env.h"
#include "platform/process.h"
#include "text/text.h"

namespace solvix {

// Walks processes and their modules and hands each to the hooks with its
// image path normalised: "\??\" dropped, "\SystemRoot\" read as the Windows
// folder, and the long form taken where the path exists.
class CEnumProcessesAndModules {
 public:
  // `env` gives the variables (for the Windows folder) and the long-path
  // conversion; without one, paths are only cut.
  CEnumProcessesAndModules(IProcessEnumerator& walk, const CCheckEnv* env) : m_walk(walk), m_pEnv(env) {}
  virtual ~CEnumProcessesAndModules() = default;
  CEnumProcessesAndModules(const CEnumProcessesAndModules&) = delete;
  CEnumProcessesAndModules& operator=(const CEnumProcessesAndModules&) = delete;

  // 0 at the end of the list; 1223 when a hook stopped the walk.
  virtual ErrorCode EnumerateProcesses(void* userData);
  // A process's image is the path of its first module when that path ends
  // with the executable's name, else that name alone.
  virtual bool OnProcess(std::uint32_t processId, std::uint32_t threads, std::uint32_t parentId,
                         std::int32_t basePriority, const WString& imagePath, std::uint32_t reserved,
                         void* userData);
  virtual bool OnModule(std::uint32_t processId, std::uint64_t module, const WString& modulePath,
                        std::uint32_t reserved, void* userData);
  ErrorCode EnumerateModules(std::uint32_t processId, void* userData);

  WString NormalizeImagePath(WStringView path) const;
  // The long form of a path, or the path itself when it has none.
  WString LongPath(WStringView path) const;

 protected:
  void SetEnv(const CCheckEnv* env) { m_pEnv = env; }
  const CCheckEnv* Env() const { return m_pEnv; }

 private:
  IProcessEnumerator& m_walk;
  const CCheckEnv* m_pEnv;
};

// The snapshot: for each process image (lower-cased long path, or
// "[0x%08x]" with the id when the image is unknown) the lower-cased long
// paths of the modules loaded in it, the image itself left out. Several
// processes of one image share an entry, filled from the first of them.
class CProcessMgr final : public CEnumProcessesAndModules, public ILiveSnapshot {
 public:
  CProcessMgr(IProcessEnumerator& walk, const CCheckEnv* env) : CEnumProcessesAndModules(walk, env) {}

  // Takes the snapshot afresh.
  ErrorCode EnumerateProcesses(void* userData) override;
  ErrorCode Refresh() override { return EnumerateProcesses(nullptr); }
  bool OnProcess(std::uint32_t processId, std::uint32_t threads, std::uint32_t parentId, std::int32_t basePriority,
                 const WString& imagePath, std::uint32_t reserved, void* userData) override;
  bool OnModule(std::uint32_t processId, std::uint64_t module, const WString& modulePath, std::uint32_t reserved,
                void* userData) override;

  // The image is running: the path exists (its long form can be had) and
  // that form is a process of the snapshot.
  bool IsProcessRunning(WStringView imagePath) const;
  // The module is loaded in the process, or with "*" in any process.
  bool IsModuleLoaded(WStringView processPath, WStringView modulePath) const;
  // Some process image lies below the folder (a plain text prefix, compared
  // without regard to case).
  bool IsRunUnderPath(WStringView folder) const;

  // The environment whose variables and folders the snapshot uses
  // (AttachPlatform sets it).
  void Attach(const CCheckEnv* env) { SetEnv(env); }
  std::size_t ProcessCount() const { return m_mapProcesses.size(); }

 private:
  std::map<WString, std::set<WString>> m_mapProcesses;
};

}  // namespace solvix
