// Registers the handler of every check family that is built into the program.
// The front ends call it once on the registry they hand to their jobs.
#pragma once

namespace solvix {

class CKeywordHandlerMgr;

void RegisterCheckFamilies(CKeywordHandlerMgr& registry);

}  // namespace solvix
