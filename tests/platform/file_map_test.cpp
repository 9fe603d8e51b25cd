// Read-only file views and large blocks: natively and, in the Windows build,
// through the Win32 adapter under Wine.
#include "platform/file_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;

// An empty file is mapped without a data pointer, so the null case is answered before a string is
// built from the pointer.
std::string ViewBytes(const CFileView& view) {
  return view.Data() ? std::string(reinterpret_cast<const char*>(view.Data()), view.Size()) : std::string();
}

// A file read whole is bounded: at the bound it is read, one byte more is
// refused with nothing kept, also past the reader's own buffer size and at
// the default bound (a sparse file, so the test writes nothing of its size).
TEST(WholeFile, ReadsUpToItsBoundAndRefusesMore) {
  TempDir dir;
  const struct {
    std::size_t size;
    std::uint64_t bound;
    ErrorCode error;
  } cases[] = {
      {0, 0, kErrorSuccess},        {1, 0, kErrorFileTooLarge},        {100000, 100000, kErrorSuccess},
      {100001, 100000, kErrorFileTooLarge}, {65536, 65535, kErrorFileTooLarge}, {65536, 65536, kErrorSuccess},
  };
  for (const auto& c : cases) {
    const WString path = dir.Write("f.bin", std::string(c.size, 'x'));
    std::string bytes = "old";
    EXPECT_EQ(ReadWholeFile(path, &bytes, c.bound), c.error) << c.size << "/" << c.bound;
    EXPECT_EQ(bytes.size(), c.error == kErrorSuccess ? c.size : 0u) << c.size << "/" << c.bound;
  }
  const WString big = dir.Write("big.bin", "");
  std::filesystem::resize_file(std::filesystem::path(ToUtf8(big)), kMaxWholeFileBytes + 1);
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(big, &bytes), kErrorFileTooLarge);
  EXPECT_TRUE(bytes.empty());
}

TEST(FileView, MapsTheWholeFileAndKeepsItWhenMoved) {
  TempDir dir;
  // Three pages of 4096 bytes and 17 more: the view has to report the file's 12305 bytes, not a
  // size rounded up to whole pages.
  std::string bytes(3 * 4096 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const WString path = dir.Write("data.bin", bytes);

  CFileView view;
  ASSERT_EQ(view.Map(path), kErrorSuccess);
  EXPECT_TRUE(view.IsMapped());
  EXPECT_EQ(ViewBytes(view), bytes);

  // The pages belong to the object they were moved to, and go with it.
  CFileView moved(std::move(view));
  // Reading the moved-from view is intended: the class leaves it empty, not merely unspecified.
  EXPECT_FALSE(view.IsMapped());
  EXPECT_EQ(view.Data(), nullptr);
  EXPECT_EQ(ViewBytes(moved), bytes);
  CFileView assigned;
  assigned = std::move(moved);
  EXPECT_EQ(ViewBytes(assigned), bytes);
  assigned.Unmap();
  EXPECT_FALSE(assigned.IsMapped());
  EXPECT_EQ(assigned.Size(), 0u);

  // A file mapped again after it changed shows its new bytes.
  const WString again = dir.Write("data.bin", "short");
  ASSERT_EQ(assigned.Map(again), kErrorSuccess);
  EXPECT_EQ(ViewBytes(assigned), "short");
}

TEST(FileView, EmptyMissingAndFolder) {
  TempDir dir;
  CFileView view;
  // Neither system can map zero bytes, so an empty file succeeds without a pointer. IsMapped, not
  // Data, tells success from failure.
  ASSERT_EQ(view.Map(dir.Write("empty.bin", "")), kErrorSuccess);
  EXPECT_TRUE(view.IsMapped());
  EXPECT_EQ(view.Data(), nullptr);
  EXPECT_EQ(view.Size(), 0u);

  // A failed Map also lets go of what the object held: it was mapped to the empty file until here.
  EXPECT_EQ(view.Map(dir.W("missing.bin")), kErrorFileNotFound);
  EXPECT_FALSE(view.IsMapped());
  EXPECT_EQ(view.Map(u""), kErrorPathNotFound);
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(view.Map(dir.W("folder")), kErrorAccessDenied);
  EXPECT_FALSE(view.IsMapped());
}

// Only a regular file opens, for reading or for mapping: a pipe that nobody
// writes to would block the open for ever, a device gives endless data.
TEST(FileView, OnlyRegularFilesOpenOrMap) {
  TempDir dir;
  struct Case {
    std::string what;
    WString path;
    ErrorCode error;
  };
  std::vector<Case> cases;
#ifdef _WIN32
  cases.push_back({"the NUL device", u"NUL", kErrorBadFileType});
#else
  const std::filesystem::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"a pipe without a writer", dir.W("pipe"), kErrorBadFileType});
  cases.push_back({"/dev/zero", u"/dev/zero", kErrorBadFileType});
  cases.push_back({"/dev/null", u"/dev/null", kErrorBadFileType});
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir.path() / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  cases.push_back({"a socket", dir.W("socket"), kErrorBadFileType});
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero-link");
  cases.push_back({"a link to /dev/zero", dir.W("zero-link"), kErrorBadFileType});
  std::filesystem::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a");
  std::filesystem::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b");
  cases.push_back({"a loop of links", dir.W("loop-a"), kErrorCantResolveFilename});
