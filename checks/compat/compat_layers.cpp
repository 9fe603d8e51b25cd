/*
 * Walks the value names of the Layers key, tests each with the matcher and deletes the matching
 * ones on request. The matcher lower-cases its names once when built and each value name when
 * asked, so both sides compare in the same case.
 */
#include "checks/compat/compat_layers.h"

#include <vector>

#include "checks/compat/compat_program_list.h"

namespace solvix {

CCompatProgramMatcher::CCompatProgramMatcher() {
  for (const WStringView name : CompatProgramList()) m_setNames.insert(ToLower(name));
}

bool CCompatProgramMatcher::Matches(WStringView valueName) const {
  const WString whole = ToLower(valueName);
  for (const WStringView fragment : CompatPathFragments()) {
    if (whole.find(fragment) != WString::npos) return true;
  }
  // The set is asked for the whole file name: "C:\X\Axis.exe" matches as "axis.exe",
  // "C:\X\myaxis.exe" does not.
  return m_setNames.count(PathFileName(whole)) != 0;
}

bool FindCompatLayerEntries(IRegistry& registry, RegistryRoot root, std::uint32_t view, bool remove) {
  std::unique_ptr<IRegistryKey> key;
  if (registry.OpenKey(root, kCompatLayersKey, kKeyRead | kKeyWrite | view, &key) != kErrorSuccess) return false;
  RegistryKeyInfo info;
  if (key->QueryInfo(&info) != kErrorSuccess) return false;
  const CCompatProgramMatcher matcher;
  // Names are collected first and deleted afterwards, so that deleting does
  // not shift the enumeration under the walk.
  std::vector<WString> matched;
  WString name;
  for (std::uint32_t index = 0; index < info.m_dwValues; ++index) {
    // A value that cannot be read is passed over, and the walk goes on with the next.
    if (key->EnumValue(index, &name) != kErrorSuccess) continue;
    if (matcher.Matches(name)) matched.push_back(name);
  }
  if (remove) {
    for (const WString& value : matched) key->DeleteValue(value);
  }
  return !matched.empty();
}

}  // namespace solvix
