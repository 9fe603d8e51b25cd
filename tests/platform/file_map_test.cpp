// Read-only file views and large blocks: natively and, in the Windows build,
// through the Win32 adapter under Wine.
#include "platform/file_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;

// An empty file is mapped without a data pointer, so the null case is answered before a string is
// built from the pointer.
std::string ViewBytes(const CFileView& view) {
  return view.Data() ? std::string(reinterpret_cast<const char*>(view.Data()), view.Size()) : std::string();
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
