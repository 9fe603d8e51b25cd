// What the report forms of the checks may ask of a loaded report, one small
// view per check family. A family includes this header, never the reader:
// the reader (CQrnRptInfo) answers every view, and tests may answer one.
//
// Every query lower-cases its argument (C-locale folding) and never trims it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/errors.h"
#include "report/event_log_info.h"
#include "report/report_time.h"
#include "text/text.h"

namespace solvix {

// The sections whose rows the questions below are answered from.
enum class ReportSection : std::uint8_t {
  kProducts,
  kFiles,
  kRegistry,
  kDocuments,
  kProcesses,  // processes and modules
  kEnvironment,
  kBrowser,
  kNetwork,
  kServices,
  kInstalled,  // installed programs
  kWinsock,
  kMiscellaneous,
};
inline constexpr std::size_t kReportSectionCount = 12;

// A section's name in messages ("Services").
inline constexpr std::array<const char16_t*, kReportSectionCount> kReportSectionNames = {
    u"Products", u"Files",    u"Registry", u"Documents",          u"Processes and Modules", u"Environment",
    u"Internet Explorer",     u"Network",  u"Services",           u"Installed Programs",    u"Winsock",
    u"Miscellaneous"};

// A check that had to answer "not there" from a section the report does not
// hold whole returns this and decides nothing: the trouble is not judged,
// rather than judged on an empty table (ERROR_HANDLE_EOF: the reader came to
// the end of the report without the rows the question needs).
inline constexpr ErrorCode kErrorReportLacksSection = kErrorHandleEof;

struct ReportSectionRecord {
  bool bPresent = false;  // its label was found
  bool bWhole = false;    // the "=" line that closes it was read
  std::size_t nRows = 0;  // its data lines (not empty, "-", "^:" or "=" lines)
  std::size_t nSkipped = 0;  // of them, lines its reader kept nothing of
};

// What a report holds, and whether its file ended as a collector ends one.
struct ReportContents {
  std::array<ReportSectionRecord, kReportSectionCount> arrSections{};
  bool bOddByte = false;       // a UTF-16 file with an odd number of bytes
  bool bLastLineOpen = false;  // the last line has no line end
  bool bCutInSection = false;  // the file ends before the "=" line that closes the section under way

  // The file ended early: sections after the cut are lost, and the one under
  // way is partial.
  bool IsTruncated() const { return bOddByte || bLastLineOpen || bCutInSection; }
  const ReportSectionRecord& Section(ReportSection section) const {
    return arrSections[static_cast<std::size_t>(section)];
  }
  // Why a question about the section cannot be answered "not there"
  // ("the report holds no Services section"); empty when it can.
  WString Lack(ReportSection section) const;
};

// "the report is truncated: it ends inside its Services section, ..."; empty
// for a report that is not.
WString DescribeTruncation(const ReportContents& contents);

class IReportContentsView {
 public:
  virtual const ReportContents& GetContents() const = 0;
  // The first section that a question since the last call had to answer
  // "not there" from while the report does not hold it whole; the call
  // clears it. A check that asked such a question cannot be judged.
  virtual std::optional<ReportSection> TakeLack() const = 0;

 protected:
  ~IReportContentsView() = default;
};

class IReportRegistryView {
 public:
  // Key paths and value paths as the report writes them: "hklm\software\x"
  // and "hklm\software\x\value" ("hklm\software\x\" for the default value).
  // *status is 0, or the access error the collector met on the key.
  virtual bool GetRegKey(WStringView keyPath, std::uint32_t* status) const = 0;
  virtual bool GetRegDword(WStringView valuePath, std::uint32_t* value) const = 0;
  virtual bool GetRegString(WStringView valuePath, WString* value) const = 0;

