// The one owner of a handle, on both systems: what it holds is closed
// exactly once, on every way out, and only what is a handle is closed.
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace solvix::testing {
namespace {

// The handles closed so far, in order. -1 is "none", as a descriptor's.
std::vector<int> g_closed;

struct DescriptorTraits {
  using Handle = int;
  static Handle None() { return -1; }
  static bool IsValid(Handle h) { return h >= 0; }
  static void Close(Handle h) { g_closed.push_back(h); }
};
using CDescriptor = CUniqueHandle<DescriptorTraits>;

class UniqueHandle : public ::testing::Test {
 protected:
  void SetUp() override { g_closed.clear(); }
};

TEST_F(UniqueHandle, ScopeEndAndResetCloseOnceAndNoneIsNeverClosed) {
  {
    CDescriptor held(3);
    CDescriptor none;
    CDescriptor zero(0);
    EXPECT_TRUE(zero) << "0 is a handle of this kind";
    EXPECT_FALSE(none);
    held.Reset(4);
    EXPECT_EQ(g_closed, std::vector<int>{3});
  }
  EXPECT_EQ(g_closed, (std::vector<int>{3, 0, 4}));
}

TEST_F(UniqueHandle, MovesHandOwnershipOnAndAssigningClosesWhatWasHeld) {
  CDescriptor first(5);
  CDescriptor second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from owner is empty
  EXPECT_EQ(second.Get(), 5);

  CDescriptor third(6);
  third = std::move(second);
  EXPECT_EQ(third.Get(), 5);
  EXPECT_EQ(g_closed, std::vector<int>{6});

  CDescriptor& same = third;
  third = std::move(same);  // assigning an owner to itself keeps the handle
  EXPECT_EQ(third.Get(), 5);
  EXPECT_EQ(g_closed, std::vector<int>{6});

  EXPECT_EQ(third.Release(), 5);
  EXPECT_FALSE(third);
  EXPECT_EQ(g_closed, std::vector<int>{6}) << "Release gives the handle up without closing it";
}

TEST_F(UniqueHandle, ReceiveClosesWhatWasHeldAndTakesTheNewHandle) {
  CDescriptor owner(7);
  int* slot = owner.Receive();
  EXPECT_EQ(g_closed, std::vector<int>{7});
  EXPECT_EQ(*slot, -1);
  *slot = 8;
  EXPECT_EQ(owner.Get(), 8);
}

void ClosePointer(int* p) { g_closed.push_back(*p); }

TEST_F(UniqueHandle, NullIsNoneTraitsCloseThroughTheirCallAndSkipNull) {
  int nine = 9;
  {
    CUniqueHandle<NullIsNoneTraits<int*, &ClosePointer>> held(&nine);
    CUniqueHandle<NullIsNoneTraits<int*, &ClosePointer>> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(held);
  }
  EXPECT_EQ(g_closed, std::vector<int>{9});
}

}  // namespace
}  // namespace solvix::testing
