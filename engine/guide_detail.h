// A trouble's detail text (the data.xml of its guide) read as a table: the
// scan page shows it as one, the guide window without an HTML view as lines.
#pragma once

#include <vector>

#include "text/text.h"

namespace solvix {

// A trouble's detail text split as the guide pages read it
// (data.xml): an XML document whose root element holds one element per
// record, each holding one element per field, the values plain text (with
// the five XML entities) or CDATA sections, e.g.
//   <UnsignedServices><Service><NAME>..</NAME><PATH>..</PATH></Service>...</UnsignedServices>
// Columns are the field names in the order they first appear; a record
// without a field leaves its cell empty. A detail of any other shape has no
// columns and one row per non-empty line.
struct DetailTable {
  WStringArray arrColumns;
  std::vector<WStringArray> arrRows;
};
DetailTable SplitDetail(WStringView detail);

}  // namespace solvix
