// Data folders that the tests write, signed as the build signs its bundled
// data: with the build's own signing key (cmake/SolvixRulesKey.cmake), so
// that the programs of the build take them.
#pragma once

#include "platform/signature.h"
#include "text/text.h"

namespace solvix::testing {

// The build's signing key.
P256PrivateKey BuildSigningKey();

// Writes the signed manifest of `dataFolder` with that key; a test failure
// when it cannot.
void SignTestData(WStringView dataFolder);

}  // namespace solvix::testing
