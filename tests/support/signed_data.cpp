/*
 * Signs a test's data folder with the build's key; a failure is reported without stopping the
 * test.
 */
#include "tests/support/signed_data.h"

#include <gtest/gtest.h>

#include "streams/rule_bundle.h"

namespace solvix::testing {

void SignTestData(WStringView dataFolder) {
  const BundleCheck check = SignBundle(dataFolder, BuildSigningKey());
  EXPECT_TRUE(check.Ok()) << ToUtf8(dataFolder) << ": " << check.Message();
}

}  // namespace solvix::testing
