/*
 * Keeps a registry in memory as trees of shared nodes, one tree for each pair of root and view,
 * made when first touched. A test arranges state through AddKey, the Put methods, FailOpen and
 * DenyWrite, which go through Make and pass over the marks on keys. OpenKey and CreateKey honour
 * those marks and hand out CMemoryKey handles that remember the access asked for. A handle shares
 * ownership of its node, so after DeleteKeyTree it can still be called and answers
 * kErrorKeyDeleted. There is no locking, so use from several threads must be serialized by the
 * caller.
 */
#include "tests/support/registry_memory.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace solvix {

namespace {

constexpr ErrorCode kErrorKeyDeleted = 1018;  // ERROR_KEY_DELETED

// Orders children and values, so names that differ only in case meet in one entry. Enumeration
// follows this order, not the order of creation.
struct NoCaseLess {
  bool operator()(const WString& a, const WString& b) const { return CompareNoCase(a, b) < 0; }
};

// The components of a subkey path; empty ones (doubled or trailing
// separators) are passed over.
std::vector<WString> Components(WStringView subKey) {
  std::vector<WString> parts;
  for (WString& part : Split(subKey, u'\\')) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  // An empty path, or one of separators alone, gives an empty list: Find, Make and CreateKey take
  // it as the hive itself, DeleteKeyTree refuses it.
  return parts;
}

// Either bit is enough. A key marked by DenyWrite still opens for access that has neither.
bool WantsWrite(std::uint32_t access) { return (access & (kKeySetValue | kKeyCreateSubKey)) != 0; }

}  // namespace

// One key with its values and subkeys. Ownership runs from parent to child, with no pointer back
// that would form a cycle and keep removed trees alive.
struct CMemoryRegistry::Node {
  // The spelling used at creation, which EnumSubKey returns; empty for a hive.
  WString m_strName;
  std::map<WString, std::shared_ptr<Node>, NoCaseLess> m_mapChildren;
  std::map<WString, RegistryValue, NoCaseLess> m_mapValues;
  // Returned in place of a handle when this key is opened. It does not touch handles already open.
  ErrorCode m_dwOpenError = kErrorSuccess;
  // Checked on opening and again on each write, so it also stops handles opened before the mark
  // was set.
  bool m_bDenyWrite = false;
  // Never cleared: creating the same path again makes a new node, and old handles stay dead.
  bool m_bDeleted = false;

  // Goes through the whole subtree because a handle may be open on a key at any depth.
  void MarkDeleted() {
    m_bDeleted = true;
    for (auto& child : m_mapChildren) child.second->MarkDeleted();
  }

  // Writes the key, its values, then its subkeys, in map order, so the order of creation does not
  // show. Key names are lowered, value names keep their stored spelling, and the marks for errors
  // and denied writes are left out.
  void Dump(const std::string& path, std::string* out) const {
    *out += path + "\n";
    for (const auto& [name, value] : m_mapValues) {
      *out += path + " : \"" + ToUtf8(name) + "\" type " + std::to_string(value.m_dwType) + " [";
      static constexpr char kHex[] = "0123456789abcdef";
      for (const char c : value.m_data) {
        // A plain char may be signed; a byte such as 0xF0 would then shift to a negative index
        // into kHex.
        const auto b = static_cast<unsigned char>(c);
        *out += kHex[b >> 4];
        *out += kHex[b & 15];
      }
      *out += "]\n";
    }
    for (const auto& [name, child] : m_mapChildren) child->Dump(path + "\\" + ToUtf8(ToLower(name)), out);
  }
};

namespace {

using Node = CMemoryRegistry::Node;

class CMemoryKey final : public IRegistryKey {
 public:
  CMemoryKey(std::shared_ptr<Node> node, std::uint32_t access) : m_pNode(std::move(node)), m_dwAccess(access) {}

