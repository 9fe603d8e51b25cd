// The network-stack keywords over stand-ins: Winsock catalog entries as the
// registry holds them, the PNP_TDI rewrite, and the worm check's lookup.
#include <gtest/gtest.h>

#include "checks/common/le_bytes.h"
#include "checks/winsock/tdi_order.h"
#include "checks/winsock/winsock_catalog.h"
#include "tests/checks/object_fakes.h"

namespace solvix {
namespace {

using testing::CObjectHarness;
constexpr auto kHklm = RegistryRoot::kLocalMachine;
constexpr WStringView kCatalogs = u"System\\CurrentControlSet\\Services\\WinSock2\\Parameters";

// A PackedCatalogItem: the path field, then WSAPROTOCOL_INFOW with the name
// in szProtocol. `size` other than 888 makes an item of another layout.
std::string PackedItem(std::string_view path, WStringView name, std::size_t size = kPackedCatalogItemBytes) {
  // The buffer is never shorter than a full item, so the field writes below fit even when a
  // smaller size is asked for: 600 is built as 888 bytes and then cut. The 0x5A filler stays in
  // the fields between path and name, where a parser reading from a wrong offset would pick it up.
  std::string item(std::max(size, kPackedCatalogItemBytes), '\x5A');
  std::fill(item.begin(), item.begin() + kPackedCatalogPathBytes, '\0');
  // Nothing checks the length here, so a caller's path must fit its field. WSAPROTOCOL_INFOW takes
  // 628 of the 888 bytes, which leaves 260 for the path.
  std::copy(path.begin(), path.end(), item.begin());
  std::fill(item.begin() + kProtocolNameOffset, item.begin() + kPackedCatalogItemBytes, '\0');
  for (std::size_t i = 0; i < name.size() && i < kProtocolNameChars; ++i) {
    // UTF-16 in little-endian order, low byte first: 0xAC00 becomes 00 AC. A name longer than the
    // field is cut by the loop's second condition.
    item[kProtocolNameOffset + 2 * i] = static_cast<char>(name[i] & 0xFF);
    item[kProtocolNameOffset + 2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  // Cuts the item for sizes below 888, down to an empty string for 0. For larger sizes the buffer
  // already has the length, with filler at its end.
  item.resize(size);
  return item;
}

TEST(WinsockCatalog, APackedItemOf888BytesGivesItsPathAndProtocolName) {
  WinsockProvider provider;
  ASSERT_TRUE(ParsePackedCatalogItem(PackedItem("%SystemRoot%\\system32\\mswsock.dll", u"MSAFD Tcpip [TCP/IP]"),
                                     &provider));
  EXPECT_EQ(provider.m_strName, u"MSAFD Tcpip [TCP/IP]");
  EXPECT_EQ(provider.m_strPath, u"%SystemRoot%\\system32\\mswsock.dll");
  // A name of all 256 characters has no terminator: it ends with its field.
  const WString longest(kProtocolNameChars, u'\xAC00');
  // Both fields are full to the last character here, so the parser has to stop at the field's end
  // instead of looking for a terminator. The low byte of each 0xAC00 is zero, so reading the name
  // byte by byte would end it at once.
  ASSERT_TRUE(ParsePackedCatalogItem(PackedItem(std::string(260, 'p'), longest), &provider));
  EXPECT_EQ(provider.m_strName, longest);
  EXPECT_EQ(provider.m_strPath, FromAscii(std::string(260, 'p')));
  // 887 and 889 sit on either side of the one accepted size: the length must match exactly, not
  // just be large enough.
  for (const std::size_t size : {std::size_t{0}, std::size_t{887}, std::size_t{889}, std::size_t{1024}}) {
    // The provider starts with known text to show that a rejected item leaves the caller's object
    // as it was.
    WinsockProvider untouched{u"kept", u"kept"};
    EXPECT_FALSE(ParsePackedCatalogItem(PackedItem("x.dll", u"Other", size), &untouched)) << size;
    EXPECT_EQ(untouched.m_strName, u"kept");
  }
}

class WinsockProviders : public ::testing::Test {
 protected:
  // The reader finds the catalogs through these two values, which hold the names of subkeys. The
  // helpers below write under the same two names, so a change here has to be made there too.
  void SetUp() override {
    h.registry.PutString(kHklm, kCatalogs, u"Current_NameSpace_Catalog", u"NameSpace_Catalog5", kRegSz,
                         kRegistryView32);
    h.registry.PutString(kHklm, kCatalogs, u"Current_Protocol_Catalog", u"Protocol_Catalog9", kRegSz, kRegistryView32);
  }
  // A namespace entry keeps its name and path as separate text values, while a protocol entry has
  // both inside one binary item. Hence the two helpers.
  void NameSpace(WStringView folder, WStringView entry, WStringView name, WStringView path) {
    const WString key = Format(u"%s\\NameSpace_Catalog5\\%s\\%s", kCatalogs, folder, entry);
    h.registry.PutString(kHklm, key, u"DisplayString", name, kRegSz, kRegistryView32);
    h.registry.PutString(kHklm, key, u"LibraryPath", path, kRegExpandSz, kRegistryView32);
  }
  void Protocol(WStringView folder, WStringView entry, const std::string& item) {
    const WString key = Format(u"%s\\Protocol_Catalog9\\%s\\%s", kCatalogs, folder, entry);
    h.registry.PutValue(kHklm, key, u"PackedCatalogItem", kRegBinary, item, kRegistryView32);
  }
  // Returns the names in the order the reader delivers them, so a comparison with a list also
  // checks the order.
  std::vector<WString> Names() {
    std::vector<WinsockProvider> providers;
    EXPECT_EQ(ReadWinsockProviders(h.registry, &providers), kErrorSuccess);
    std::vector<WString> names;
    for (const WinsockProvider& provider : providers) names.push_back(provider.m_strName);
    return names;
  }
  // Runs the whole keyword line and gives 1 if a provider has this name, 0 if none has.
  std::int32_t Lsp(WStringView name) { return h.Outcome(u"exist_lsp", Format(u"\"%s\"", name)); }

  CObjectHarness h;
};

// The order is fixed: namespace entries come before protocol entries, and within each catalog
// Catalog_Entries comes before Catalog_Entries64.
TEST_F(WinsockProviders, BothCatalogsAndBothEntryFoldersAreRead) {
  NameSpace(u"Catalog_Entries", u"000000000001", u"Network Location Awareness", u"%SystemRoot%\\System32\\NLAapi.dll");
  NameSpace(u"Catalog_Entries64", u"000000000001", u"Tcpip", u"%SystemRoot%\\System32\\mswsock.dll");
  Protocol(u"Catalog_Entries", u"000000000001",
           PackedItem("%SystemRoot%\\system32\\mswsock.dll", u"MSAFD Tcpip [TCP/IP]"));
  Protocol(u"Catalog_Entries", u"000000000002", PackedItem("C:\\NPKI\\npnlsp.dll", u"nProtect Netizen LSP"));
  // Another layout of the item is not read.
  Protocol(u"Catalog_Entries", u"000000000003", PackedItem("C:\\Old\\old.dll", u"Old Layout LSP", 600));
  Protocol(u"Catalog_Entries64", u"000000000001", PackedItem("C:\\Hook\\hook64.dll", u"Hook64 LSP"));
  // Six entries were written and five come back. The 600-byte item is dropped without an error and
  // does not stop the reading of the entries after it.
  EXPECT_EQ(Names(), (std::vector<WString>{u"Network Location Awareness", u"Tcpip", u"MSAFD Tcpip [TCP/IP]",
                                           u"nProtect Netizen LSP", u"Hook64 LSP"}));
  EXPECT_EQ(Lsp(u"nprotect netizen lsp"), 1);
  EXPECT_EQ(Lsp(u"Hook64 LSP"), 1);
  // Case is ignored. The match is the namespace provider "Tcpip"; the protocol name "MSAFD Tcpip
  // [TCP/IP]" merely contains the word and would not do.
  EXPECT_EQ(Lsp(u"TCPIP"), 1);
  EXPECT_EQ(Lsp(u"Old Layout LSP"), 0);
  // Names, not paths, are compared, and a name must match whole.
  EXPECT_EQ(Lsp(u"C:\\NPKI\\npnlsp.dll"), 0);
  EXPECT_EQ(Lsp(u"nProtect"), 0);
  // The parameter is expanded before the comparison, so a line can take the provider's name from a
  // variable.
  h.variables.SetVariable(u"lsp", u"Hook64 LSP");
  EXPECT_EQ(Lsp(u"%lsp%"), 1);
}

TEST_F(WinsockProviders, WhatCannotBeReadIsPassedOverButAMissingParametersKeyIsAnError) {
  // The current protocol catalog names a catalog that is not there.
  h.registry.PutString(kHklm, kCatalogs, u"Current_Protocol_Catalog", u"Protocol_Catalog10", kRegSz, kRegistryView32);
  NameSpace(u"Catalog_Entries", u"000000000001", u"Tcpip", u"%SystemRoot%\\System32\\mswsock.dll");
  const WString unreadable = Format(u"%s\\NameSpace_Catalog5\\Catalog_Entries\\000000000002", kCatalogs);
  h.registry.PutString(kHklm, unreadable, u"DisplayString", u"Hidden", kRegSz, kRegistryView32);
  // The entry was written first and is then made to fail on opening, so its name exists but cannot
  // be reached. The reader has to go on to the next entry.
  h.registry.FailOpen(kHklm, unreadable, kErrorAccessDenied, kRegistryView32);
  // A display name of another type is no name.
  const WString binary = Format(u"%s\\NameSpace_Catalog5\\Catalog_Entries\\000000000003", kCatalogs);
  // The length is given because the literal holds a zero byte. As UTF-16 the two bytes 41 00 would
  // read as "A", so it is the value's type alone that rules this name out.
  h.registry.PutValue(kHklm, binary, u"DisplayString", kRegBinary, std::string("\x41\0", 2), kRegistryView32);
  // One entry remains of three, and the protocol catalog adds nothing because its key is missing.
  // Names also expects success, so none of these gaps may surface as an error code.
  EXPECT_EQ(Names(), std::vector<WString>{u"Tcpip"});
  EXPECT_EQ(Lsp(u"Hidden"), 0);

  // A fresh harness has none of the values from SetUp, so the Parameters key itself is absent and
  // the line fails with an error code instead of writing an outcome.
  CObjectHarness empty;
  EXPECT_EQ(empty.Run(u"exist_lsp_and", u"\"Tcpip\"").code, kErrorFileNotFound);
  // The key is now there but names no catalogs. That is an empty list, not an error, and the
  // outcome is 0.
  empty.registry.AddKey(kHklm, kCatalogs, kRegistryView32);
  EXPECT_EQ(empty.Outcome(u"exist_lsp", u"\"Tcpip\""), 0);
  // A failure to open the Parameters key is passed on with its own code, unlike the same failure
  // on a single entry above.
  empty.registry.FailOpen(kHklm, kCatalogs, kErrorAccessDenied, kRegistryView32);
  EXPECT_EQ(empty.Run(u"exist_lsp_and", u"\"Tcpip\"").code, kErrorAccessDenied);
}

// --- TDI load order ---------------------------------------------------------

constexpr std::uint32_t kTdx = 0x21;
constexpr std::uint32_t kDriver = 0x2C;

// Writes the count word, then the tags, each as four little-endian bytes. The count is the
// caller's and is not taken from the tags, so a case can state one that does not fit: a count of 9
// with two tags is 12 bytes.
std::string TagList(std::uint32_t count, std::initializer_list<std::uint32_t> tags, std::string_view tail = {}) {
  std::string bytes;
  AppendLe32(&bytes, count);
  for (const std::uint32_t tag : tags) AppendLe32(&bytes, tag);
  bytes.append(tail);
  return bytes;
}

// A driver tag stays if the word right before it is the TDX tag, and is removed otherwise. In
// "twice, once rightly" the first 0x2C follows 0x21 and stays; the second follows 0x2C and goes.
// The count drops by one for each tag removed, so "three times" goes from 5 to 3, and a count of 9
// that was wrong to begin with becomes 8.
TEST(TdiOrder, TheDriverTagStaysOnlyDirectlyAfterTdx) {
  // For the unchanged cases the expected text is left empty and not compared; the loop expects the
  // output to be untouched instead.
  const struct {
    const char* name;
    std::string list;
    bool changed;
    std::string expected;
  } cases[] = {
      {"right after TDX", TagList(4, {0x10, kTdx, kDriver, 0x30}), false, ""},
      {"at the front", TagList(4, {kDriver, 0x10, kTdx, 0x30}), true, TagList(3, {0x10, kTdx, 0x30})},
      {"at the end", TagList(3, {kTdx, 0x10, kDriver}), true, TagList(2, {kTdx, 0x10})},
      {"twice, once rightly", TagList(4, {kTdx, kDriver, kDriver, 0x30}), true, TagList(3, {kTdx, kDriver, 0x30})},
      {"three times", TagList(5, {kDriver, kTdx, kDriver, 0x30, kDriver}), true, TagList(3, {kTdx, kDriver, 0x30})},
      {"not there", TagList(2, {kTdx, 0x30}), false, ""},
      // The count is the word before the first tag: a count that equals
      // the TDX tag keeps a driver tag at the front.
      {"count equal to TDX", TagList(kTdx, {kDriver}), false, ""},
      // Only the tags the data holds are walked; what follows them stays.
      {"count beyond the data", TagList(9, {kDriver, kTdx}), true, TagList(8, {kTdx})},
      {"trailing bytes", TagList(2, {kDriver, kTdx}, "\x01\x02"), true, TagList(1, {kTdx}, "\x01\x02")},
      {"fewer tags than data", TagList(1, {kTdx, kDriver}), false, ""},
      {"empty list", TagList(0, {}), false, ""},
      {"no count", std::string("\x01\x00", 2), false, ""},
  };
  for (const auto& c : cases) {
    // The marker text shows that the function writes its output only when it returns true, so a
    // caller must not use the output after false.
    std::string rewritten = "untouched";
    EXPECT_EQ(RemoveMisplacedTdiTags(c.list, kDriver, kTdx, &rewritten), c.changed) << c.name;
    EXPECT_EQ(rewritten, c.changed ? c.expected : std::string("untouched")) << c.name;
    if (c.changed) {
      // Whole four-byte words are removed, so an odd tail keeps its place. The "trailing bytes"
      // list shrinks from 14 to 10 bytes, and both leave a remainder of 2.
      EXPECT_EQ(rewritten.size() % 4, c.list.size() % 4) << c.name;
    }
  }
}

// Sets up a Windows 7 system on which both services have their tags. A test then needs to supply
// just the PNP_TDI list, and each missing condition can be tried by taking one part away.
class CheckTdi : public ::testing::Test {
 protected:
  static constexpr WStringView kGroupOrder = u"System\\CurrentControlSet\\Control\\GroupOrderList";
  void SetUp() override {
    h.os.version = {6, 1, 7601};
    // The keyword reads the two tags from the services' keys; they are not fixed in the code. The
    // list is searched for these numbers.
    h.registry.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\KMonTDLH", u"Tag", kDriver, kRegistryView32);
    h.registry.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\TDX", u"Tag", kTdx, kRegistryView32);
  }
  void SetOrder(const std::string& list) {
    h.registry.PutValue(kHklm, kGroupOrder, u"PNP_TDI", kRegBinary, list, kRegistryView32);
  }
  // Reads the list back as raw bytes for comparison with a TagList. A missing value fails the test
  // and yields an empty string.
  std::string Order() {
    RegistryValue value;
    EXPECT_TRUE(h.registry.GetValue(kHklm, kGroupOrder, u"PNP_TDI", &value, kRegistryView32));
    return value.m_data;
  }
  CObjectHarness h;
};

TEST_F(CheckTdi, AMisplacedTagIsRemovedAndTheListWrittenBack) {
  SetOrder(TagList(4, {kDriver, 0x10, kTdx, 0x30}));
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 1);
  // The driver tag came right after the count, not after TDX, so it is taken out and the count
  // goes from 4 to 3. The other tags keep their order.
  EXPECT_EQ(Order(), TagList(3, {0x10, kTdx, 0x30}));
  // Now in order: nothing more to do.
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
  // Here the driver tag stands directly after TDX, so the outcome is 0 and the list has to stay
  // byte for byte the same.
  SetOrder(TagList(3, {0x10, kTdx, kDriver}));
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
  EXPECT_EQ(Order(), TagList(3, {0x10, kTdx, kDriver}));
}

TEST_F(CheckTdi, AVerifyRunStopsBeforeTheWrite) {
  SetOrder(TagList(4, {kDriver, 0x10, kTdx, 0x30}));
  const std::string before = h.registry.Dump();
  const testing::LineResult r = h.Run(u"check_tdi_and", u"repair", RunKind::kVerify);
  EXPECT_EQ(r.code, kErrorSuccess);
  EXPECT_EQ(r.andFlag, 1);
  EXPECT_EQ(h.registry.Dump(), before);
}

// Each condition is broken in turn while the list stays misplaced, so the 0 comes from the
// condition and not from a list that is in order.
TEST_F(CheckTdi, OnlyVistaAnd7AndOnlyWithEverythingReadable) {
  const std::string misplaced = TagList(2, {kDriver, kTdx});
  SetOrder(misplaced);
  for (const OsVersion& version : {OsVersion{5, 1, 2600}, OsVersion{6, 2, 9200}, OsVersion{10, 0, 19045}, OsVersion{}}) {
    // Windows XP, 8, 10 and a default version without numbers. All must give 0, and the list is
    // compared once after the loop.
    h.os.version = version;
    EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0) << version.m_dwMajor << "." << version.m_dwMinor;
  }
  EXPECT_EQ(Order(), misplaced);
  h.os.version = {6, 0, 6002};
  // The rewrite is refused: the outcome is false and the list unchanged.
  h.registry.DenyWrite(kHklm, kGroupOrder, kRegistryView32);
  // Finding the misplaced tag is not enough for a 1: in a repair run the corrected list must also
  // have been written.
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
  EXPECT_EQ(Order(), misplaced);

  // A second harness starts without the TDX tag, which the fixture would have set, and adds the
  // conditions one at a time.
  CObjectHarness other;
  other.os.version = {6, 1, 7601};
  other.registry.PutValue(kHklm, kGroupOrder, u"PNP_TDI", kRegBinary, misplaced, kRegistryView32);
  other.registry.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\KMonTDLH", u"Tag", kDriver, kRegistryView32);
  // No TDX tag; then a list larger than the 1040-byte buffer.
  EXPECT_EQ(other.Outcome(u"check_tdi", u"repair"), 0);
  other.registry.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\TDX", u"Tag", kTdx, kRegistryView32);
  // The 12 bytes of the misplaced list plus 1040 zeros make 1052, over the limit. The misplaced
  // tag at the front is still there, but the list is left alone.
  other.registry.PutValue(kHklm, kGroupOrder, u"PNP_TDI", kRegBinary, misplaced + std::string(1040, '\0'),
                          kRegistryView32);
  EXPECT_EQ(other.Outcome(u"check_tdi", u"repair"), 0);
  other.registry.PutValue(kHklm, kGroupOrder, u"PNP_TDI", kRegBinary, misplaced, kRegistryView32);
  // Same harness and same tags, with the short list back in place: the 1 shows that the two zeros
  // above came from the missing tag and the size.
  EXPECT_EQ(other.Outcome(u"check_tdi", u"repair"), 1);
  // The parameter text is not read, but it must be there.
  EXPECT_EQ(other.Run(u"check_tdi_and", u"").code, kErrorBadFormat);
  // The keyword has no report form, so a report run ends with an error code.
  EXPECT_EQ(other.Run(u"check_tdi_and", u"x", RunKind::kReport).code, kErrorNotSupported);
}

// --- is_conficker_check ------------------------------------------------------

TEST(ConfickerCheck, ANameThatDoesNotResolveIsTheTroubleAndARefusedSocketIsABadLine) {
  CObjectHarness h;
  h.names.resolvable = {u"www.quorin.example"};
  h.variables.SetVariable(u"updatehost", u"update.quorin.example");
  EXPECT_EQ(h.Outcome(u"is_conficker_check", u"\"www.quorin.example\""), 0);
  EXPECT_EQ(h.Outcome(u"is_conficker_check", u"\"%updatehost%\""), 1);
  // The name asked for last shows that the variable was expanded before the lookup. Without this
  // check, a lookup of the raw "%updatehost%" would also fail and give the same 1.
  EXPECT_EQ(h.names.asked.back(), u"update.quorin.example");
  // The name can still be resolved, so the failure below is due to the socket alone. It must not
  // be taken for a failed lookup, which would report an infection on a machine where the check
  // could not run.
  h.names.socketError = 10013;  // WSAEACCES: not an administrator
  const testing::LineResult r = h.Run(u"is_conficker_check_and", u"\"www.quorin.example\"");
  EXPECT_EQ(r.code, kErrorBadFormat);
  // -1 means that no outcome was written, so the line counts neither as true nor as false.
  EXPECT_EQ(r.andFlag, -1);
  EXPECT_EQ(h.Run(u"is_conficker_check_and", u"\"x\"", RunKind::kReport).code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
