// The untrusted-publisher check over stand-ins: the certificate blob walk and
// the store as the registry holds it.
#include <gtest/gtest.h>

#include "checks/certificates/certificate_blob.h"
#include "checks/common/le_bytes.h"
#include "tests/checks/object_fakes.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CObjectHarness;
constexpr auto kHklm = RegistryRoot::kLocalMachine;

std::string Record(std::uint32_t id, std::string_view data, std::uint32_t reserved = 1) {
  std::string bytes;
  AppendLe32(&bytes, id);
  AppendLe32(&bytes, reserved);
  AppendLe32(&bytes, static_cast<std::uint32_t>(data.size()));
  bytes.append(data);
  return bytes;
}

std::string WideZ(WStringView text) { return testing::Utf16LeBytes(WString(text) + u'\0', false); }

// A blob as CertSerializeCertificateStoreElement lays one out: a hash, the
// friendly name, then the certificate itself.
std::string Blob(WStringView friendlyName, WStringView description = {}) {
  std::string blob = Record(3, std::string(20, '\x11'));
  if (!friendlyName.empty()) blob += Record(kCertFriendlyNameProperty, WideZ(friendlyName));
  if (!description.empty()) blob += Record(kCertDescriptionProperty, WideZ(description));
  blob += Record(32, std::string(600, '\x30'));
  return blob;
}

TEST(CertificateBlob, TheWalkVisitsEveryWholeRecordAndStopsAtOneThatRunsPastTheEnd) {
  const std::string blob = Record(3, "abcd") + Record(11, WideZ(u"Quorin Inc.")) + Record(32, "cert");
  std::vector<std::uint32_t> ids;
  const auto collect = [&ids](std::uint32_t id, std::string_view) {
    ids.push_back(id);
    return false;
  };
  EXPECT_FALSE(WalkCertificateProperties(blob, collect));
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 11, 32}));
  const struct {
    const char* name;
    std::string blob;
    std::vector<std::uint32_t> ids;
  } cases[] = {
      {"empty", "", {}},
      {"a header cut short", Record(3, "abcd") + std::string("\x0b\0\0\0\1\0\0\0", 8), {3}},
      {"data one byte short", Record(3, "abcd") + Record(11, "wxyz").substr(0, 15), {3}},
      {"a length near 4 GB", Record(3, "abcd") + Record(11, "").substr(0, 8) + "\xff\xff\xff\xff" + "data", {3}},
      {"a record of no data", Record(11, "") + Record(13, "ab"), {11, 13}},
  };
  for (const auto& c : cases) {
    ids.clear();
    EXPECT_FALSE(WalkCertificateProperties(c.blob, collect)) << c.name;
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // The walk stops at the first record the visitor takes.
  ids.clear();
  EXPECT_TRUE(WalkCertificateProperties(blob, [&ids](std::uint32_t id, std::string_view data) {
    ids.push_back(id);
    return data == "abcd";
  }));
  EXPECT_EQ(ids, std::vector<std::uint32_t>{3});
}

TEST(CertificateBlob, FriendlyNameOrDescriptionHoldTheTextInAnyCase) {
  const struct {
    const char* name;
    std::string blob;
    const char16_t* text;
    bool found;
  } cases[] = {
      {"friendly name", Blob(u"Quorin Inc."), u"quorin", true},
      {"description", Blob(u"Code Signing", u"Quorin Inc. (revoked 2024)"), u"revoked", true},
      {"upper case", Blob(u"QUORIN INC."), u"quorin inc", true},
      {"other record ids", Record(3, WideZ(u"Quorin")) + Record(20, WideZ(u"Quorin")), u"quorin", false},
      {"neither", Blob(u"Superfish, Inc."), u"quorin", false},
      // The text ends at its first zero character.
      {"after the zero", Record(11, WideZ(u"Super") + WideZ(u"Quorin")), u"quorin", false},
      // The name record runs past the end: the walk ends before it.
      {"truncated name", Blob(u"") + Record(11, WideZ(u"Quorin Inc.")).substr(0, 20), u"quo", false},
      {"odd length", Record(11, WideZ(u"Quorin") + "\x51"), u"quorin", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CertificateNamesContain(c.blob, c.text), c.found) << c.name;
}

class UntrustedPublisher : public ::testing::Test {
 protected:
  void Certificate(WStringView thumbprint, const std::string& blob) {
    h.registry.PutValue(kHklm, Format(u"%s\\%s", kDisallowedCertificatesKey, thumbprint), u"Blob", kRegBinary, blob,
                        kRegistryView32);
  }
  CObjectHarness h;
};

TEST_F(UntrustedPublisher, AnyCertificateOfTheStoreWhoseNameHoldsTheText) {
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"Quorin\""), 0);
  Certificate(u"0A1B2C", Blob(u"Superfish, Inc."));
  // A certificate whose blob is cut inside its name record.
  Certificate(u"1F00AA", Blob(u"") + Record(11, WideZ(u"Quorin Inc.")).substr(0, 30));
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"Quorin\""), 0);
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"superfish\""), 1);
  Certificate(u"9D3E77", Blob(u"Code Signing", u"Quorin Inc."));
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"QUORIN\""), 1);
  // The text is taken as written: no variables.
  h.variables.SetVariable(u"maker", u"Quorin");
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"%maker%\""), 0);
  // A certificate that does not open, or has no blob, is passed over.
  h.registry.FailOpen(kHklm, Format(u"%s\\9D3E77", kDisallowedCertificatesKey), kErrorAccessDenied, kRegistryView32);
  h.registry.AddKey(kHklm, Format(u"%s\\FFFFFF", kDisallowedCertificatesKey), kRegistryView32);
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"quorin\""), 0);
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"superfish\""), 1);
  EXPECT_EQ(h.Run(u"exist_untrusted_publisher_and", u"").code, kErrorBadFormat);
}

}  // namespace
}  // namespace solvix
