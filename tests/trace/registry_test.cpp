/*
 * Checks how root names are turned into registry roots, and how a key object reports a failed
 * open. The name table runs on both platforms, while the last test covers builds without a
 * registry, where opening a key under a valid root still fails.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace solvix::testing {
namespace {

TEST(RegistryTest, RootTextsNameTheThreeRoots) {
  struct Case {
    WStringView text;
    bool bKnown;
    RegistryRoot root;
  };
  // The whole text must be a root name, in either case, so a root followed by a subkey is refused.
  const Case cases[] = {
      {u"HKLM", true, RegistryRoot::kLocalMachine},
      {u"hklm", true, RegistryRoot::kLocalMachine},
      {u"HKEY_LOCAL_MACHINE", true, RegistryRoot::kLocalMachine},
      {u"HKCU", true, RegistryRoot::kCurrentUser},
      {u"HKEY_CURRENT_USER", true, RegistryRoot::kCurrentUser},
      {u"HKCR", true, RegistryRoot::kClassesRoot},
      {u"Hkey_Classes_Root", true, RegistryRoot::kClassesRoot},
      {u"HKU", false, RegistryRoot::kLocalMachine},
      {u"HKLM\\Software", false, RegistryRoot::kLocalMachine},
      {u"", false, RegistryRoot::kLocalMachine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    RegistryRoot root = RegistryRoot::kLocalMachine;
    ASSERT_EQ(ParseRegistryRoot(c.text, &root), c.bKnown);
    if (c.bKnown) {
      EXPECT_EQ(root, c.root);
    }
  }
  CRegKey key;
  EXPECT_EQ(key.OpenForRead(u"HKXX", u"Software"), kErrorInvalidParameter);
  EXPECT_FALSE(key.IsOpen());
}

#ifndef _WIN32
TEST(RegistryTest, EveryKeyIsMissingWithoutARegistry) {
  CRegKey key;
  EXPECT_EQ(key.OpenForRead(u"HKLM", u"Software\\Solvix"), kErrorFileNotFound);
  EXPECT_FALSE(key.IsOpen());
  // Starts at 7 so that the zero below proves a failed query clears the output.
  std::uint32_t value = 7;
  EXPECT_NE(key.QueryDword(u"DEBUG", &value), kErrorSuccess);
  EXPECT_EQ(value, 0u);
}
#endif

}  // namespace
}  // namespace solvix::testing
