// The link time stamp of PE images, read from the file's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_info.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

// Stores the value low byte first and grows the string with zeros where it is too short. 0x4550
// thus becomes 50 45 00 00, the signature "PE" with two zero bytes.
void Put32(std::string* bytes, std::size_t at, std::uint32_t value) {
  if (bytes->size() < at + 4) bytes->resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A DOS header pointing at a PE signature and the start of a file header.
std::string PeImage(std::uint32_t peOffset, std::uint32_t stamp) {
  // The 24 bytes are the signature's 4 and the file header's 20. The image ends there, so the
  // parser must not need an optional header or sections.
  std::string bytes(peOffset + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // Offset 60 of the DOS header holds the position of the PE signature.
  Put32(&bytes, 60, peOffset);
  Put32(&bytes, peOffset, 0x4550);
  Put32(&bytes, peOffset + 4, 0x0002014C);  // i386, two sections
  Put32(&bytes, peOffset + 8, stamp);
  return bytes;
}

// The reader keeps a reference, so the string has to outlive it. A read that gets fewer bytes than
// asked answers false, even though *out has been changed.
ByteReader ReaderOver(const std::string& bytes) {
  return [&bytes](std::uint64_t offset, std::uint32_t size, std::string* out) {
    // Needed because substr throws for a start past the end. A start exactly at the end gives an
    // empty string, which the size check refuses.
    if (offset > bytes.size()) return false;
    *out = bytes.substr(static_cast<std::size_t>(offset), size);
    return out->size() == size;
  };
}

TEST(PeLinkTimeStamp, ReadsTheFileHeaderStampOrRefuses) {
  struct Case {
    const char* label;
    std::string bytes;
    bool ok;
    std::uint32_t stamp;
  };
  std::string noMz = PeImage(0x80, 1);
  noMz[0] = 'Z';
  std::string badSignature = PeImage(0x80, 1);
  badSignature[0x81] = 'X';
  std::string pointsPastEnd = PeImage(0x80, 1);
  // Adding the 24 header bytes to this offset gives 0x80000008, more than a signed 32-bit number
  // holds.
  Put32(&pointsPastEnd, 60, 0x7FFFFFF0u);
  std::string cutInHeader = PeImage(0x80, 0x12345678);
  // Ten bytes from the signature on leave the machine, the section count and just two of the
  // stamp's four bytes.
  cutInHeader.resize(0x80 + 10);
  const Case cases[] = {
      {"usual layout", PeImage(0x80, 0x5F5E1234u), true, 0x5F5E1234u},
      {"header right after the DOS header", PeImage(0x40, 0xFFFFFFFFu), true, 0xFFFFFFFFu},
      {"zero stamp", PeImage(0x100, 0), true, 0},
      {"no MZ", noMz, false, 0},
      {"no PE signature", badSignature, false, 0},
      {"offset past the end", pointsPastEnd, false, 0},
      {"file header cut short", cutInHeader, false, 0},
      {"shorter than a DOS header", std::string("MZ", 2), false, 0},
      {"empty", std::string(), false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t stamp = 0xDEADBEEF;
    EXPECT_EQ(ParsePeLinkTimeStamp(ReaderOver(c.bytes), &stamp), c.ok) << c.label;
    // After a refusal the stamp is not looked at, so its value then is not part of the contract.
    if (c.ok) {
      EXPECT_EQ(stamp, c.stamp) << c.label;
    }
  }
}

TEST(PeLinkTimeStamp, FileFormAnswersFileNotFoundForAnythingButAnImage) {
  testing::TempDir dir;
  const WString image = dir.Write("image.dll", PeImage(0xC8, 0x4A5BC60Du));
  const WString text = dir.Write("notes.txt", "MZ but nothing more");
  std::uint32_t stamp = 0;
  EXPECT_EQ(ReadPeLinkTimeStamp(image, &stamp), kErrorSuccess);
  EXPECT_EQ(stamp, 0x4A5BC60Du);
  // The file exists and even starts with MZ; callers get the same code as for a missing file or a
  // folder.
  EXPECT_EQ(ReadPeLinkTimeStamp(text, &stamp), kErrorFileNotFound);
  EXPECT_EQ(ReadPeLinkTimeStamp(dir.W("missing.dll"), &stamp), kErrorFileNotFound);
  EXPECT_EQ(ReadPeLinkTimeStamp(dir.W(), &stamp), kErrorFileNotFound);
}

}  // namespace
}  // namespace solvix
