// The maker's public key, built into the programs (cmake/SolvixRulesKey.cmake
// makes its definition from the build's key setting). Only the front ends'
// start-up asks for it; everything below takes the key it is handed.
#pragma once

#include "platform/signature.h"

namespace solvix {

P256PublicKey BuiltInRulesKey();

}  // namespace solvix
