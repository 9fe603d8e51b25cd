// Tables filled first and looked up after sealing: repeated keys, left-out
// entries, a second key over another table's entries, and colliding hashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/sealed_map.h"

namespace solvix {
namespace {

// A key the same on every run, so that a failure repeats.
const CTextHashKey kKey = CTextHashKey::FromSeed(26);

WString Key(std::size_t i) { return FromAscii("c:\\windows\\file" + std::to_string(i) + ".dll"); }

TEST(SealedTextMap, ARepeatedKeyFindsItsFirstOrLastEntryAsTheTableSays) {
  struct Case {
    Repeats repeats;
    int expected;
  };
  for (const Case c : {Case{Repeats::kFirstWins, 1}, Case{Repeats::kLastWins, 3}}) {
    // Keys under a head that is joined to its tails by a backslash, and
    // keys given whole.
    CKeyHeads heads(kKey);
    CSealedTextMap<int> map(c.repeats, kKey, nullptr, &heads);
    const WString folderText = u"C:\\Windows";
    const CKeyHeads::Head folder = heads.Add(folderText, true);
    map.AddKept(SealedKey::Of(kKey, folder, u"VlMain.exe"), 1);
    map.AddKept(SealedKey::Of(kKey, u"c:\\windows\\system32\\other.dll"), 10);
    map.AddKept(SealedKey::Of(kKey, u"C:\\WINDOWS\\vlmain.EXE"), 2);  // the same key whole, in other capitals
    map.AddKept(SealedKey::Of(kKey, heads.Add(folderText, true), u"vlmain.exe"), 3);  // under a second head of one text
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
    EXPECT_EQ(map.FindIndex(u"c:\\windows/vlmain.exe", SealedKey::Of(kKey, u"c:\\windows\\vlmain.exe").hash),
              map.kNone);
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
    CSealedTextMap<std::size_t> map(Repeats::kLastWins, kKey);
    const std::size_t count = oneHash ? 300 : 20000;
    std::vector<WString> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(Key(i));
    for (std::size_t i = 0; i < count; ++i) {
      SealedKey key = SealedKey::Of(kKey, keys[i]);
      if (oneHash) key.hash = 0x9E3779B9u;
      map.AddKept(key, i);
    }
    SealedKey again = SealedKey::Of(kKey, keys[7]);
    if (oneHash) again.hash = 0x9E3779B9u;
    map.AddKept(again, 777);
    map.Seal();
    for (std::size_t i = 0; i < count; ++i) {
      // Find would hash the text itself; the forced hash is given instead.
      const std::size_t index =
          map.FindIndex(keys[i], oneHash ? 0x9E3779B9u : SealedKey::Of(kKey, keys[i]).hash);
      ASSERT_NE(index, map.kNone) << oneHash << "/" << i;
      EXPECT_EQ(map.Value(index), i == 7 ? 777u : i) << oneHash << "/" << i;
    }
    EXPECT_EQ(map.FindIndex(Key(count), oneHash ? 0x9E3779B9u : SealedKey::Of(kKey, Key(count)).hash), map.kNone);
  }
}

// Keys of a lookup that count how often their text is read: what sealing
// costs, whatever the machine.
struct CountedKeys {
  std::vector<WString> tails;
  std::vector<std::uint32_t> headIds;
  mutable std::size_t reads = 0;
  std::size_t Size() const { return tails.size(); }
  std::uint32_t HeadId(std::size_t i) const { return headIds[i]; }
  WStringView Tail(std::size_t i, WString*) const {
    ++reads;
    return tails[i];
  }
};

TEST(SealedLookup, KeysOfOneHashCostNoComparisonPerPair) {
  // Thousands of keys that all share one hash (as a report written against
  // a known hash would give them), every fifth one again in other capitals,
  // some under a head of their text and some whole: each key's text is read
  // a few times, not once for each other key, and every key still finds its
  // first entry.
  constexpr std::size_t kCount = 3000;
  constexpr std::uint32_t kHash = 0x9E3779B9u;
  CKeyHeads heads(kKey);
  const std::uint32_t folder = heads.Add(u"C:\\Windows", true).id;
  CountedKeys keys;
  for (std::size_t i = 0; i < kCount; ++i) {
    keys.tails.push_back(FromAscii("file" + std::to_string(i) + ".dll"));
    keys.headIds.push_back(folder);
  }
  for (std::size_t i = 0; i < kCount; i += 5) {
    keys.tails.push_back(i % 2 ? FromAscii("FILE" + std::to_string(i) + ".DLL") : ToUpper(Key(i)));
    keys.headIds.push_back(i % 2 ? folder : 0);
  }
  CSealedLookup<CountedKeys> lookup(&keys, kKey, &heads, Repeats::kFirstWins, nullptr);
  for (std::size_t i = 0; i < keys.Size(); ++i) lookup.Add(kHash, i);
  lookup.Seal();
  EXPECT_LE(keys.reads, 2 * keys.Size());
  for (std::size_t i = 0; i < keys.Size(); ++i) EXPECT_EQ(lookup.IsFound(i), i < kCount) << i;
  keys.reads = 0;
  for (std::size_t i = 0; i < kCount; i += 37) EXPECT_EQ(lookup.Find(Key(i), kHash), i) << i;
  EXPECT_EQ(lookup.Find(Key(kCount), kHash), lookup.kNone);
}

TEST(SealedIndex, ASecondKeyFindsTheFirstEntryItsOwnerFinds) {
  // Paths, indexed also by their file name: a path that came twice is
  // indexed once; of two paths with one name the first is found.
  CSealedTextMap<int> paths(Repeats::kFirstWins, kKey);
  const auto nameOf = [&paths](std::size_t i, WString* scratch) { return PathFileName(paths.Tail(i, scratch)); };
  CSealedIndex<decltype(nameOf)> names(kKey, nullptr, nameOf);
  const WString added[] = {u"c:\\a\\one.dll", u"c:\\b\\two.dll", u"c:\\A\\ONE.DLL", u"c:\\c\\One.dll"};
  for (std::size_t i = 0; i < std::size(added); ++i) {
    const std::size_t index = paths.AddKept(SealedKey::Of(kKey, added[i]), static_cast<int>(i));
    names.Add(SealedKey::Of(kKey, PathFileName(added[i])).hash, index);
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
  CSealedIndex<decltype(nameOf)> later(kKey, nullptr, nameOf);
  for (std::size_t i = 0; i < std::size(added); ++i) later.Add(SealedKey::Of(kKey, PathFileName(added[i])).hash, i);
  later.Seal([](std::size_t i) { return i != 0; });
  EXPECT_EQ(later.Find(u"one.dll"), 2u);
}

}  // namespace
}  // namespace solvix
