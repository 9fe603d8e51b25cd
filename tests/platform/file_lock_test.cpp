// The writers' lock of an open file: one open holds it at a time, a bounded
// wait runs out while another holds it, and it keeps no plain reader or
// writer out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

CFile OpenLog(const WString& path) {
  CFile file;
  EXPECT_EQ(file.Open(path, FileAccess::kReadWrite, FileDisposition::kOpenAlways), kErrorSuccess);
  return file;
}

TEST(FileLock, OneOpenHoldsTheLockAtATime) {
  testing::TempDir dir;
  const WString path = dir.W("shared.log");
  CFile first = OpenLog(path);
  CFile second = OpenLog(path);
  ASSERT_EQ(first.LockForWriting(0), kErrorSuccess);
  EXPECT_EQ(second.LockForWriting(0), kErrorTimeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.LockForWriting(200), kErrorTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  // Held, the lock keeps neither a plain writer nor a reader out of the data.
  CFile plain = OpenLog(path);
  ASSERT_EQ(plain.Write("data", 4), kErrorSuccess);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(path, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "data");

  first.Unlock();
  EXPECT_EQ(second.LockForWriting(0), kErrorSuccess);
  EXPECT_EQ(first.LockForWriting(0), kErrorTimeout);
  // Closing gives it back as well.
  second.Close();
  EXPECT_EQ(first.LockForWriting(0), kErrorSuccess);
}

TEST(FileLock, AWaitEndsWhenTheHolderGivesTheLockBack) {
  testing::TempDir dir;
  const WString path = dir.W("shared.log");
  CFile holder = OpenLog(path);
  ASSERT_EQ(holder.LockForWriting(0), kErrorSuccess);
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Unlock();
  });
  CFile waiter = OpenLog(path);
  EXPECT_EQ(waiter.LockForWriting(10000), kErrorSuccess);
  release.join();
}

TEST(FileLock, AClosedFileHasNoLock) {
  CFile file;
  EXPECT_EQ(file.LockForWriting(0), kErrorInvalidHandle);
  file.Unlock();  // nothing to give back
}

}  // namespace
}  // namespace solvix
