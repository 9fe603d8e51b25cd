// The report's hash map: keys given whole or as a shared head and a tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/text_map.h"

namespace solvix {
namespace {

// A key the same on every run, so that a failure repeats.
const CTextHashKey kKey = CTextHashKey::FromSeed(26);

TEST(TextMap, KeysInTwoPartsAreTheSameKeysWhole) {
  // A key of a usual length, and one whose head outgrows what the hasher
  // keeps folded and whose whole outgrows what is folded on the stack.
  WString deep = u"HKLM\\Software\\Classes";
  while (deep.size() < 700) deep += u"\\Level" + FromAscii(std::to_string(deep.size()));
  for (const WString& key : {WString(u"c:\\program files\\quorin\\vaultline\\vlmain.exe"), deep}) {
  CTextArena heads;
  for (std::size_t split = 0; split <= key.size(); ++split) {
    CTextMap<int> map(kKey);
    const TextKeyHead head = TextKeyHead::Of(kKey, heads.Store(WStringView(key).substr(0, split)));
    ASSERT_TRUE(map.TryAdd(head, WStringView(key).substr(split), 1).second) << split;
    ASSERT_NE(map.Find(key), nullptr) << split;
    EXPECT_EQ(*map.Find(key), 1);
    // The same key split elsewhere, or given whole, is already there.
    for (std::size_t other : {std::size_t{0}, key.size() / 3, key.size()}) {
      const TextKeyHead otherHead = TextKeyHead::Of(kKey, heads.Store(WStringView(key).substr(0, other)));
      EXPECT_FALSE(map.TryAdd(otherHead, WStringView(key).substr(other), 2).second) << split << "/" << other;
    }
    EXPECT_FALSE(map.TryAdd(key, 3).second);
    EXPECT_EQ(map.Find(key.substr(0, key.size() - 1)), nullptr);
    EXPECT_EQ(map.Size(), 1u);
  }
  }
}

TEST(TextMap, AHashedKeyIsFoundLikeTheTextItWasHashedFrom) {
  // A key added with its hash worked out beforehand: lookups and repeated
  // adds of the plain text find it.
  const WString kept = u"hklm\\software\\vendor\\setting";
  CTextMap<int> map(kKey);
  const HashedKey whole = HashedKey::Of(kKey, {}, kept);
  auto [value, added] = map.TryAdd(whole, 1);
  ASSERT_TRUE(added);
  EXPECT_FALSE(map.TryAdd(kept, 2).second);
  EXPECT_EQ(*map.Find(kept), 1);
  map.Set(whole, 3);
  EXPECT_EQ(*value, 3);
  EXPECT_EQ(map.Size(), 1u);
  // The hash state of a head fed unit by unit is that of the whole text.
  CTextHasher hasher(kKey);
  hasher.Add(WStringView(kept).substr(0, 5));
  for (const char16_t unit : WStringView(kept).substr(5)) hasher.AddUnit(unit);
  EXPECT_EQ(hasher.Finish(kKey), whole.hash);
}

TEST(TextHashKey, EachKeyDrawnHashesTextsItsOwnWay) {
  // Keys from the system's random source differ, and so do the hashes of
  // one text under them: no report can be written to collide under a key
  // it cannot know. A key made from given bytes hashes the same every time.
  const CTextHashKey::Bytes zero{};
  CTextHashKey first(zero), second(zero);
  ASSERT_EQ(CTextHashKey::Draw(&first), kErrorSuccess);
  ASSERT_EQ(CTextHashKey::Draw(&second), kErrorSuccess);
  const WString text = u"c:\\windows\\system32\\kernel32.dll";
  const auto hash = [&text](const CTextHashKey& key) { return CTextHasher().FinishWith(key, text); };
  EXPECT_NE(hash(first), hash(second));
  EXPECT_NE(hash(first), hash(CTextHashKey(zero)));
  EXPECT_EQ(hash(CTextHashKey::FromSeed(26)), hash(kKey));
}

TEST(TextMap, KeysAreMatchedWithoutCaseByCLocaleFolding) {
  // A-Z match a-z, whole or in two parts, from any unit of a word on; no
  // other unit folds: '@' and '[' border the capitals, U+00C4/U+00E4 and
  // U+0130/i are letters of other scripts, U+8041 and U+C15A carry 'A' and
  // 'Z' in their low bytes.
  const WString stored = u"C:\\Program Files\\Vendor\\VlMain.EXE@[\u00C4\u0130\u8041\uC15A";
  const WString lower = u"c:\\program files\\vendor\\vlmain.exe@[\u00C4\u0130\u8041\uC15A";
  CTextArena heads;
  for (std::size_t split = 0; split <= stored.size(); split += 3) {
    CTextMap<int> map(kKey);
    CTextMap<int, KeyCase::kExact> exact(kKey);
    const TextKeyHead head = TextKeyHead::Of(kKey, heads.Store(WStringView(stored).substr(0, split)));
    const HashedKey key = HashedKey::Of(kKey, head, WStringView(stored).substr(split));
    ASSERT_TRUE(map.TryAdd(key, 1).second) << split;
    ASSERT_TRUE(exact.TryAdd(key, 1).second) << split;
    EXPECT_EQ(key.hash, HashedKey::Of(kKey, {}, lower).hash) << split;
    ASSERT_NE(map.Find(lower), nullptr) << split;
    EXPECT_NE(map.Find(stored), nullptr) << split;
    EXPECT_FALSE(map.TryAdd(ToUpper(lower), 2).second) << split;
    EXPECT_EQ(map.Entries().back().Key(), stored);  // kept as given
    // A map told to compare exactly finds the key as stored only.
    EXPECT_NE(exact.Find(stored), nullptr) << split;
    EXPECT_EQ(exact.Find(lower), nullptr) << split;
    for (const WString& other : {WString(u"c:\\program files\\vendor\\vlmain.exe`[\u00C4\u0130\u8041\uC15A"),
                                 WString(u"c:\\program files\\vendor\\vlmain.exe@{\u00C4\u0130\u8041\uC15A"),
                                 WString(u"c:\\program files\\vendor\\vlmain.exe@[\u00E4\u0130\u8041\uC15A"),
                                 WString(u"c:\\program files\\vendor\\vlmain.exe@[\u00C4i\u8041\uC15A"),
                                 WString(u"c:\\program files\\vendor\\vlmain.exe@[\u00C4\u0130\u8061\uC15A"),
                                 WString(u"c:\\program files\\vendor\\vlmain.exe@[\u00C4\u0130\u8041\uC17A")}) {
      EXPECT_EQ(map.Find(other), nullptr) << split << " " << ToUtf8(other);
    }
  }
  // Words of four units fold as the units one by one.
  for (const WString& text : {WString(u"AZaz"), WString(u"@[`{"), WString(u"\u8041\uC15A\u00C4\uFFFF")}) {
    std::uint64_t word = 0;
    std::uint64_t folded = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      word |= std::uint64_t{text[i]} << (16 * i);
      folded |= std::uint64_t{ToLowerC(text[i])} << (16 * i);
    }
    EXPECT_EQ(CTextHasher::FoldWord(word), folded) << ToUtf8(text);
  }
}

TEST(TextArena, StoresLowerCasedCopiesWithCLocaleFolding) {
  CTextArena arena;
  const WString text = u"C:\\Program Files\\\x00C4\x0130Z@[";
  const WStringView lower = arena.StoreLower(text);
  EXPECT_EQ(lower, u"c:\\program files\\\x00C4\x0130z@[");  // A-Z only
  EXPECT_NE(lower.data(), text.data());
  EXPECT_TRUE(arena.StoreLower(u"").empty());
  // A text longer than a quarter of a chunk gets its own block.
  const WString large(20000, u'Q');
  EXPECT_EQ(arena.StoreLower(large), WString(20000, u'q'));
}

TEST(TextMap, ManyKeysKeepTheirOrderAndValues) {
  CTextMap<std::size_t> map(kKey);
  CTextArena heads;
  const TextKeyHead folder = TextKeyHead::Of(kKey, heads.Store(u"c:\\windows\\"));
  for (std::size_t i = 0; i < 5000; ++i) {
    EXPECT_TRUE(map.TryAdd(folder, FromAscii("file" + std::to_string(i) + ".dll"), i).second);
  }
  map.Set(u"c:\\windows\\file7.dll", 77);  // replaces
  ASSERT_EQ(map.Size(), 5000u);
  for (std::size_t i = 0; i < 5000; i += 499) {
    const std::size_t* value = map.Find(FromAscii("c:\\windows\\file" + std::to_string(i) + ".dll"));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i == 7 ? 77 : i);
  }
  EXPECT_EQ(map.Entries()[4999].Key(), u"c:\\windows\\file4999.dll");
  EXPECT_TRUE(map.Entries()[12].KeyStartsWithNoCase(u"C:\\WINDOWS\\FILE1"));
  EXPECT_FALSE(map.Entries()[12].KeyStartsWithNoCase(u"c:\\windows\\file13"));
  map.Clear();
  EXPECT_EQ(map.Find(u"c:\\windows\\file1.dll"), nullptr);
  EXPECT_TRUE(map.Empty());
}

TEST(TextMap, EntriesStayInPlaceAndIterateInTheOrderAdded) {
  // Sizes around the boundaries of the blocks the entries are kept in.
  for (const std::size_t count : {0u, 1u, 16u, 17u, 48u, 2032u, 2033u, 3056u, 3057u, 7000u}) {
    CTextMap<std::size_t> map(kKey);
    std::vector<const std::size_t*> values;
    for (std::size_t i = 0; i < count; ++i) {
      values.push_back(map.TryAdd(FromAscii("key" + std::to_string(i)), i).first);
    }
    ASSERT_EQ(map.Size(), count);
    std::size_t i = 0;
    for (const auto& entry : map.Entries()) {
      ASSERT_LT(i, count);
      EXPECT_EQ(entry.Key(), FromAscii("key" + std::to_string(i))) << count;
      EXPECT_EQ(&entry.value, values[i]) << count << "/" << i;  // never moved by later additions
      EXPECT_EQ(entry.value, i);
      ++i;
    }
    EXPECT_EQ(i, count);
    if (count > 0) {
      EXPECT_EQ(map.LastTail(), FromAscii("key" + std::to_string(count - 1)));
    }
  }
}

}  // namespace
}  // namespace solvix
