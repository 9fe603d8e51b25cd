// Rows kept under keys taken from their own fields: keys under heads and
// whole, names by field and from the key, columns that change between rows,
// rows shorter than their columns, and repeated keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/sealed_rows.h"

namespace solvix {
namespace {

// A key the same on every run, so that a failure repeats.
const CTextHashKey kKey = CTextHashKey::FromSeed(26);

using Shape = CSealedRows::Shape;

TEST(SealedRows, FileRowsAreFoundByFolderAndNameOrByWholePathAndByTheirName) {
  CKeyHeads heads(kKey);
  CSealedRows rows(Repeats::kFirstWins, kKey, nullptr, &heads);
  const WString folder = u"C:\\Program Files\\Vaultline";
  const CKeyHeads::Head head = heads.Add(folder, true);
  // Name, version, size: the name is the key's tail.
  const Shape named{3, 0, Shape::kNameOfKey};
  const WString lines[] = {
      u"VlMain.exe\t1.0\t100",
      u"vlsvc.dll\t2.0\t200\textra\tfields",  // the last field takes the rest
      u"VLMAIN.EXE\t9.9\t999",                // the first key is kept
      u"C:\\Hidden\\Stealthy.sys\t3.0\t300",  // a whole path, no head
  };
  rows.Add(head, lines[0], named);
  rows.Add(head, lines[1], named);
  rows.Add(head, lines[2], named);
  rows.Add({}, lines[3], named);
  EXPECT_FALSE(rows.Find(u"c:\\program files\\vaultline\\vlmain.exe"));  // not sealed yet
  rows.Seal();

  const auto main = rows.Find(u"c:\\program files\\vaultline\\vlmain.exe");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Line(), lines[0]);
  EXPECT_EQ(main->Field(1), u"1.0");
  const auto svc = rows.Find(u"C:\\PROGRAM FILES\\VAULTLINE\\VLSVC.DLL");
  ASSERT_TRUE(svc);
  EXPECT_EQ(svc->FieldCount(), 3u);
  EXPECT_EQ(svc->Field(2), u"200\textra\tfields");
  EXPECT_FALSE(rows.IsFound(2));
  EXPECT_EQ(rows.KeyOf(2), u"C:\\Program Files\\Vaultline\\VLMAIN.EXE");

  // By name: the tail under a folder, the last part of a whole path.
  ASSERT_TRUE(rows.FindByName(u"vlmain.exe"));
  EXPECT_EQ(rows.FindByName(u"vlmain.exe")->Field(1), u"1.0");
  ASSERT_TRUE(rows.FindByName(u"stealthy.sys"));
  EXPECT_EQ(rows.FindByName(u"STEALTHY.SYS")->Field(2), u"300");
  ASSERT_TRUE(rows.Find(u"c:\\hidden\\stealthy.sys"));
  EXPECT_FALSE(rows.FindByName(u"hidden"));
  EXPECT_FALSE(rows.Find(u"c:\\program files\\vaultline\\vlmain.ex"));
  EXPECT_FALSE(rows.Find(u"vlmain.exe"));