#endif
  cases.push_back({"a regular file", dir.Write("file.txt", "text"), kErrorSuccess});
  for (const Case& c : cases) {
    CFile file;
    EXPECT_EQ(file.Open(c.path, FileAccess::kRead), c.error) << c.what;
    EXPECT_EQ(file.IsOpen(), c.error == kErrorSuccess) << c.what;
    CFileView view;
    EXPECT_EQ(view.Map(c.path), c.error) << c.what;
    EXPECT_EQ(view.IsMapped(), c.error == kErrorSuccess) << c.what;
  }
#ifndef _WIN32
  ::close(listener);
#endif
}

#ifdef __linux__
// The resident size the system accounts to the mapping that starts at `data`
// (its "Rss:" in /proc/self/smaps), in bytes; -1 when it is not found.
long long ResidentBytes(const void* data) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    const std::size_t dash = line.find('-');
    if (dash != std::string::npos && dash > 0 && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find(' ') > dash) {
      inside = std::stoull(line.substr(0, dash), nullptr, 16) == reinterpret_cast<std::uintptr_t>(data);
      continue;
    }
    if (inside && line.rfind("Rss:", 0) == 0) return std::stoll(line.substr(4)) * 1024;
  }
  return -1;
}
#endif

// A view read through from start to end holds a window of the file, not all
// of it, and every byte stays readable: those given back come again from the
// file when read.
TEST(FileView, ReadThroughHoldsAWindowAndKeepsEveryByte) {
  TempDir dir;
  constexpr std::uint64_t kStep = CFileView::kWindowStep;
  std::string bytes(6 * kStep + 4097, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  const WString path = dir.Write("big.bin", bytes);

  CFileView view;
  ASSERT_EQ(view.Map(path), kErrorSuccess);
#ifdef __linux__
  // Only the first window is mapped at first.
  EXPECT_LE(ResidentBytes(view.Data()), static_cast<long long>(2 * kStep));
#endif
  bool same = true;
  for (std::uint64_t offset = 0; offset < bytes.size(); offset += 65536) {
    view.ReadTo(offset);
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), offset + 65536);
    same = same && std::memcmp(view.Data() + offset, bytes.data() + offset, end - offset) == 0;
  }
  EXPECT_TRUE(same);
#ifdef __linux__
  const long long resident = ResidentBytes(view.Data());
  EXPECT_GE(resident, 0);
  EXPECT_LE(resident, static_cast<long long>(4 * kStep)) << "of " << bytes.size();
#endif
  // What was given back reads as it was, and so does the view once moved.
  EXPECT_EQ(ViewBytes(view), bytes);
  CFileView moved(std::move(view));
  moved.ReadTo(bytes.size());
  EXPECT_EQ(ViewBytes(moved), bytes);
}

TEST(LargeBlock, ZeroFilledWritableAndMovable) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{5} << 20}) {
    CLargeBlock block;
    ASSERT_TRUE(block.Allocate(size));
    ASSERT_NE(block.Data(), nullptr);
    // The block may be larger than asked for, so the test touches just the first size bytes.
    EXPECT_GE(block.Size(), size);
    auto* bytes = static_cast<unsigned char*>(block.Data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[size - 1], 0);
    std::memset(bytes, 0xA5, size);
    CLargeBlock moved(std::move(block));
    EXPECT_EQ(block.Data(), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(moved.Data())[size - 1], 0xA5);
    moved.Release();
    EXPECT_EQ(moved.Data(), nullptr);
    EXPECT_EQ(moved.Size(), 0u);
  }
}

}  // namespace
}  // namespace solvix
