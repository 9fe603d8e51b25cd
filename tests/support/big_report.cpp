/*
 * Streams a synthetic report to disk section by section: environment, files, registry, processes
 * with modules, then services. WriteBigReport pushes rows through one CReportWriter, whose sink
 * appends the encoded bytes to the file and counts bytes and lines as they pass. Row counts come
 * from the constants below through Scaled, and varied text comes from one generator seeded by the
 * shape, so the order of draws is part of the output. The two functions at the end repeat the row
 * formulas by hand and must change together with the loops they describe.
 */
#include "tests/support/big_report.h"

#include <cmath>
#include <fstream>
#include <random>

namespace solvix::report_testing {
namespace {

WString N(std::size_t n) { return FromAscii(std::to_string(n)); }

// Rounds to the nearest count but never below 1, so a tiny scale still leaves a row in each scaled
// table. 1600 at scale 0.01 gives 16; 100 at 0.001 rounds to 0 and becomes 1.
std::size_t Scaled(std::size_t count, double scale) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(static_cast<double>(count) * scale)));
}

constexpr std::size_t kFolders = 1600;
// Never scaled, and shared with kRegistryHeavy. For kTypical at scale 1, 1600 folders make 112000
// file rows.
constexpr std::size_t kFilesPerFolder = 70;
constexpr std::size_t kRegKeys = 22000;
constexpr std::size_t kModules = 45000;

// The kinds other than kTypical: row counts at scale 1.
constexpr std::size_t kSmallFolders = 90000;        // of 1 to 6 files each
constexpr std::size_t kSmallFoldersRegKeys = 4000;  // of 8 values
constexpr std::size_t kHeavyFolders = 100;          // of 70 files
constexpr std::size_t kHeavyRegKeys = 9000;         // of 50 values
constexpr std::size_t kOtherModules = 4000;

// A short lower-case name part drawn from the shape's seed.
WString Drawn(std::mt19937_64& draw, std::size_t length) {
  WString text;
  // The remainder is taken from the engine directly: the standard fixes the engine's sequence but
  // not what its distributions return, so the same state gives the same letters with any library.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char16_t>(u'a' + draw() % 26);
  return text;
}

}  // namespace

