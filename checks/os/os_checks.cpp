// Every platform keyword. check_os and check_processor_arch describe this
// computer only; ie and check_memory also read a report (its Internet
// Explorer version and its free page-table count).
//
// check_os and check_processor_arch split their text at every comma
// themselves: no parameter manager, no trimming, no variables, so a blank
// beside a comma is part of the name or operator it touches.
#include "checks/os/os_checks.h"

#include "checks/common/check_base.h"
#include "checks/common/scan_format.h"
#include "checks/os/os_code.h"
#include "engine/param_mgr.h"
#include "platform/registry.h"

namespace solvix {

namespace {

constexpr WStringView kIeKey = u"Software\\Microsoft\\Internet Explorer";
constexpr std::size_t kIeVersionChars = 4096;

// first system, operator, second system. "<=" and "<" ask whether this
// system lies in the range (closed, or open at both ends); "==" and "!="
// compare with the first system alone, though the second must be written.
class CKeyword_check_os final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WStringArray parts;
    SplitText(strings[0], u',', &parts);
    if (parts.size() < 3) return kErrorBadFormat;
    const WString& op = parts[1];
    const bool range = op == u"<=" || op == u"=<";
    if (!range && op != u"<" && op != u"==" && op != u"!=") return kErrorBadFormat;
    std::int32_t current = 0;
    std::int32_t servicePack = 0;
    GetOsCode(*Platform(context).m_pOs, &current, &servicePack);  // a failure leaves 0
    const std::int32_t first = OsCodeFromName(parts[0]);
    const std::int32_t second = OsCodeFromName(parts[2]);
    if (range) {
      *outcome = first <= current && current <= second;
    } else if (op == u"<") {
      *outcome = first < current && current < second;
    } else if (op == u"==") {
      *outcome = current == first;
    } else {
      *outcome = current != first;
    }
    return kErrorSuccess;
  }
};

// Names of the architectures, ignoring case; true when one names this
// machine's own (a 32-bit program on a 64-bit system still sees x64).
class CKeyword_check_processor_arch final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    static constexpr struct {
      WStringView name;
      std::uint16_t architecture;
    } kArchitectures[] = {{u"x86", kProcessorX86}, {u"x64", kProcessorX64}, {u"ia64", kProcessorIa64}};
    WStringArray parts;
    SplitText(strings[0], u',', &parts);
    const std::uint16_t native = Platform(context).m_pOs->GetNativeProcessorArchitecture();
    bool named = false;
    for (const WString& part : parts) {
      for (const auto& entry : kArchitectures) {
        if (EqualsNoCase(part, entry.name) && entry.architecture == native) named = true;
      }
    }
    *outcome = named;
    return kErrorSuccess;
  }
};

// a.b.c.d with each part cut to 16 bits, packed so that one comparison
// orders the parts in turn. `minParts` numbers may stand for four (the
// missing ones are 0); any other count is not a version.
bool ReadVersion(WStringView text, std::size_t minParts, std::uint64_t* packed) {
  std::int32_t parts[4] = {0, 0, 0, 0};
  const std::size_t read = ScanFormat(text, u"%d.%d.%d.%d", parts, 4);
  if (read != 4 && read != minParts) return false;
  *packed = 0;
  for (const std::int32_t part : parts) *packed = (*packed << 16) | (static_cast<std::uint32_t>(part) & 0xFFFF);
  return true;
}