 protected:
  ~IReportRegistryView() = default;
};

class IReportFileView {
 public:
  // A full path in files, processes, modules or services by image path; else
  // its file name in the name tables of the same four.
  virtual bool ExistsFile(WStringView path) const = 0;
  // Attribute letters of the file row as Win32 attribute bits (a c d h n o r p f s t).
  virtual bool GetFileAttr(WStringView path, std::uint32_t* attributes) const = 0;
  // The size column without its thousands separators. 64-bit: files of 2 GB
  // and more are common on the machines we read.
  virtual bool GetFileSize(WStringView path, std::uint64_t* size) const = 0;
  // The version column as four numbers: "a.b.c.d", "a.b.c", "a.b" or
  // "a,b,c,d", spaces removed, "[r:...]" preferred. False leaves the parts alone.
  virtual bool GetFileVersion(WStringView path, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                              std::uint32_t* d) const = 0;
  // Where the report's documents (the hosts file, ...) were written when it
  // was read: "<work folder>\Qrp\File".
  virtual WString GetDocumentFolder() const = 0;

 protected:
  ~IReportFileView() = default;
};

class IReportProcessView {
 public:
  virtual bool ExistsProcess(WStringView path) const = 0;
  // Some running process's path begins with the folder (trailing backslashes
  // removed). A plain prefix test: "c:\tools" also matches "c:\toolsbox\x.exe".
  virtual bool ExistsRunUnderPath(WStringView folder) const = 0;
  // Whether a process loaded a module. Process "*" asks whether any process
  // loaded it. Paths are compared when the process path is known, else names.
  virtual bool ExistsModuleInProcess(WStringView process, WStringView module) const = 0;

 protected:
  ~IReportProcessView() = default;
};

class IReportServiceView {
 public:
  virtual bool IsServiceRegistered(WStringView serviceName) const = 0;
  virtual bool IsServiceRunning(WStringView serviceName) const = 0;
  virtual bool IsServiceSigned(WStringView serviceName) const = 0;
  // Appends one XML item per running service whose signature check did not
  // say "Signed": NAME, PATH, COMPANY and PRODUCT elements, each value in a
  // CDATA section when it holds a markup character. True when *items is not
  // empty afterwards.
  virtual bool GetUnsignedRunningServices(WStringArray* items) const = 0;

 protected:
  ~IReportServiceView() = default;
};

class IReportEventView {
 public:
  // The events of a log by name ("Application", "System", "Security", any
  // case), newest first as the collector wrote them; nullptr for another name.
  virtual const EventLogList* GetEventList(WStringView logName) const = 0;

 protected:
  ~IReportEventView() = default;
};

// The reported system as a whole: its time, folders, installed programs,
// network providers, certificates and products.
class IReportSystemView {
 public:
  // When the report was made, local time of the reported system; all zero
  // when the report does not say.
  virtual const SystemTime& GetReportTime() const = 0;
  // The report file's folder, without a trailing separator.
  virtual WString GetReportFolder() const = 0;
  // A path of the reported computer mapped through the job's path aliases;
  // false, leaving *out alone, when no alias applies.
  virtual bool TranslatePath(WStringView path, WString* out) const = 0;
  virtual bool ExistsInstall(WStringView name) const = 0;
  virtual bool ExistsLsp(WStringView name) const = 0;
  // A certificate in the "Disallowed" store whose name contains `name`.
  virtual bool IsUntrustedPublisher(WStringView name) const = 0;
  // The number after "Build " in a product's version text ("2.0.0.4 (Build 123)").
  virtual bool GetProductBuild(WStringView productName, std::int32_t* build) const = 0;
  virtual WString GetIeVersion() const = 0;
  virtual WString GetWmiStatus() const = 0;
  // Free system page-table entries; -1 when the report does not give them.
  virtual std::int32_t GetFreeSystemPtes() const = 0;

 protected:
  ~IReportSystemView() = default;
};

// Every view at once: what a report scan hands to the checks.
class IReportViews : public IReportContentsView,
                     public IReportRegistryView,
                     public IReportFileView,
                     public IReportProcessView,
                     public IReportServiceView,
                     public IReportEventView,
                     public IReportSystemView {
 protected:
  ~IReportViews() = default;
};

}  // namespace solvix
