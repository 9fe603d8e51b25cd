// Every registry keyword: keys and values that exist or not, what a value
// holds, subkeys by name, the two creation probes, the one repair
// (is_exist_remove_regvalue), shell folders, start-up entries and the
// install folder of a product.
//
// Views: the scanner has always been a 32-bit program, and the rules were
// written for what such a program sees. Checks that read the native view ask
// for it (KEY_WOW64_64KEY); all others ask for the redirected 32-bit view
// explicitly, so a 64-bit build of the scanner reads the same keys.
#include "checks/registry/registry_checks.h"

#include "checks/common/check_base.h"
#include "engine/variable_mgr.h"
#include "platform/file_system.h"

namespace solvix {

namespace {

constexpr std::uint32_t kNativeView = kRegistryView64;
constexpr std::uint32_t kRedirectedView = kRegistryView32;
constexpr std::uint32_t kReadNative = kKeyRead | kNativeView;
constexpr std::uint32_t kReadRedirected = kKeyRead | kRedirectedView;
constexpr std::uint32_t kReadWriteRedirected = kKeyRead | kKeyWrite | kRedirectedView;
constexpr std::size_t kTextChars = 4096;
constexpr std::uint32_t kPresenceProbeBytes = 4;
constexpr std::uint32_t kRemoveProbeBytes = 520;
constexpr std::uint32_t kStartupApprovedBytes = 1040;
constexpr std::uint32_t kStartupEnabled = 2;
constexpr WStringView kRunKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr WStringView kStartupApprovedKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

bool Present(ErrorCode queryResult) { return queryResult == kErrorSuccess || queryResult == kErrorMoreData; }

// Parses, expands every string but the operator, and splits the key.
struct Location {
  RegistryRoot root = RegistryRoot::kLocalMachine;
  WString subKey;
};

ErrorCode ExpandLocation(const CTroubleContext* context, const WString& keyText, Location* location) {
  return ParseRegistryLocation(ExpandParam(context, keyText), &location->root, &location->subKey);
}

// A report lists keys by their whole text ("hklm\software\x"), so the
// report forms do not split the location: the expanded text, trailing
// backslashes removed, is the key; a value is the key, a backslash and the
// value name (an empty name for the default value).
WString ReportKey(const CTroubleContext* context, const WString& keyText) {
  return TrimRightChars(ExpandParam(context, keyText), u"\\");
}
WString ReportValue(const CTroubleContext* context, const WString& keyText, const WString& name) {
  return ReportKey(context, keyText) + u"\\" + ExpandParam(context, name);
}

// The number of a compare_regvalue_dword line: hexadecimal after "0x", else
// decimal. False when no number reads.
bool ReadDwordValue(const WString& number, std::uint32_t* expected) {
  if (number.size() >= 3 && number[0] == u'0' && (number[1] == u'x' || number[1] == u'X')) {
    return ScanHex(number, expected);
  }
  std::int32_t decimal = 0;
  if (!ScanDecimal(number, &decimal)) return false;
  *expected = static_cast<std::uint32_t>(decimal);
  return true;
}

bool IsDwordOperator(WStringView op) { return IsNumericOperator(op) || op == u"&" || op == u"!&"; }

bool CompareDword(const WString& op, std::uint32_t actual, std::uint32_t expected) {
  if (op == u"&") return (actual & expected) == expected;
  if (op == u"!&") return (actual & expected) != expected;
  bool result = false;
  CompareNumbers(op, actual, expected, &result);
  return result;
}

// Keys and values that exist or not, in the redirected view. A key that does
// not open is an outcome, never an error.
class CKeyPresence : public CKeyword_Base {
 public:
  CKeyPresence(const KeywordDecl& decl, bool wantValue, bool wantPresent)
      : CKeyword_Base(decl), m_bValue(wantValue), m_bPresent(wantPresent) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    Location location;
    ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    std::unique_ptr<IRegistryKey> key;
    bool found = Platform(context).m_pRegistry->OpenKey(location.root, location.subKey, kReadRedirected, &key) ==
                 kErrorSuccess;
    if (found && m_bValue) {
      RegistryValue value;
      found = Present(key->QueryValue(ExpandParam(context, strings[1]), kPresenceProbeBytes, &value));
    }
    *outcome = found == m_bPresent;
    return kErrorSuccess;
  }

