// Windows-only: the owning handle type closes what it holds exactly once and
// hands ownership on without closing.
#include "platform/win_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace solvix::testing {
namespace {

using win::CScopedHandle;

// A second handle to the same event: it keeps the event alive, so the first
// handle can be checked for having been closed.
HANDLE Duplicate(HANDLE h) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return copy;
}

// A closed handle no longer answers a wait.
bool IsOpen(HANDLE h) {
  SetLastError(ERROR_SUCCESS);
  const DWORD wait = WaitForSingleObject(h, 0);
  return wait != WAIT_FAILED;
}

TEST(WinHandle, ResetAndScopeEndCloseTheHandle) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  const CScopedHandle keeper(Duplicate(raw));
  ASSERT_TRUE(keeper);
  {
    CScopedHandle owner(raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HANDLE second = Duplicate(keeper.Get());
  CScopedHandle owner(second);
  owner.Reset();
  EXPECT_FALSE(owner);
  EXPECT_FALSE(IsOpen(second));
  EXPECT_TRUE(IsOpen(keeper.Get()));
}

TEST(WinHandle, MoveAndReleaseHandOwnershipOn) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  CScopedHandle first(raw);
  CScopedHandle second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from owner is empty
  EXPECT_EQ(second.Get(), raw);

  CScopedHandle third;
  third = std::move(second);
  EXPECT_EQ(third.Get(), raw);
  EXPECT_TRUE(IsOpen(raw));

  HANDLE released = third.Release();
  EXPECT_EQ(released, raw);
  EXPECT_FALSE(third);
  EXPECT_TRUE(IsOpen(raw)) << "Release gives the handle up without closing it";
  EXPECT_TRUE(CloseHandle(released));
}

TEST(WinHandle, ReceiveClosesWhatWasHeldAndTakesTheNewHandle) {
  HANDLE old = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(old, nullptr);
  const CScopedHandle keeper(Duplicate(old));
  CScopedHandle owner(old);
  HANDLE* slot = owner.Receive();
  EXPECT_FALSE(IsOpen(old));
  *slot = Duplicate(keeper.Get());
  EXPECT_TRUE(owner);
  EXPECT_TRUE(IsOpen(owner.Get()));
}

TEST(WinHandle, InvalidHandleValueCountsAsNone) {
  const CScopedHandle kernel(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(kernel);
  const win::CScopedFind find;
  EXPECT_EQ(find.Get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(find);
}

TEST(WinHandle, TextCastsRoundTrip) {
  const WString text = u"C:\\Temp\\\u00e9t\u00e9";
  EXPECT_EQ(win::FromW(win::W(text)), text);
  EXPECT_EQ(win::FromW(win::W(text), 2), u"C:");
  EXPECT_EQ(win::FromW(nullptr), WString());
}

}  // namespace
}  // namespace solvix::testing
