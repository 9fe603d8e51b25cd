// Stand-ins for the DLL exports, named kernel objects and the worm check's
// name lookup, and a harness that carries them.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/kernel_objects.h"
#include "platform/module_exports.h"
#include "platform/name_lookup.h"
#include "tests/checks/check_test_support.h"

namespace solvix::testing {

// DLLs by path (any case) with the functions they export (with case, as
// GetProcAddress compares them); a path not listed does not load.
class CFakeModuleExports final : public IModuleExports {
 public:
  std::map<WString, std::set<WString>> dlls;  // keys lower-cased
  std::vector<std::pair<WString, WString>> calls;
  ExportLookup FindExport(WStringView dllPath, WStringView function) override {
    calls.emplace_back(dllPath, function);
    const auto it = dlls.find(ToLower(dllPath));
    if (it == dlls.end()) return ExportLookup::kNotLoaded;
    return it->second.count(WString(function)) ? ExportLookup::kFound : ExportLookup::kMissing;
  }
};

// Objects by kind and name (names with case, as the object manager keeps
// them); a listed object marked denied refuses full access.
class CFakeKernelObjects final : public IKernelObjects {
 public:
  struct Object {
    bool denied = false;
  };
  std::map<std::pair<KernelObjectKind, WString>, Object> objects;
  bool OpenWithFullAccess(KernelObjectKind kind, WStringView name) override {
    const auto it = objects.find({kind, WString(name)});
    return it != objects.end() && !it->second.denied;
  }
};

// Names that resolve, or the socket's refusal.
class CFakeNameLookup final : public INameLookup {
 public:
  ErrorCode socketError = 0;
  std::set<WString> resolvable;
  WStringArray asked;
  ErrorCode ResolveBehindRawSocket(WStringView hostName, bool* resolved) override {
    *resolved = false;
    if (socketError != 0) return socketError;
    asked.emplace_back(hostName);
    *resolved = resolvable.count(WString(hostName)) != 0;
    return kErrorSuccess;
  }
};

// CCheckHarness with these stand-ins attached too.
struct CObjectHarness : CCheckHarness {
  CObjectHarness() {
    platform.m_pModules = &modules;
    platform.m_pKernelObjects = &kernelObjects;
    platform.m_pNameLookup = &names;
  }
  CFakeModuleExports modules;
  CFakeKernelObjects kernelObjects;
  CFakeNameLookup names;
};

}  // namespace solvix::testing