  // Only the exist_ keywords have a report form (their rows say so): a
  // report lists what it found, not what it looked for.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportRegistryView* report = Report(context);
    if (!report) return kErrorNotSupported;
    if (!m_bValue) {
      std::uint32_t status = 0;
      *outcome = report->GetRegKey(ReportKey(context, strings[0]), &status);
      return kErrorSuccess;
    }
    const WString valuePath = ReportValue(context, strings[0], strings[1]);
    std::uint32_t number = 0;
    WString text;
    *outcome = report->GetRegDword(valuePath, &number) || report->GetRegString(valuePath, &text);
    return kErrorSuccess;
  }

 private:
  bool m_bValue;
  bool m_bPresent;
};

// A REG_DWORD value against a number. The live form swallows a parameter
// text that does not parse, an unknown root and a number that does not read:
// it returns 0 and decides nothing.
class CKeyword_compare_regvalue_dword final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& op = strings[2];
    const WString keyText = ExpandParam(context, strings[0]);
    const WString name = ExpandParam(context, strings[1]);
    Location location;
    const ErrorCode err = ParseRegistryLocation(keyText, &location.root, &location.subKey);
    if (err != kErrorSuccess) {
      // Only the text without a separator is a bad line; an unknown root is not.
      const WString trimmed = TrimRightChars(keyText, u"\\");
      return trimmed.find(u'\\') == WString::npos ? kErrorBadFormat : kErrorSuccess;
    }
    std::unique_ptr<IRegistryKey> key;
    std::uint32_t actual = 0;
    if (Platform(context).m_pRegistry->OpenKey(location.root, location.subKey, kReadNative, &key) != kErrorSuccess ||
        ReadRegistryDword(*key, name, &actual) != kErrorSuccess) {
      *outcome = false;
      return kErrorSuccess;
    }
    std::uint32_t expected = 0;
    if (!ReadDwordValue(strings[3], &expected)) return kErrorSuccess;
    *outcome = CompareDword(op, actual, expected);
    return kErrorSuccess;
  }

  // The report form passes every parse error on.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportRegistryView* report = Report(context);
    if (!report) return kErrorNotSupported;
    const WString& op = strings[2];
    std::uint32_t actual = 0;
    if (!report->GetRegDword(ReportValue(context, strings[0], strings[1]), &actual)) return kErrorNotFound;
    std::uint32_t expected = 0;
    if (!ReadDwordValue(strings[3], &expected)) return kErrorBadFormat;
    *outcome = CompareDword(op, actual, expected);
    return kErrorSuccess;
  }
};

// A string value against a text, both expanded: variables stored in the data
// ("%windir%\x") are resolved before the comparison.
class CKeyword_compare_regvalue_sz final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& op = strings[2];
    Location location;
    ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    const WString name = ExpandParam(context, strings[1]);
    std::unique_ptr<IRegistryKey> key;
    err = Platform(context).m_pRegistry->OpenKey(location.root, location.subKey, kReadNative, &key);
    if (err != kErrorSuccess) return err;
    WString stored;
    err = ReadRegistryText(*key, name, kTextChars, &stored);
    if (err != kErrorSuccess) return err;
    bool result = false;
    err = CompareStrings(op, ExpandParam(context, stored), ExpandParam(context, strings[3]), &result);
    if (err != kErrorSuccess) return err;
    *outcome = result;
    return kErrorSuccess;
  }

  // The report form takes "find" in any case, compares the text as the
  // report recorded it (not expanded), and knows the operator is wrong only
  // after the lookup.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportRegistryView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString stored;
    if (!report->GetRegString(ReportValue(context, strings[0], strings[1]), &stored)) return kErrorNotFound;
    const WString expected = ExpandParam(context, strings[3]);
    const WString& op = strings[2];
    if (op == u"==") {
      *outcome = EqualsNoCase(stored, expected);
    } else if (op == u"!=") {
      *outcome = !EqualsNoCase(stored, expected);
    } else if (EqualsNoCase(op, u"find")) {
      *outcome = ToLower(stored).find(ToLower(expected)) != WString::npos;
    } else {
      return kErrorBadFormat;
    }
    return kErrorSuccess;
  }
};

