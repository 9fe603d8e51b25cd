// Writes the shipped sample report and its event files into a folder, and
// optionally the label section of the settings file:
//   sx_report_sample <folder> [<labels.ini>]
#include <cstdio>

#include "tests/support/report_writer.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  using namespace solvix;
  using namespace solvix::report_testing;
  if (argc < 2) {
    std::fprintf(stderr, "usage: sx_report_sample <folder> [<labels.ini>]\n");
    return 2;
  }
  const ReportLabels english = ReportLabels::English();
  const ReportLabels korean = ReportLabels::Korean();
  if (WriteReport(SampleReport(), korean, FromUtf8(argv[1]), u"sample.qrp") != kErrorSuccess) {
    std::fprintf(stderr, "cannot write the sample into %s\n", argv[1]);
    return 1;
  }
  if (argc > 2) {
    const std::string bytes = ReportEncoding::Utf16().Start() +
                              ReportEncoding::Utf16().Encode(LabelSettingsSection({&english, &korean}));
    if (WriteWholeFile(FromUtf8(argv[2]), bytes) != kErrorSuccess) return 1;
  }
  return 0;
}