// "version", an operator and a version a.b.c.d; the installed version is on
// the left. An installed version text of two numbers ("9.0") counts as a.b.0.0.
class CKeyword_ie final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    if (const ErrorCode err = CheckSubject(strings); err != kErrorSuccess) return err;
    std::unique_ptr<IRegistryKey> key;
    // No view flag: a 32-bit program reads the redirected view, where the
    // 32-bit browser keeps its version.
    ErrorCode err = Platform(context).m_pRegistry->OpenKey(RegistryRoot::kLocalMachine, kIeKey, kKeyRead, &key);
    if (err != kErrorSuccess) return err;
    // From Internet Explorer 10 on, "Version" holds 9.x for old installers
    // and the browser's own version is "svcVersion"; an older browser has
    // only "Version".
    WString installed;
    err = ReadRegistryText(*key, u"svcVersion", kIeVersionChars, &installed);
    if (err == kErrorFileNotFound) err = ReadRegistryText(*key, u"Version", kIeVersionChars, &installed);
    if (err != kErrorSuccess) return err;
    return Compare(installed, strings, outcome);
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportViews* report = Report(context);
    if (!report) return kErrorNotSupported;
    if (const ErrorCode err = CheckSubject(strings); err != kErrorSuccess) return err;
    return Compare(report->GetIeVersion(), strings, outcome);
  }

 private:
  static ErrorCode CheckSubject(const WStringArray& strings) {
    return EqualsNoCase(strings[0], u"version") ? kErrorSuccess : kErrorBadFormat;
  }

  static ErrorCode Compare(WStringView installedText, const WStringArray& strings, CheckOutcome* outcome) {
    std::uint64_t installed = 0;
    std::uint64_t wanted = 0;
    if (!ReadVersion(installedText, 2, &installed) || !ReadVersion(strings[2], 4, &wanted)) return kErrorBadFormat;
    bool result = false;
    const ErrorCode err = CompareNumbers(strings[1], installed, wanted, &result);
    if (err == kErrorSuccess) *outcome = result;
    return err;
  }
};

// "FreeSystemPageTableEntries": true when the system has at most 10000 free
// system page-table entries left. A system that cannot be asked, or whose
// answer keeps no kernel memory at all (not one page in either pool: Wine
// answers the class that way, leaving every kernel count 0), leaves the
// trouble not judged: its 0 is no count of free entries.
class CKeyword_check_memory final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    if (const ErrorCode err = CheckSubject(strings); err != kErrorSuccess) return err;
    KernelMemoryCounts counts;
    if (const ErrorCode err = Platform(context).m_pOs->QueryKernelMemoryCounts(&counts); err != kErrorSuccess) {
      context->m_strLack = u"the system does not give its free system page-table entries";
      return err;
    }
    if (counts.m_dwPagedPoolPages == 0 && counts.m_dwNonPagedPoolPages == 0) {
      context->m_strLack = u"the system keeps no count of its kernel memory (no page in either pool)";
      return kErrorNotFound;
    }
    *outcome = counts.m_dwFreeSystemPtes <= static_cast<std::uint32_t>(kLowFreeSystemPtes);
    return kErrorSuccess;
  }

  // A report without the count (-1) is not short either.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportViews* report = Report(context);
    if (!report) return kErrorNotSupported;
    if (const ErrorCode err = CheckSubject(strings); err != kErrorSuccess) return err;
    const std::int32_t freePtes = report->GetFreeSystemPtes();
    *outcome = freePtes >= 0 && freePtes <= kLowFreeSystemPtes;
    return kErrorSuccess;
  }

 private:
  static ErrorCode CheckSubject(const WStringArray& strings) {
    return EqualsNoCase(strings[0], u"FreeSystemPageTableEntries") ? kErrorSuccess : kErrorBadFormat;
  }
};

constexpr KeywordDecl kOsKeywords[] = {
    {u"ie", true, CheckForms::kBoth, true, "SZ_COMPARE_NORMAL: \"version\" op a.b.c.d", &Make<CKeyword_ie>, nullptr,
     nullptr, OperatorCheck::kLate},
    {u"check_memory", true, CheckForms::kBoth, true, "NORMAL: FreeSystemPageTableEntries",
     &Make<CKeyword_check_memory>},
    {u"check_os", true, CheckForms::kLive, true, "system,op,system", &Make<CKeyword_check_os>},
    {u"check_processor_arch", true, CheckForms::kLive, true, "arch[,arch...]",
     &Make<CKeyword_check_processor_arch>},
};

}  // namespace

std::span<const KeywordDecl> OsKeywords() { return kOsKeywords; }

}  // namespace solvix