// A subkey whose own name contains a text, within a depth below a key.
class CKeyword_find_regkey final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    std::int32_t depth = 0;
    if (!ScanDecimal(strings[2], &depth)) return kErrorBadFormat;
    Location location;
    const ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    // A depth of INT_MIN must not wrap round to a deep walk.
    *outcome = FindSubKey(*Platform(context).m_pRegistry, location.root, location.subKey, ToLower(strings[1]),
                          std::int64_t{depth} - 1);
    return kErrorSuccess;
  }

 private:
  static bool FindSubKey(IRegistry& registry, RegistryRoot root, const WString& path, const WString& text,
                         std::int64_t depthLeft) {
    if (path.empty()) return false;
    std::unique_ptr<IRegistryKey> key;
    if (registry.OpenKey(root, path, kReadRedirected, &key) != kErrorSuccess) return false;
    RegistryKeyInfo info;
    if (key->QueryInfo(&info) != kErrorSuccess) return false;
    WString name;
    for (std::uint32_t index = 0; index < info.m_dwSubKeys && key->EnumSubKey(index, &name) == kErrorSuccess;
         ++index) {
      if (ToLower(name).find(text) != WString::npos) return true;
      if (depthLeft > 0 && FindSubKey(registry, root, Format(u"%s\\%s", path, name), text, depthLeft - 1)) return true;
    }
    return false;
  }
};

// Removes a value that should not be there. In a verify run it does all but
// the removal: the outcome says the value would have been removed.
class CKeyword_exist_remove_regvalue final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    Location location;
    ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    const WString name = ExpandParam(context, strings[1]);
    *outcome = false;
    std::unique_ptr<IRegistryKey> key;
    if (Platform(context).m_pRegistry->OpenKey(location.root, location.subKey, kReadWriteRedirected, &key) !=
        kErrorSuccess) {
      return kErrorSuccess;
    }
    RegistryValue value;
    if (!Present(key->QueryValue(name, kRemoveProbeBytes, &value))) return kErrorSuccess;
    *outcome = MayChangeSystem(context) ? Present(key->DeleteValue(name)) : true;
    return kErrorSuccess;
  }
};

// The creation probes. The walk opens each prefix of the key for writing
// and notes the first one that is missing; whatever the probe makes below it
// is removed again with that key's whole subtree.
struct ProbeWalk {
  bool denied = false;
  WString firstMissing;  // empty when the whole key existed
};

ErrorCode WalkKeyPrefixes(IRegistry& registry, const Location& location, ProbeWalk* walk) {
  const WString path = location.subKey + u"\\";
  for (std::size_t cut = path.find(u'\\'); cut != WString::npos; cut = path.find(u'\\', cut + 1)) {
    const WString prefix = path.substr(0, cut);
    std::unique_ptr<IRegistryKey> key;
    const ErrorCode err = registry.OpenKey(location.root, prefix, kReadWriteRedirected, &key);
    if (err == kErrorFileNotFound) {
      walk->firstMissing = prefix;
      return kErrorSuccess;
    }
    if (err == kErrorAccessDenied) {
      walk->denied = true;
      continue;
    }
    if (err != kErrorSuccess) return err;
  }
  return kErrorSuccess;
}

class CCreateProbe : public CKeyword_Base {
 public:
  CCreateProbe(const KeywordDecl& decl, bool value) : CKeyword_Base(decl), m_bValue(value) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    Location location;
    ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    const WString name = m_bValue ? ExpandParam(context, strings[1]) : WString();

    IRegistry& registry = *Platform(context).m_pRegistry;
    ProbeWalk walk;
    err = WalkKeyPrefixes(registry, location, &walk);
    if (err != kErrorSuccess) return err;

