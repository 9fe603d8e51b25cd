// Text that a report's tables keep, as UTF-16 units or as the bytes of an
// 8-bit report.
//
// A report in a single-byte code page converts byte by byte, so its lines
// need not be kept converted: a table keeps the bytes (the file's own, where
// it is mapped) and converts a row when it is asked for. That is half the
// memory of the converted text, and none of it fresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace solvix {

// The conversion of the bytes one report's tables keep: a unit for each byte.
struct KeptByteTable {
  std::array<char16_t, 256> units{};
  bool set = false;  // units holds a table; no bytes are kept before
};

// Kept text: a pointer and a size, the top bit of the size telling bytes
// from units (twelve bytes where a pointer takes eight; the pointer is read
// by value only, so its place needs no alignment of its own).
#pragma pack(push, 4)
class CKeptText {
 public:
  CKeptText() = default;
  // Text of 2G units or more is cut there.
  static CKeptText Units(WStringView text) { return CKeptText(text.data(), text.size(), 0); }
  static CKeptText Bytes(const char* bytes, std::size_t size) { return CKeptText(bytes, size, kBytes); }

  bool IsBytes() const { return (m_nSize & kBytes) != 0; }
  std::size_t Size() const { return m_nSize & ~kBytes; }

  // The kept text of `size` units from `offset` units on (either side of
  // this text's start).
  CKeptText Slice(std::ptrdiff_t offset, std::size_t size) const {
    const auto* data = static_cast<const char*>(m_pData) + offset * (IsBytes() ? 1 : 2);
    return CKeptText(data, size, m_nSize & kBytes);
  }
  // The kept text of `part`, a view into `whole`, the text this keeps; an
  // empty part that points nowhere is kept as nothing.
  CKeptText Part(WStringView whole, WStringView part) const {
    if (part.data() == nullptr) return {};
    return Slice(part.data() - whole.data(), part.size());
  }

  // The text as units: the units kept, or the bytes converted by `table`
  // (which bytes are kept with) into *scratch (valid until *scratch changes).
  WStringView Text(const KeptByteTable* table, WString* scratch) const {
    if (!IsBytes()) return {static_cast<const char16_t*>(m_pData), Size()};
    const auto* bytes = static_cast<const std::uint8_t*>(m_pData);
    scratch->resize(Size());
    for (std::size_t i = 0; i < Size(); ++i) (*scratch)[i] = table->units[bytes[i]];
    return *scratch;
  }

 private:
  static constexpr std::uint32_t kBytes = 0x80000000u;
  CKeptText(const void* data, std::size_t size, std::uint32_t kind)
      : m_pData(data), m_nSize(static_cast<std::uint32_t>(size < kBytes ? size : kBytes - 1) | kind) {}

  const void* m_pData = nullptr;
  std::uint32_t m_nSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(CKeptText) == sizeof(void*) + sizeof(std::uint32_t));

}  // namespace solvix
