// Tables filled first and looked up after sealing: repeated keys, left-out
// entries, a second key over another table's entries, and colliding hashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/sealed_map.h"

namespace solvix {
namespace {

WString Key(std::size_t i) { return FromAscii("c:\\windows\\file" + std::to_string(i) + ".dll"); }

TEST(SealedTextMap, ARepeatedKeyFindsItsFirstOrLastEntryAsTheTableSays) {
  struct Case {
    Repeats repeats;
    int expected;
  };
  for (const Case c : {Case{Repeats::kFirstWins, 1}, Case{Repeats::kLastWins, 3}}) {
    // Keys under a head that is joined to its tails by a backslash, and
    // keys given whole.
    CKeyHeads heads;
    CSealedTextMap<int> map(c.repeats, nullptr, &heads);
    const WString folderText = u"C:\\Windows";
    const CKeyHeads::Head folder = heads.Add(folderText, true);
    map.AddKept(SealedKey::Of(folder, u"VlMain.exe"), 1);
    map.AddKept(SealedKey::Of(u"c:\\windows\\system32\\other.dll"), 10);
    map.AddKept(SealedKey::Of(u"C:\\WINDOWS\\vlmain.EXE"), 2);  // the same key whole, in other capitals
    map.AddKept(SealedKey::Of(heads.Add(folderText, true), u"vlmain.exe"), 3);  // under a second head of one text
    // Nothing is found before the table is sealed.
    EXPECT_EQ(map.Find(u"c:\\windows\\vlmain.exe"), nullptr);
    map.Seal();
    ASSERT_NE(map.Find(u"c:\\windows\\vlmain.exe"), nullptr);
    EXPECT_EQ(*map.Find(u"c:\\windows\\vlmain.exe"), c.expected);
    EXPECT_EQ(*map.Find(u"c:\\windows\\system32\\other.dll"), 10);
    EXPECT_EQ(map.Find(u"c:\\windows\\vlmain.ex"), nullptr);
    EXPECT_EQ(map.Find(u"c:\\windows\\vlmain.exe "), nullptr);
    EXPECT_EQ(map.Find(u"c:\\windowsvlmain.exe"), nullptr);
    EXPECT_EQ(map.Find(u"c:\\windows/vlmain.exe"), nullptr);
    // Nor with the hash of the key itself: the separator is compared too.
    EXPECT_EQ(map.FindIndex(u"c:\\windows/vlmain.exe", SealedKey::Of(u"c:\\windows\\vlmain.exe").hash), map.kNone);
    EXPECT_EQ(map.KeyOf(0), u"C:\\Windows\\VlMain.exe");
    // Every entry is kept in the order added; only one of the key's is found.
    EXPECT_EQ(map.Size(), 4u);
    EXPECT_EQ(map.IsFound(0), c.repeats == Repeats::kFirstWins);
    EXPECT_TRUE(map.IsFound(1));
    EXPECT_FALSE(map.IsFound(2));
    EXPECT_EQ(map.IsFound(3), c.repeats == Repeats::kLastWins);
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find(u"c:\\windows\\system32\\other.dll"), nullptr);
  }
}

TEST(SealedTextMap, ManyKeysAndKeysOfOneHashAreAllFound) {
  // Keys by the thousand over buckets of every size, then keys forced to one
  // hash, which all land in one bucket and are told apart by their text.
  for (const bool oneHash : {false, true}) {
    CSealedTextMap<std::size_t> map(Repeats::kLastWins);
    const std::size_t count = oneHash ? 300 : 20000;
    std::vector<WString> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(Key(i));
    for (std::size_t i = 0; i < count; ++i) {
      SealedKey key = SealedKey::Of(keys[i]);
      if (oneHash) key.hash = 0x9E3779B9u;
      map.AddKept(key, i);
    }
    SealedKey again = SealedKey::Of(keys[7]);
    if (oneHash) again.hash = 0x9E3779B9u;
    map.AddKept(again, 777);
    map.Seal();
    for (std::size_t i = 0; i < count; ++i) {
      // Find would hash the text itself; the forced hash is given instead.
      const std::size_t index =
          map.FindIndex(keys[i], oneHash ? 0x9E3779B9u : SealedKey::Of(keys[i]).hash);
      ASSERT_NE(index, map.kNone) << oneHash << "/" << i;
      EXPECT_EQ(map.Value(index), i == 7 ? 777u : i) << oneHash << "/" << i;
    }
    EXPECT_EQ(map.FindIndex(Key(count), oneHash ? 0x9E3779B9u : SealedKey::Of(Key(count)).hash), map.kNone);
  }
}

TEST(SealedIndex, ASecondKeyFindsTheFirstEntryItsOwnerFinds) {
  // Paths, indexed also by their file name: a path that came twice is
  // indexed once; of two paths with one name the first is found.
  CSealedTextMap<int> paths(Repeats::kFirstWins);
  const auto nameOf = [&paths](std::size_t i, WString* scratch) { return PathFileName(paths.Tail(i, scratch)); };
  CSealedIndex<decltype(nameOf)> names(nullptr, nameOf);
  const WString added[] = {u"c:\\a\\one.dll", u"c:\\b\\two.dll", u"c:\\A\\ONE.DLL", u"c:\\c\\One.dll"};
  for (std::size_t i = 0; i < std::size(added); ++i) {
    const std::size_t index = paths.AddKept(SealedKey::Of(added[i]), static_cast<int>(i));
    names.Add(SealedKey::Of(PathFileName(added[i])).hash, index);
  }
  paths.Seal();
  names.Seal([&paths](std::size_t i) { return paths.IsFound(i); });
  EXPECT_EQ(names.Find(u"one.dll"), 0u);
  EXPECT_EQ(names.Find(u"TWO.dll"), 1u);
  EXPECT_EQ(names.Find(u"three.dll"), names.kNone);
  EXPECT_EQ(names.Find(u"one.dl"), names.kNone);
  // The repeated path is not the owner's, so the index never yields it.
  EXPECT_FALSE(paths.IsFound(2));
  EXPECT_EQ(*paths.Find(u"c:\\c\\one.dll"), 3);

  // Left out of the owner's entries, the first path's name falls to the next
  // entry that has it.
  CSealedIndex<decltype(nameOf)> later(nullptr, nameOf);
  for (std::size_t i = 0; i < std::size(added); ++i) later.Add(SealedKey::Of(PathFileName(added[i])).hash, i);
  later.Seal([](std::size_t i) { return i != 0; });
  EXPECT_EQ(later.Find(u"one.dll"), 2u);
}

}  // namespace
}  // namespace solvix