    bool cannot = walk.denied;
    bool madeValue = false;
    if (!cannot) {
      std::unique_ptr<IRegistryKey> key;
      if (registry.CreateKey(location.root, location.subKey, kReadWriteRedirected, &key) != kErrorSuccess) {
        cannot = true;
      } else if (m_bValue) {
        cannot = !WriteProbeValue(*key, name, &madeValue);
      }
      if (!walk.firstMissing.empty()) {
        key.reset();
      } else if (madeValue) {
        key->DeleteValue(name);
      }
    }
    if (!walk.firstMissing.empty()) registry.DeleteKeyTree(location.root, walk.firstMissing, kRedirectedView);
    *outcome = cannot;
    return kErrorSuccess;
  }

  // A report cannot try: it tells whether the collector was denied the key
  // (a value probe) or the key's parent (a key probe).
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportRegistryView* report = Report(context);
    if (!report) return kErrorNotSupported;
    // The value probe asks about the key itself: a report records no rights
    // of a value of its own.
    WString key = ReportKey(context, strings[0]);
    if (!m_bValue) {
      const std::size_t cut = key.rfind(u'\\');
      if (cut == WString::npos) return kErrorBadFormat;
      key.resize(cut);
    }
    std::uint32_t status = 0;
    *outcome = report->GetRegKey(key, &status) && status == kErrorAccessDenied;
    return kErrorSuccess;
  }

 private:
  // The probe writes REG_DWORD 0. A value that is already there is written
  // back with its own type and data instead, so the probe tests the same
  // right without replacing or losing it.
  static bool WriteProbeValue(IRegistryKey& key, const WString& name, bool* madeValue) {
    RegistryValue existing;
    ErrorCode err = key.QueryValue(name, 0, &existing);
    if (err == kErrorSuccess) err = key.QueryValue(name, existing.m_dwSize, &existing);
    if (err == kErrorSuccess) return key.SetValue(name, existing.m_dwType, existing.m_data) == kErrorSuccess;
    if (err != kErrorFileNotFound) return false;
    *madeValue = key.SetValue(name, kRegDword, std::string(4, '\0')) == kErrorSuccess;
    return *madeValue;
  }

  bool m_bValue;
};

// A shell-folder value that does not name an existing folder. The text is
// taken as stored: a value that begins with an environment reference counts
// as no folder.
class CKeyword_check_special_folder final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    Location location;
    ErrorCode err = ExpandLocation(context, strings[0], &location);
    if (err != kErrorSuccess) return err;
    std::unique_ptr<IRegistryKey> key;
    err = Platform(context).m_pRegistry->OpenKey(location.root, location.subKey, kReadNative, &key);
    if (err != kErrorSuccess) return err;
    WString folder;
    err = ReadRegistryText(*key, ExpandParam(context, strings[1]), kTextChars, &folder);
    if (err != kErrorSuccess) return err;
    FileStatus status;
    *outcome = folder.empty() || Platform(context).m_pFiles->GetStatus(folder, &status) != kErrorSuccess ||
               !status.IsDirectory();
    return kErrorSuccess;
  }
};

// A program that should start with Windows from the machine-wide Run key,
// but is missing there or (Windows 8 and later) was switched off.
class CKeyword_check_start_type final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString name = ExpandParam(context, strings[0]);
    IRegistry& registry = *Platform(context).m_pRegistry;
    std::unique_ptr<IRegistryKey> run;
    RegistryValue value;
    if (registry.OpenKey(RegistryRoot::kLocalMachine, kRunKey, kReadNative, &run) != kErrorSuccess ||
        !Present(run->QueryValue(name, kPresenceProbeBytes, &value))) {
      *outcome = true;
      return kErrorSuccess;
    }
    // Present in the Run key: before Windows 8 (or on a system that does
    // not say) nothing can have switched it off.
    *outcome = false;
    OsVersion version;
    if (!Platform(context).m_pOs->GetOsVersion(&version)) return kErrorSuccess;
    const bool windows8OrLater = version.m_dwMajor > 6 || (version.m_dwMajor == 6 && version.m_dwMinor >= 2);
    if (!windows8OrLater) return kErrorSuccess;
    std::unique_ptr<IRegistryKey> approved;
    if (registry.OpenKey(RegistryRoot::kLocalMachine, kStartupApprovedKey, kReadNative, &approved) == kErrorSuccess &&
        approved->QueryValue(name, kStartupApprovedBytes, &value) == kErrorSuccess) {
      std::uint32_t state = 0;
      for (std::size_t i = std::min<std::size_t>(value.m_data.size(), 4); i-- > 0;) {
        state = (state << 8) | static_cast<unsigned char>(value.m_data[i]);
      }
      *outcome = state != kStartupEnabled;
    }
    return kErrorSuccess;
  }
};

