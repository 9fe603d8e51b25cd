// Rule variables: names between percent signs ("%windir%", "%installpath%")
// that checks expand before they use a path or a registry location.
//
// Keys are stored with their percent signs and compared exactly; references
// are lower-cased before the lookup, so callers set lower-case names.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "text/text.h"

namespace solvix {

class IShellFolders;

// The next percent sign of `text` at or after `from`, in *open, and what it
// opens: the closing sign of its reference in *close, open + 1 for "%%" (one
// percent sign of its own), npos when the reference is never closed. False
// when no percent sign follows.
bool NextPercentReference(WStringView text, std::size_t from, std::size_t* open, std::size_t* close);

class CVariableMgr {
 public:
  CVariableMgr() = default;
  CVariableMgr(const CVariableMgr&) = delete;
  CVariableMgr& operator=(const CVariableMgr&) = delete;

  void Clear();
  // Clear, then the folders of this computer. A folder the system cannot
  // give leaves its variables unset; "%temp%" is always set when the
  // temporary folder can be read.
  void InitLive(IShellFolders& folders);

  // Stores `value` under "%" + name + "%". The name is used as given.
  bool SetVariable(WStringView name, WStringView value);
  // The value stored under "%" + name + "%"; false when there is none.
  bool GetVariable(WStringView name, WString* value) const;

  // Expands every reference of `text`. "%%" stands for one percent sign;
  // "%installpath%" means the install folder of `product` (nothing when the
  // product has none); "%any_name%" gives a fresh unique name; an unknown
  // reference stays in the text, lower-cased. False, with an empty result,
  // when a percent sign is never closed.
  bool Expand(WStringView product, WStringView text, WString* result);
  bool Expand(WStringView text, WString* result) { return Expand(WStringView(), text, result); }

  // Sixteen lower-case hexadecimal digits: a counter and the tick count.
  // Two names from one manager never repeat.
  WString UniqueName();

 private:
  std::map<WString, WString> m_mapVariables;
  std::mutex m_csUniqueName;
  std::uint32_t m_nUniqueCounter = 0;
};

}  // namespace solvix
