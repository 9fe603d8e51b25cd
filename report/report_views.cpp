// What the views say of a report as a whole: its lacks and how it was cut.
#include "report/report_views.h"

namespace solvix {

WString ReportContents::Lack(ReportSection section) const {
  const ReportSectionRecord& record = Section(section);
  const WStringView name = kReportSectionNames[static_cast<std::size_t>(section)];
  // Presence is tested first: an absent section normally has bWhole false too, and would otherwise
  // be said to end inside itself.
  if (!record.bPresent) {
    return IsTruncated() ? Format(u"the report holds no %s section (it is truncated)", name)
                         : Format(u"the report holds no %s section", name);
  }
  if (!record.bWhole) return Format(u"the report ends inside its %s section", name);
  // A whole section with no rows also gets here, since nRows is not looked at: its emptiness is an
  // answer, not a lack.
  return {};
}

WString DescribeTruncation(const ReportContents& contents) {
  if (!contents.IsTruncated()) return {};
  WStringArray how;
  if (contents.bCutInSection) {
    // This wording stays when no section is both present and unclosed; if several are, the last in
    // enum order is named.
    WString cut = u"it ends before the \"=\" line that closes its last section";
    for (std::size_t i = 0; i < kReportSectionCount; ++i) {
      const ReportSectionRecord& record = contents.arrSections[i];
      if (record.bPresent && !record.bWhole) cut = Format(u"it ends inside its %s section", kReportSectionNames[i]);
    }
    how.push_back(cut);
  }
  if (contents.bLastLineOpen) how.push_back(u"its last line has no line end");
  if (contents.bOddByte) how.push_back(u"it holds an odd number of bytes, so its last UTF-16 unit is cut");
  // IsTruncated was true, so at least one of its three flags has put a reason in the list.
  return u"the report is truncated: " + Join(how, u", ");
}

}  // namespace solvix
