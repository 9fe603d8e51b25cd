#include "tests/support/big_report.h"

#include <cmath>
#include <fstream>

namespace solvix::report_testing {
namespace {

WString N(std::size_t n) { return FromAscii(std::to_string(n)); }

std::size_t Scaled(std::size_t count, double scale) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(static_cast<double>(count) * scale)));
}

constexpr std::size_t kFolders = 1600;
constexpr std::size_t kFilesPerFolder = 70;
constexpr std::size_t kRegKeys = 22000;
constexpr std::size_t kModules = 45000;

}  // namespace

bool WriteBigReport(const std::string& path, const BigReportShape& shape, BigReportFacts* facts) {
  *facts = {};
  const ReportLabels labels = ReportLabels::English();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  CReportWriter w(labels, shape.encoding, [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    facts->bytes += bytes.size();
    // Every chunk holds whole lines, each ended by CR LF.
    const std::size_t step = shape.encoding.bUtf16 ? 2 : 1;
    for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
      facts->lines += bytes[i] == '\n' && (step == 1 || bytes[i + 1] == 0);
    }
  });
  auto line = [&](WStringView text) { w.Line(text); };
  if (!shape.encoding.bUtf16) line(Format(u"^:cp:%u", shape.encoding.nCodePage));
  line(u"^:dt:yyyy-MM-dd tt h:mm:ss\tAM\tPM");
  line(u"Report Time\t2024-03-05 PM 2:30:15");
  line(u"================");

  w.BeginSection(IDS_INFO_ENVIRONMENT);
  line(u"^:c:1 Name\t2 Value");
  line(u"SystemRoot\tC:\\WINDOWS");
  line(u"ProgramFiles\tC:\\Program Files");
  w.EndSection();

  // Files: folders of 70 files.
  w.BeginSection(IDS_INFO_FILE);
  line(u"^:c:1 Name\t2 Version\t3 Size\t4 Attributes\t5 Company\t6 Product\t7 Signature");
  const std::size_t folders = Scaled(kFolders, shape.scale);
  for (std::size_t folder = 0; folder < folders; ++folder) {
    line(u"");
    line(u"C:\\Program Files\\Vendor " + N(folder % 40) + u"\\Product " + N(folder) + u"\\bin");
    line(u"----------------------------------------");
    for (std::size_t file = 0; file < kFilesPerFolder; ++file) {
      line(u"component" + N(folder * kFilesPerFolder + file) + u".dll\t10.0.19041." + N(file) +
           u" (WinBuild.160101.0800)\t" + N(1000 + file * 977) +
           u",512\ta\tVendor Corporation\tVendor Product Suite\tSigned (Vendor Corporation)");
    }
  }
  line(u"");
  w.EndSection();

  // Registry: keys of 8 values.
  w.BeginSection(IDS_INFO_REGISTRY);
  line(u"^:c:1 Name\t2 Type\t3 Value");
  const std::size_t keys = Scaled(kRegKeys, shape.scale);
  for (std::size_t key = 0; key < keys; ++key) {
    line(u"");
    line(u"HKLM\\SOFTWARE\\Vendor " + N(key % 50) + u"\\Product\\Settings\\Group" + N(key));
    line(u"(LastWriteTime)\t2024-03-04 09:12:44");
    line(u"(Security-Allow)\tAdministrators, SYSTEM, Users(R)");
    for (std::size_t value = 0; value < 8; ++value) {
      if (value % 3 == 0) {
        line(u"Counter" + N(value) + u"\tREG_DWORD\t" + N(key * 8 + value));
      } else {
        line(u"Setting" + N(value) + u"\tREG_SZ\tC:\\Program Files\\Vendor\\data\\item" + N(key * 8 + value) + u".bin");
      }
    }
  }
  line(u"");
  w.EndSection();

  // Processes and modules: a tree of 200 processes, 300 process rows and
  // the module rows.
  w.BeginSection(IDS_INFO_PROCESS_AND_MODULE);
  for (std::size_t p = 0; p < 200; ++p) {
    line(u"+ C:\\Program Files\\Vendor\\app" + N(p) + u".exe");
    for (std::size_t m = 0; m < 40; ++m) line(u"    C:\\WINDOWS\\System32\\module" + N(m * 7 + p) + u".dll");
  }
  line(u"");
  w.Underlined(labels[IDS_INFO_PROCESS]);
  line(u"^:c:1 Name\t2 PID\t3 Command Line\t4 Version\t5 Company\t6 Product");
  for (std::size_t p = 0; p < 300; ++p) {
    line(u"C:\\Program Files\\Vendor\\app" + N(p) + u".exe\t" + N(1000 + p) + u"\t\"C:\\Program Files\\Vendor\\app" +
         N(p) + u".exe\" /background\t1.0." + N(p) + u"\tVendor Corporation\tVendor Product Suite");
  }
  line(u"");
  w.Underlined(labels[IDS_INFO_MODULE]);
  line(u"^:c:1 Name\t2 Path\t3 Version\t4 Company\t5 Product");
  const std::size_t modules = Scaled(kModules, shape.scale);
  for (std::size_t m = 0; m < modules; ++m) {
    line(u"module" + N(m) + u".dll\tC:\\WINDOWS\\System32\\module" + N(m) +
         u".dll\t10.0.19041.3996\tMicrosoft Corporation\tMicrosoft\u00AE Windows\u00AE Operating System");
  }
  w.EndSection();

  w.BeginSection(IDS_INFO_SERVICE);
  line(u"^:c:1 Name\t2 Status\t3 PID\t4 Path\t5 Signature");
  for (std::size_t s = 0; s < 600; ++s) {
    line(u"service" + N(s) + u"\tStarted\t" + N(2000 + s) + u"\t\\SystemRoot\\system32\\drivers\\drv" + N(s) +
         u".sys\tSigned (Vendor Corporation)");
  }
  w.EndSection();
  w.Flush();
  out.close();
  return static_cast<bool>(out);
}

WString BigReportFirstFile() { return u"c:\\program files\\vendor 0\\product 0\\bin\\component0.dll"; }

WString BigReportLastModule(const BigReportShape& shape) {
  return u"module" + N(Scaled(kModules, shape.scale) - 1) + u".dll";
}

}  // namespace solvix::report_testing
