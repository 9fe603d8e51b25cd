// Fuzzes the PE link time stamp reader over arbitrary file bytes: it must
// never read outside what it was given, and whatever it accepts must have the
// "MZ" and "PE\0\0" marks where it found them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const solvix::ByteReader read = [&bytes](std::uint64_t offset, std::uint32_t count, std::string* out) {
    if (offset > bytes.size()) return false;
    *out = bytes.substr(static_cast<std::size_t>(offset), count);
    return out->size() == count;
  };
  std::uint32_t stamp = 0;
  if (solvix::ParsePeLinkTimeStamp(read, &stamp)) {
    if (size < 64 || bytes[0] != 'M' || bytes[1] != 'Z') std::abort();
    std::uint32_t offset = 0;
    for (int i = 3; i >= 0; --i) offset = (offset << 8) | static_cast<std::uint8_t>(bytes[60 + i]);
    if (static_cast<std::uint64_t>(offset) + 12 > size || bytes.compare(offset, 4, std::string("PE\0\0", 4)) != 0) {
      std::abort();
    }
  }
  return 0;
}
