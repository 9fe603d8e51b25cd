// The trace lines of the start-up WMI job for every way its query can end.
#include <gtest/gtest.h>

#include "app/core/wmi_trace.h"

namespace solvix {
namespace {

TEST(WmiTrace, EachFailedStepIsNamedWithItsCodeAfterTheConnectionLine) {
  // 0x80070005 is too large for a positive int32_t. The cast keeps its bits, which gives
  // 2147942405 - 4294967296 = -2147024891, the decimal number that ends the texts below.
  constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);
  const struct {
    WmiQueryStep step;
    // Tells whether the connection line must come first. The four steps up to kConnect fail before
    // there is a connection and give one line; the last two fail after it and give two.
    bool connected;
    const char16_t* error;
  } cases[] = {
      {WmiQueryStep::kComLibrary, false, u"Failed to initialize COM library. Error code = -2147024891"},
      {WmiQueryStep::kComSecurity, false, u"Failed to initialize COM Security library. Error code = -2147024891"},
      {WmiQueryStep::kLocator, false, u"Failed to create IWbemLocator object. Error code = -2147024891"},
      {WmiQueryStep::kConnect, false, u"Could not connect. Error code = -2147024891"},
      {WmiQueryStep::kProxyBlanket, true, u"Could not set proxy blanket. Error code = -2147024891"},
      {WmiQueryStep::kQuery, true, u"Query for operating system name failed. Error code = -2147024891"},
  };
  for (const auto& c : cases) {
    WmiQueryResult result;
    result.m_eFailedStep = c.step;
    result.m_nError = kAccessDenied;
    result.m_bConnected = c.connected;
    const std::vector<WmiTraceLine> lines = WmiQueryTraceLines(result);
    // A wrong count ends the test here, because lines[0] and lines.back() below must not be read
    // from an empty vector.
    ASSERT_EQ(lines.size(), c.connected ? 2u : 1u) << ToUtf8(c.error);
    if (c.connected) {
      EXPECT_FALSE(lines[0].m_bError);
      EXPECT_EQ(lines[0].m_strText, u"Connected to ROOT\\CIMV2 WMI namespace");
    }
    EXPECT_TRUE(lines.back().m_bError);
    EXPECT_EQ(lines.back().m_strText, c.error);
  }
}

TEST(WmiTrace, AQueryThatRanTracesOnlyTheConnection) {
  WmiQueryResult result;
  result.m_bConnected = true;
  result.m_bHasValue = true;
  // The value read must not reach the trace: the count of one below fails if a line is added for
  // it.
  result.m_dwFreeSystemPageTableEntries = 33554086;
  const std::vector<WmiTraceLine> lines = WmiQueryTraceLines(result);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].m_bError);
  EXPECT_EQ(lines[0].m_strText, u"Connected to ROOT\\CIMV2 WMI namespace");
}

}  // namespace
}  // namespace solvix
