// Where the guide of a trouble lies in the data folder. The GUI's guide
// window and the command line's result page both look here; the guide window
// shows a copy laid out the same way, with its data.xml.
//
//   <data folder>\Guide\BRVDG-<id>\<language>\BRVDG-<id>.html   the page
//   <data folder>\Guide\<id>\<language>\data.xml                 the trouble's detail text, for the page
#pragma once

#include "text/text.h"

namespace solvix {

WString GuidePagePath(WStringView dataFolder, WStringView troubleId, WStringView language);
WString GuideDataPath(WStringView dataFolder, WStringView troubleId, WStringView language);

}  // namespace solvix