  // Fills in type and size even when the data is held back, so a caller can ask for the size
  // first. For a value of 10 bytes, bufferSize 0 succeeds with size 10 and no data, 4 gives
  // kErrorMoreData with the same size, and 10 or more also copies the data.
  ErrorCode QueryValue(WStringView name, std::uint32_t bufferSize, RegistryValue* value) const override {
    *value = RegistryValue();
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    if ((m_dwAccess & kKeyQueryValue) == 0) return kErrorAccessDenied;
    const auto it = m_pNode->m_mapValues.find(WString(name));
    if (it == m_pNode->m_mapValues.end()) return kErrorFileNotFound;
    value->m_dwType = it->second.m_dwType;
    value->m_dwSize = static_cast<std::uint32_t>(it->second.m_data.size());
    if (bufferSize == 0) return kErrorSuccess;
    if (value->m_dwSize > bufferSize) return kErrorMoreData;
    value->m_data = it->second.m_data;
    return kErrorSuccess;
  }

  ErrorCode SetValue(WStringView name, std::uint32_t type, std::string_view data) override {
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    if ((m_dwAccess & kKeySetValue) == 0 || m_pNode->m_bDenyWrite) return kErrorAccessDenied;
    // Creates the value or overwrites it. An overwritten value keeps the spelling of its first
    // write, which is what EnumValue returns.
    RegistryValue& value = m_pNode->m_mapValues[WString(name)];
    value.m_dwType = type;
    value.m_data = std::string(data);
    value.m_dwSize = static_cast<std::uint32_t>(data.size());
    return kErrorSuccess;
  }

  ErrorCode DeleteValue(WStringView name) override {
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    if ((m_dwAccess & kKeySetValue) == 0 || m_pNode->m_bDenyWrite) return kErrorAccessDenied;
    return m_pNode->m_mapValues.erase(WString(name)) ? kErrorSuccess : kErrorFileNotFound;
  }

  ErrorCode QueryInfo(RegistryKeyInfo* info) const override {
    *info = RegistryKeyInfo();
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    info->m_dwSubKeys = static_cast<std::uint32_t>(m_pNode->m_mapChildren.size());
    info->m_dwValues = static_cast<std::uint32_t>(m_pNode->m_mapValues.size());
    // Lengths are in UTF-16 units without a terminator; the maximum stays 0 when there are no
    // subkeys.
    for (const auto& child : m_pNode->m_mapChildren) {
      info->m_dwMaxSubKeyLen = std::max(info->m_dwMaxSubKeyLen, static_cast<std::uint32_t>(child.first.size()));
    }
    return kErrorSuccess;
  }

  ErrorCode EnumSubKey(std::uint32_t index, WString* name) const override {
    name->clear();
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    if ((m_dwAccess & kKeyEnumerateSubKeys) == 0) return kErrorAccessDenied;
    if (index >= m_pNode->m_mapChildren.size()) return kErrorNoMoreItems;
    // The index is a position in the sorted map, so adding or deleting a key between calls shifts
    // the ones after it. A caller that deletes while enumerating should go from the last index
    // down.
    auto it = m_pNode->m_mapChildren.begin();
    std::advance(it, index);
    *name = it->second->m_strName;
    return kErrorSuccess;
  }

  ErrorCode EnumValue(std::uint32_t index, WString* name) const override {
    name->clear();
    if (m_pNode->m_bDeleted) return kErrorKeyDeleted;
    if ((m_dwAccess & kKeyQueryValue) == 0) return kErrorAccessDenied;
    if (index >= m_pNode->m_mapValues.size()) return kErrorNoMoreItems;
    auto it = m_pNode->m_mapValues.begin();
    std::advance(it, index);
    *name = it->first;
    return kErrorSuccess;
  }

 private:
  std::shared_ptr<Node> m_pNode;
  std::uint32_t m_dwAccess;
};

}  // namespace

// Any value other than kRegistryView64 becomes kRegistryView32, so Hive has a definite view to
// fall back on.
CMemoryRegistry::CMemoryRegistry(std::uint32_t defaultView)
    : m_dwDefaultView(defaultView == kRegistryView64 ? kRegistryView64 : kRegistryView32) {}

