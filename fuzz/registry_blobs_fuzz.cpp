// Fuzzes the readers of the binary registry data the system checks take
// apart: certificate property blobs, Winsock catalog items and the PNP_TDI
// load order. None may read outside what it was given, and what they give
// back must fit in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/certificates/certificate_blob.h"
#include "checks/common/le_bytes.h"
#include "checks/winsock/tdi_order.h"
#include "checks/winsock/winsock_catalog.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace solvix;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Every record the walk hands out lies inside the blob, after the last.
  const char* next = bytes.data();
  WalkCertificateProperties(bytes, [&](std::uint32_t, std::string_view record) {
    Check(record.data() >= next + 12 && record.data() + record.size() <= bytes.data() + bytes.size());
    next = record.data() + record.size();
    return false;
  });
  CertificateNamesContain(bytes, u"quorin");
  CertificateNamesContain(bytes, u"");

  WinsockProvider provider;
  Check(ParsePackedCatalogItem(bytes, &provider) == (size == kPackedCatalogItemBytes));
  Check(provider.m_strName.size() <= kProtocolNameChars && provider.m_strPath.size() <= kPackedCatalogPathBytes);

  // The first eight bytes choose the driver's and TDX's tags.
  if (size >= 8) {
    const std::string_view list = bytes.substr(8);
    std::string rewritten;
    if (RemoveMisplacedTdiTags(list, ReadLe32(bytes, 0), ReadLe32(bytes, 4), &rewritten)) {
      Check(rewritten.size() < list.size() && (list.size() - rewritten.size()) % 4 == 0);
      const std::uint32_t dropped = static_cast<std::uint32_t>((list.size() - rewritten.size()) / 4);
      Check(ReadLe32(rewritten, 0) == ReadLe32(list, 0) - dropped);
    }
  }
  return 0;
}
