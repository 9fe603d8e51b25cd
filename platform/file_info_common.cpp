/*
 * Finds the link time stamp of a PE image by following the offset in its DOS header to the file
 * header. The parser sees the bytes only through a reader callback; the file version supplies one
 * that seeks and reads in an open CFile.
 */
#include "platform/file.h"
#include "platform/file_info.h"

namespace solvix {

namespace {

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so 50 45 00 00 (hex) becomes 0x00004550.
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

bool ParsePeLinkTimeStamp(const ByteReader& read, std::uint32_t* stamp) {
  std::string dosHeader;
  if (!read(0, 64, &dosHeader) || dosHeader.size() != 64) return false;
  if (dosHeader[0] != 'M' || dosHeader[1] != 'Z') return false;
  const std::uint32_t peOffset = LittleEndian32(dosHeader, 60);
  // The signature and the first 12 bytes of the file header: machine,
  // section count, time stamp.
  std::string header;
  // With a PE offset of 128 this reads bytes 128 to 139, and the stamp lies at 136.
  if (!read(peOffset, 12, &header) || header.size() != 12) return false;
  if (LittleEndian32(header, 0) != 0x4550) return false;
  *stamp = LittleEndian32(header, 8);
  return true;
}

ErrorCode ReadPeLinkTimeStamp(WStringView path, std::uint32_t* stamp) {
  *stamp = 0;
  CFile file;
  // Writing is not shared: on Windows a file that another program holds open for writing fails
  // here.
  if (file.Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, kShareRead) !=
      kErrorSuccess) {
    return kErrorFileNotFound;
  }
  const ByteReader read = [&file](std::uint64_t offset, std::uint32_t size, std::string* out) {
    out->assign(size, '\0');
    if (file.Seek(static_cast<std::int64_t>(offset), SeekOrigin::kBegin) != kErrorSuccess) return false;
    std::uint32_t got = 0;
    std::uint32_t total = 0;
    while (total < size) {
      if (file.Read(out->data() + total, size - total, &got) != kErrorSuccess || got == 0) break;
      total += got;
    }
    out->resize(total);
    return total == size;
  };
  return ParsePeLinkTimeStamp(read, stamp) ? kErrorSuccess : kErrorFileNotFound;
}

}  // namespace solvix