CMemoryRegistry::~CMemoryRegistry() = default;

// Takes a whole access mask, since the other bits are masked off; bits that match neither view
// exactly mean the default view. It never returns null, and it adds the hive even from const
// methods, hence the cast. A mere lookup can therefore add a bare hive line to Dump.
std::shared_ptr<Node> CMemoryRegistry::Hive(RegistryRoot root, std::uint32_t view) const {
  std::uint32_t which = view & kKeyViewMask;
  if (which != kRegistryView64 && which != kRegistryView32) which = m_dwDefaultView;
  auto& hive = const_cast<CMemoryRegistry*>(this)->m_mapHives[{static_cast<int>(root), which}];
  if (!hive) hive = std::make_shared<Node>();
  return hive;
}

// Returns null as soon as a component is missing. Marks on the keys are not looked at; that is
// left to the callers.
std::shared_ptr<Node> CMemoryRegistry::Find(RegistryRoot root, WStringView subKey, std::uint32_t view) const {
  std::shared_ptr<Node> node = Hive(root, view);
  for (const WString& part : Components(subKey)) {
    const auto it = node->m_mapChildren.find(part);
    if (it == node->m_mapChildren.end()) return nullptr;
    node = it->second;
  }
  return node;
}

std::shared_ptr<Node> CMemoryRegistry::Make(RegistryRoot root, WStringView subKey, std::uint32_t view) {
  std::shared_ptr<Node> node = Hive(root, view);
  for (const WString& part : Components(subKey)) {
    // A new name starts as a null entry and must be filled at once, because the other walks use
    // children without a null check.
    auto& child = node->m_mapChildren[part];
    if (!child) {
      child = std::make_shared<Node>();
      child->m_strName = part;
    }
    node = child;
  }
  return node;
}

void CMemoryRegistry::AddKey(RegistryRoot root, WStringView subKey, std::uint32_t view) { Make(root, subKey, view); }

void CMemoryRegistry::PutValue(RegistryRoot root, WStringView subKey, WStringView name, std::uint32_t type,
                               std::string_view data, std::uint32_t view) {
  RegistryValue& value = Make(root, subKey, view)->m_mapValues[WString(name)];
  value.m_dwType = type;
  value.m_data = std::string(data);
  value.m_dwSize = static_cast<std::uint32_t>(data.size());
}

// Stores the low byte of each unit first and adds one two-byte terminator whatever the type,
// counted in the size: "AB" becomes 41 00 42 00 00 00, 6 bytes.
void CMemoryRegistry::PutString(RegistryRoot root, WStringView subKey, WStringView name, WStringView text,
                                std::uint32_t type, std::uint32_t view) {
  std::string data;
  for (const char16_t c : text) {
    data += static_cast<char>(c & 0xFF);
    data += static_cast<char>(c >> 8);
  }
  data.append(2, '\0');
  PutValue(root, subKey, name, type, data, view);
}

void CMemoryRegistry::PutDword(RegistryRoot root, WStringView subKey, WStringView name, std::uint32_t value,
                               std::uint32_t view) {
  std::string data(4, '\0');
  // Lowest byte first on any host: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  PutValue(root, subKey, name, kRegDword, data, view);
}

bool CMemoryRegistry::HasKey(RegistryRoot root, WStringView subKey, std::uint32_t view) const {
  return Find(root, subKey, view) != nullptr;
}

// Reads past access rights and buffer limits, unlike a handle's QueryValue. When it returns false,
// the caller's value is unchanged.
bool CMemoryRegistry::GetValue(RegistryRoot root, WStringView subKey, WStringView name, RegistryValue* value,
                               std::uint32_t view) const {
  const std::shared_ptr<Node> node = Find(root, subKey, view);
  if (!node) return false;
  const auto it = node->m_mapValues.find(WString(name));
  if (it == node->m_mapValues.end()) return false;
  *value = it->second;
  return true;
}