  rows.Clear();
  EXPECT_TRUE(rows.Empty());
  EXPECT_FALSE(rows.Find(u"c:\\hidden\\stealthy.sys"));
}

TEST(SealedRows, EachRowKeepsTheColumnsItWasReadWith) {
  // Module rows: name and path, then the columns change order and grow, then
  // a row has fewer fields than its columns.
  CSealedRows rows(Repeats::kFirstWins, kKey);
  struct Row {
    WString line;
    Shape shape;
    WString key, name;
    std::size_t fields;
  };
  const std::vector<Row> added = {
      {u"a.dll\tc:\\w\\a.dll\t1.0", {3, 1, 0}, u"c:\\w\\a.dll", u"a.dll", 3},
      {u"b.dll\tc:\\w\\b.dll\t2.0", {3, 1, 0}, u"c:\\w\\b.dll", u"b.dll", 3},
      {u"c:\\w\\c.dll\tc.dll\t3.0\tMaker", {4, 0, 1}, u"c:\\w\\c.dll", u"c.dll", 4},
      {u"c:\\w\\d.dll", {4, 0, 1}, u"c:\\w\\d.dll", u"", 1},       // no name field
      {u"e.dll\tc:\\w\\e.dll", {2, 1, -1}, u"c:\\w\\e.dll", u"", 2},  // no name column
      {u"f.dll\tc:\\w\\f.dll\tx", {2, 1, 0}, u"c:\\w\\f.dll\tx", u"f.dll", 2},
  };
  for (const Row& row : added) rows.Add({}, row.line, row.shape);
  rows.Seal();
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Row& row = added[i];
    EXPECT_EQ(rows.KeyOf(i), row.key) << i;
    WString scratch;
    EXPECT_EQ(rows.NameAt(i, &scratch), row.name) << i;
    const auto found = rows.Find(row.key);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->Line(), row.line) << i;
    EXPECT_EQ(found->FieldCount(), row.fields) << i;
    if (!row.name.empty()) {
      ASSERT_TRUE(rows.FindByName(row.name)) << i;
      EXPECT_EQ(rows.FindByName(row.name)->Line(), row.line) << i;
    }
  }
  // An empty name is no module's.
  EXPECT_FALSE(rows.FindByName(u"d.dll"));
}

TEST(SealedRows, ANameFindsTheFirstRowWhosePathWasNew) {
  // Two paths with one name, and a path repeated: the repeat is not indexed
  // by its name, and of the others the first is found.
  CSealedRows rows(Repeats::kFirstWins, kKey);
  const Shape shape{2, 1, 0};
  rows.Add({}, u"one.dll\tc:\\a\\one.dll", shape);
  rows.Add({}, u"ONE.DLL\tc:\\A\\ONE.DLL", shape);  // the path again
  rows.Add({}, u"one.dll\tc:\\b\\one.dll", shape);
  rows.Seal();
  ASSERT_TRUE(rows.FindByName(u"one.dll"));
  EXPECT_EQ(rows.FindByName(u"one.dll")->Field(1), u"c:\\a\\one.dll");
  ASSERT_TRUE(rows.Find(u"c:\\b\\one.dll"));
  EXPECT_EQ(rows.Find(u"c:\\a\\one.dll")->Field(0), u"one.dll");
  EXPECT_FALSE(rows.IsFound(1));
}

TEST(SealedRows, RowsKeptAsBytesAreConvertedWhenAsked) {
  // An 8-bit report's rows: the table converts them by the report's table
  // (here ASCII and one letter) for keys, names and the rows handed out.
  KeptByteTable table;
  for (std::size_t b = 0; b < 256; ++b) table.units[b] = static_cast<char16_t>(b < 0x80 ? b : u'?');
  table.units[0xE9] = u'\u00E9';
  table.set = true;
  CKeyHeads heads(kKey);
  CSealedRows rows(Repeats::kFirstWins, kKey, nullptr, &heads, &table);
  const WString folder = u"C:\\Caf\u00E9";
  const CKeyHeads::Head head = heads.Add(folder, true);
  const std::string bytes[] = {"R\xE9sum\xE9.txt\t1.0", "other.txt\t2.0"};
  for (const std::string& line : bytes) {
    WString units;
    for (const char c : line) units.push_back(table.units[static_cast<std::uint8_t>(c)]);
    rows.Add(head, units, CKeptText::Bytes(line.data(), line.size()), Shape{2, 0, Shape::kNameOfKey});
  }
  rows.Seal();
  const auto found = rows.Find(u"c:\\caf\u00E9\\r\u00E9sum\u00E9.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Line(), u"R\u00E9sum\u00E9.txt\t1.0");
  EXPECT_EQ(found->Field(1), u"1.0");
  ASSERT_TRUE(rows.FindByName(u"OTHER.TXT"));
  EXPECT_EQ(rows.FindByName(u"OTHER.TXT")->Field(1), u"2.0");
  EXPECT_EQ(rows.KeyOf(0), u"C:\\Caf\u00E9\\R\u00E9sum\u00E9.txt");
  EXPECT_FALSE(rows.Find(u"c:\\caf\u00E9\\r?sum?.txt"));
}

}  // namespace
}  // namespace solvix