// Reads a product's install folder into the variable that "%installpath%"
// names for that product. It decides nothing.
class CKeyword_installpath final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome*) override {
    const WString text = ExpandParam(context, strings[0]);
    const std::size_t first = text.find(u'\\');
    const std::size_t last = text.rfind(u'\\');
    if (first == WString::npos) return kErrorBadFormat;
    RegistryRoot root;
    if (!ParseRegistryRoot(WStringView(text).substr(0, first), &root, RootNames::kShortOnly)) return kErrorBadFormat;
    const WString subKey = last > first ? text.substr(first + 1, last - first - 1) : WString();
    std::unique_ptr<IRegistryKey> key;
    ErrorCode err = Platform(context).m_pRegistry->OpenKey(root, subKey, kReadNative, &key);
    if (err != kErrorSuccess) return err;
    WString folder;
    err = ReadRegistryText(*key, WStringView(text).substr(last + 1), kTextChars, &folder);
    if (err != kErrorSuccess) return err;
    StoreInstallPath(context, folder);
    return kErrorSuccess;
  }

  // The report form asks for the whole text, as written in the rule.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome*) override {
    const IReportRegistryView* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString folder;
    if (!report->GetRegString(ToLower(strings[0]), &folder)) return kErrorNotFound;
    StoreInstallPath(context, folder);
    return kErrorSuccess;
  }

 private:
  static void StoreInstallPath(CTroubleContext* context, const WString& folder) {
    if (context->m_pEnv && context->m_pEnv->m_pVariableMgr) {
      context->m_pEnv->m_pVariableMgr->SetVariable(Format(u"installpath_%s", context->m_strProduct),
                                                   TrimRightChars(folder, u"\\"));
    }
  }
};

constexpr KeywordDecl kRegistryKeywords[] = {
    {u"exist_regkey", true, CheckForms::kBoth, true, "SZ", &Make<CKeyPresence, false, true>},
    {u"not_exist_regkey", true, CheckForms::kLive, true, "SZ", &Make<CKeyPresence, false, false>},
    {u"exist_regvalue", true, CheckForms::kBoth, true, "SZ_SZ", &Make<CKeyPresence, true, true>},
    {u"not_exist_regvalue", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyPresence, true, false>},
    {u"compare_regvalue_sz", true, CheckForms::kBoth, true, "SZ_SZ_COMPARE_SZ", &Make<CKeyword_compare_regvalue_sz>,
     nullptr, &IsStringOperatorAnyCaseFind, OperatorCheck::kLateInReport},
    {u"compare_regvalue_dword", true, CheckForms::kBoth, true, "SZ_SZ_COMPARE_NORMAL",
     &Make<CKeyword_compare_regvalue_dword>, &IsDwordOperator, nullptr, OperatorCheck::kFirst, true},
    {u"find_regkey", true, CheckForms::kLive, true, "SZ, SZ, bare word", &Make<CKeyword_find_regkey>},
    {u"is_exist_remove_regvalue", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_exist_remove_regvalue>},
    {u"can_not_create_regkey", true, CheckForms::kBoth, true, "SZ", &Make<CCreateProbe, false>},
    {u"can_not_create_regvalue", true, CheckForms::kBoth, true, "SZ_SZ", &Make<CCreateProbe, true>},
    {u"check_special_folder", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_check_special_folder>},
    {u"check_start_type", true, CheckForms::kLive, true, "SZ", &Make<CKeyword_check_start_type>},
    {u"installpath", false, CheckForms::kBoth, true, "SZ", &Make<CKeyword_installpath>},
};

}  // namespace

std::span<const KeywordDecl> RegistryKeywords() { return kRegistryKeywords; }

}  // namespace solvix