// Makes the key if it is not there, so the failure is not hidden by kErrorFileNotFound. Passing
// kErrorSuccess lifts it again.
void CMemoryRegistry::FailOpen(RegistryRoot root, WStringView subKey, ErrorCode code, std::uint32_t view) {
  Make(root, subKey, view)->m_dwOpenError = code;
}

// Also makes a missing key. Nothing here takes the mark back.
void CMemoryRegistry::DenyWrite(RegistryRoot root, WStringView subKey, std::uint32_t view) {
  Make(root, subKey, view)->m_bDenyWrite = true;
}

std::string CMemoryRegistry::Dump() const {
  std::string out;
  for (const auto& [which, hive] : m_mapHives) {
    hive->Dump("root" + std::to_string(which.first) + "/view" + std::to_string(which.second), &out);
  }
  return out;
}

// The access mask carries the view as well, so it goes to Find unchanged. Only the marks of the
// last key count: a key below a marked one still opens. A set open error wins over a denied write.
ErrorCode CMemoryRegistry::OpenKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                                   std::unique_ptr<IRegistryKey>* key) {
  key->reset();
  const std::shared_ptr<Node> node = Find(root, subKey, access);
  if (!node) return kErrorFileNotFound;
  if (node->m_dwOpenError != kErrorSuccess) return node->m_dwOpenError;
  if (node->m_bDenyWrite && WantsWrite(access)) return kErrorAccessDenied;
  *key = std::make_unique<CMemoryKey>(node, access);
  return kErrorSuccess;
}

// Opens the path and makes whatever part of its end is missing. Only the first missing component
// can be refused, since new nodes carry no marks, so a failed call never leaves half a path
// behind.
ErrorCode CMemoryRegistry::CreateKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                                     std::unique_ptr<IRegistryKey>* key, bool* created) {
  key->reset();
  if (created) *created = false;
  std::shared_ptr<Node> node = Hive(root, access);
  bool made = false;
  for (const WString& part : Components(subKey)) {
    const auto it = node->m_mapChildren.find(part);
    if (it != node->m_mapChildren.end()) {
      node = it->second;
      made = false;
      continue;
    }
    if (node->m_bDenyWrite || node->m_dwOpenError != kErrorSuccess) {
      return node->m_dwOpenError != kErrorSuccess ? node->m_dwOpenError : kErrorAccessDenied;
    }
    auto child = std::make_shared<Node>();
    child->m_strName = part;
    node->m_mapChildren[part] = child;
    node = child;
    made = true;
  }
  if (node->m_dwOpenError != kErrorSuccess) return node->m_dwOpenError;
  if (node->m_bDenyWrite && WantsWrite(access)) return kErrorAccessDenied;
  // True only if the last component was new: the first call for A\B reports true, a second one
  // false.
  if (created) *created = made;
  *key = std::make_unique<CMemoryKey>(node, access);
  return kErrorSuccess;
}

// Removes a key with everything below it. Denied writes count on the key itself and on its parent,
// not on keys deeper down, which go with the tree.
ErrorCode CMemoryRegistry::DeleteKeyTree(RegistryRoot root, WStringView subKey, std::uint32_t view) {
  const std::vector<WString> parts = Components(subKey);
  if (parts.empty()) return kErrorAccessDenied;  // a root is never removed
  std::shared_ptr<Node> up = Hive(root, view);
  // Stops at the parent: for A\B\C it walks A and B and leaves C to the lookup that follows.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto it = up->m_mapChildren.find(parts[i]);
    if (it == up->m_mapChildren.end()) return kErrorFileNotFound;
    up = it->second;
  }
  const auto it = up->m_mapChildren.find(parts.back());
  if (it == up->m_mapChildren.end()) return kErrorFileNotFound;
  if (it->second->m_bDenyWrite || up->m_bDenyWrite) return kErrorAccessDenied;
  // Must come before the erase, which invalidates the iterator and drops the tree's reference;
  // handles still open on these nodes need the flag to report the deletion.
  it->second->MarkDeleted();
  up->m_mapChildren.erase(it);
  return kErrorSuccess;
}

}  // namespace solvix