bool WriteBigReport(const std::string& path, const BigReportShape& shape, BigReportFacts* facts) {
  *facts = {};
  const ReportLabels labels = ReportLabels::English();
  // Without binary mode Windows would expand each LF, which breaks UTF-16 text and makes the file
  // longer than facts->bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  CReportWriter w(labels, shape.encoding, [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    facts->bytes += bytes.size();
    // Every chunk holds whole lines, each ended by CR LF.
    const std::size_t step = shape.encoding.bUtf16 ? 2 : 1;
    // UTF-16 is stepped by code unit, and the high byte must be 0, so that U+010A, whose low byte
    // is also 0x0A, does not count as a line end. The bound keeps bytes[i + 1] in range.
    for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
      facts->lines += bytes[i] == '\n' && (step == 1 || bytes[i + 1] == 0);
    }
  });
  auto line = [&](WStringView text) { w.Line(text); };
  ReportHeader header;
  header.strReportTime = u"2024-03-05 PM 2:30:15";
  WriteReportHeader(w, header);

  w.BeginSection(IDS_INFO_ENVIRONMENT);
  w.Columns({IDS_COL_NAME, IDS_COL_VALUE});
  line(u"SystemRoot\tC:\\WINDOWS");
  line(u"ProgramFiles\tC:\\Program Files");
  w.EndSection();

  // kTypical draws nothing; kSmallFolders draws only among the files and kRegistryHeavy only in
  // the registry. One draw more or less shifts everything drawn after it.
  std::mt19937_64 draw(shape.seed);
  const bool typical = shape.kind == BigReportKind::kTypical;
  // Files: folders of 70 files, or of a few short rows.
  w.BeginSection(IDS_INFO_FILE);
  w.Columns({IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_SIZE, IDS_COL_ATTR, IDS_COL_COMPANY, IDS_COL_PRODUCT,
             IDS_COL_SIGN_VERIFY});
  if (shape.kind == BigReportKind::kSmallFolders) {
    const std::size_t folders = Scaled(kSmallFolders, shape.scale);
    for (std::size_t folder = 0; folder < folders; ++folder) {
      line(u"");
      // Drawn ahead of the path's other draw, so the two cannot swap places between compilers.
      const WString package = Drawn(draw, 8);
      // The folder number at the end keeps paths distinct even when the drawn letters repeat.
      line(u"C:\\Users\\u" + N(folder % 20) + u"\\AppData\\Local\\Packages\\Vendor.App_" + package +
           u"\\LocalCache\\" + Drawn(draw, 3) + N(folder));
      line(u"----------------------------------------");
      // Between 1 and 6 files, 3.5 on average, so 90000 folders give about 315000 rows.
      const std::size_t files = 1 + draw() % 6;
      for (std::size_t file = 0; file < files; ++file) {
        // One draw a statement: the order of a sum's operands is the compiler's.
        const WString name = Drawn(draw, 1 + draw() % 6) + N(file);
        const WString version = u".dll\t1." + N(draw() % 10) + u".0." + N(draw() % 9999);
        line(name + version + u"\t" + N(draw() % 100000) +
             u"\ta\tVendor Corporation\tVendor Product\tSigned (Vendor Corporation)");
      }
    }
  } else {
    // kRegistryHeavy comes here too, with 100 folders in place of 1600.
    const std::size_t folders = Scaled(typical ? kFolders : kHeavyFolders, shape.scale);
    for (std::size_t folder = 0; folder < folders; ++folder) {
      line(u"");
      // BigReportFirstFile returns the path of folder 0 and file 0 in lower case, so a change here
      // must be made there too.
      line(u"C:\\Program Files\\Vendor " + N(folder % 40) + u"\\Product " + N(folder) + u"\\bin");
      line(u"----------------------------------------");
      for (std::size_t file = 0; file < kFilesPerFolder; ++file) {
        // Component numbers run on across folders: folder 2, file 5 is component145. The size text
        // for file 3 is 3931,512.
        line(u"component" + N(folder * kFilesPerFolder + file) + u".dll\t10.0.19041." + N(file) +
             u" (WinBuild.160101.0800)\t" + N(1000 + file * 977) +
             u",512\ta\tVendor Corporation\tVendor Product Suite\tSigned (Vendor Corporation)");
      }
    }
  }
  line(u"");
  w.EndSection();

  // Registry: keys of 8 values, or of 50 with drawn names and values.
  w.BeginSection(IDS_INFO_REGISTRY);
  w.Columns({IDS_COL_NAME, IDS_COL_TYPE, IDS_COL_VALUE});
  if (shape.kind == BigReportKind::kRegistryHeavy) {
    const std::size_t keys = Scaled(kHeavyRegKeys, shape.scale);
    for (std::size_t key = 0; key < keys; ++key) {
      line(u"");
      const WString clsid = Drawn(draw, 8);
      line(u"HKLM\\SOFTWARE\\Classes\\CLSID\\{" + clsid + u"-" + N(key) + u"}\\" + Drawn(draw, 4));
      line(u"(LastWriteTime)\t2024-03-04 09:12:44");
      // Of the 50 values 13 are REG_DWORD, 13 REG_BINARY and 24 REG_SZ.
      for (std::size_t value = 0; value < 50; ++value) {
        const WString name = Drawn(draw, 2 + draw() % 10) + N(value);
        if (value % 4 == 0) {
          // Kept in a variable because it is printed twice: 255 gives 0x000000ff (255).
          const std::uint64_t number = draw() % 70000;
          line(name + u"\tREG_DWORD\t" + Format(u"0x%08x (%u)", static_cast<unsigned>(number),
                                                 static_cast<unsigned>(number)));
        } else if (value % 4 == 1) {
          // An even length from 16 to 62, two characters for each of 8 to 31 bytes.
          line(name + u"\tREG_BINARY\t" + Drawn(draw, 2 * (8 + draw() % 24)));
        } else {
          line(name + u"\tREG_SZ\tC:\\Program Files\\Vendor\\Shared\\" + Drawn(draw, 1 + draw() % 20) + u".dat");
        }
      }
    }
  } else {
    const std::size_t keys = Scaled(typical ? kRegKeys : kSmallFoldersRegKeys, shape.scale);
    for (std::size_t key = 0; key < keys; ++key) {
      line(u"");
      line(u"HKLM\\SOFTWARE\\Vendor " + N(key % 50) + u"\\Product\\Settings\\Group" + N(key));
      line(u"(LastWriteTime)\t2024-03-04 09:12:44");
      line(u"(Security-Allow)\tAdministrators, SYSTEM, Users(R)");
      for (std::size_t value = 0; value < 8; ++value) {
        // Values 0, 3 and 6 are counters, the other five strings. The number key * 8 + value is
        // unique in the section: key 3, value 6 gives 30.
        if (value % 3 == 0) {
          line(u"Counter" + N(value) + u"\tREG_DWORD\t" + N(key * 8 + value));
        } else {
          line(u"Setting" + N(value) + u"\tREG_SZ\tC:\\Program Files\\Vendor\\data\\item" + N(key * 8 + value) +
               u".bin");
        }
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
    // Module numbers overlap between processes: module7 appears under app0 (m = 1) and app7 (m =
    // 0).
    for (std::size_t m = 0; m < 40; ++m) line(u"    C:\\WINDOWS\\System32\\module" + N(m * 7 + p) + u".dll");
  }
  line(u"");
  w.Underlined(labels[IDS_INFO_PROCESS]);
  w.Columns({IDS_COL_NAME, IDS_COL_PID, IDS_COL_CMD, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT});
  for (std::size_t p = 0; p < 300; ++p) {
    line(u"C:\\Program Files\\Vendor\\app" + N(p) + u".exe\t" + N(1000 + p) + u"\t\"C:\\Program Files\\Vendor\\app" +
         N(p) + u".exe\" /background\t1.0." + N(p) + u"\tVendor Corporation\tVendor Product Suite");
  }
  line(u"");
  w.Underlined(labels[IDS_INFO_MODULE]);
  w.Columns({IDS_COL_NAME, IDS_COL_PATH, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT});
  const std::size_t modules = Scaled(typical ? kModules : kOtherModules, shape.scale);
  for (std::size_t m = 0; m < modules; ++m) {
    line(u"module" + N(m) + u".dll\tC:\\WINDOWS\\System32\\module" + N(m) +
         u".dll\t10.0.19041.3996\tMicrosoft Corporation\tMicrosoft\u00AE Windows\u00AE Operating System");
  }
  w.EndSection();

  w.BeginSection(IDS_INFO_SERVICE);
  w.Columns({IDS_COL_NAME, IDS_COL_STATUS, IDS_COL_PID, IDS_COL_PATH, IDS_COL_SIGN_VERIFY});
  // Process ids 2000 to 2599 stay clear of the 1000 to 1299 in the process table.
  for (std::size_t s = 0; s < 600; ++s) {
    line(u"service" + N(s) + u"\tStarted\t" + N(2000 + s) + u"\t\\SystemRoot\\system32\\drivers\\drv" + N(s) +
         u".sys\tSigned (Vendor Corporation)");
  }
  w.EndSection();
  // The writer must hand over what it still holds while the stream is open; the counts in facts
  // are final only after this.
  w.Flush();
  // Closing writes out the stream's own buffer, so a failure there, such as a full disk, shows
  // only in the test that follows.
  out.close();
  return static_cast<bool>(out);
}

WString BigReportFirstFile() { return u"c:\\program files\\vendor 0\\product 0\\bin\\component0.dll"; }

// Must pick and scale the count as WriteBigReport does. Names start at 0, so 45000 modules end
// with module44999.dll; Scaled returns at least 1, which keeps the subtraction from wrapping.
WString BigReportLastModule(const BigReportShape& shape) {
  const std::size_t modules = shape.kind == BigReportKind::kTypical ? kModules : kOtherModules;
  return u"module" + N(Scaled(modules, shape.scale) - 1) + u".dll";
}

}  // namespace solvix::report_testing
