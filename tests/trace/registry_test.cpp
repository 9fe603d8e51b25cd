#include "platform/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/registry_memory.h"
#include "trace/trace_environment.h"

namespace solvix::testing {
namespace {

TEST(RegistryTest, RootTextsNameTheThreeRoots) {
  struct Case {
    WStringView text;
    bool bKnown;
    RegistryRoot root;
  };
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
  std::uint32_t value = 7;
  EXPECT_NE(ReadRegistryDword(key, u"DEBUG", &value), kErrorSuccess);
  EXPECT_EQ(value, 0u);
}
#endif

// The trace's settings come through the registry's one text reader: a log
// file of up to 259 characters and its zero; a text without its zero, of an
// odd size or of another type is no name, and the default log stays.
TEST(RegistryTest, TheTraceSettingsAreReadAsEveryRegistryValue) {
  const WString subKey = u"Software\\Solvix";
  const auto bytes = [](WStringView text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  };
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string data;
    std::optional<WString> fileName;
  };
  const WString longest = u"C:\\" + WString(256, u'n');
  const WString tooLong = longest + u"n";
  const Case cases[] = {
      {"a name", kRegSz, bytes(u"C:\\x.log") + std::string(2, '\0'), WString(u"C:\\x.log")},
      {"an expandable name, as stored", kRegExpandSz, bytes(u"%TEMP%\\x.log") + std::string(2, '\0'),
       WString(u"%TEMP%\\x.log")},
      {"259 characters", kRegSz, bytes(longest) + std::string(2, '\0'), longest},
      {"260 characters", kRegSz, bytes(tooLong) + std::string(2, '\0'), std::nullopt},
      {"no terminating zero", kRegSz, bytes(u"C:\\x.log"), std::nullopt},
      {"an odd size", kRegSz, bytes(u"C:\\x.log") + std::string(3, '\0'), std::nullopt},
      {"a number", kRegDword, std::string(4, '\1'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto registry = std::make_unique<CMemoryRegistry>();
    registry->PutValue(RegistryRoot::kLocalMachine, subKey, u"FILENAME", c.type, c.data);
    registry->PutDword(RegistryRoot::kLocalMachine, subKey, u"DEBUG", 7);
    registry->PutString(RegistryRoot::kLocalMachine, subKey, u"MAXLOG", u"9");
    TraceHelper::CTraceEnvironment environment(std::move(registry));
    TraceHelper::TraceRegistryValues values;
    ASSERT_TRUE(environment.ReadRegistryValues(u"HKEY_LOCAL_MACHINE", subKey, &values));
    EXPECT_EQ(values.strFileName, c.fileName);
    EXPECT_EQ(values.nDebug, std::optional<std::uint32_t>(7));
    EXPECT_FALSE(values.nMaxLog.has_value());  // text is no number
  }
  TraceHelper::CTraceEnvironment missing(std::make_unique<CMemoryRegistry>());
  TraceHelper::TraceRegistryValues values;
  EXPECT_FALSE(missing.ReadRegistryValues(u"HKLM", subKey, &values));
  EXPECT_FALSE(missing.ReadRegistryValues(u"HKXX", subKey, &values));
}

}  // namespace
}  // namespace solvix::testing
