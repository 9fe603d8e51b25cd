// Code-page conversion without Windows: an exact table for 1252, our own UTF-8,
// and iconv for the double-byte code pages.
#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "text/codepage.h"

namespace solvix {

namespace {

// What kCpAcp stands for here. It is atomic because SetAnsiCodePage may replace it while other
// threads convert.
std::atomic<std::uint32_t> g_ansiCodePage{1252};

// 0x80-0x9F of Windows-1252. The five holes map to the C1 controls, as the
// system's own table does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Null means that iconv is not used for this page. Callers test for it before they pass the name
// to OpenIconv.
const char* IconvName(std::uint32_t cp) {
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "BIG5";
    default: return nullptr;
  }
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1 and not as null. Turning it into null keeps the handle's
  // closer from running on an invalid descriptor, since unique_ptr skips null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

std::uint32_t Resolve(std::uint32_t codePage) { return codePage == kCpAcp ? g_ansiCodePage.load() : codePage; }

// Converts one character at a time rather than the whole text, so an invalid sequence costs one
// U+FFFD and the rest still converts. If iconv cannot be opened the result is empty.
WString DbcsToWide(std::string_view bytes, std::uint32_t cp) {
  WString out;
  IconvHandle cd = OpenIconv("UTF-16LE", IconvName(cp));
  if (!cd) return out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const std::size_t len = IsDbcsLeadByte(cp, b) ? 2 : 1;
    // An unpaired lead byte at the end leaves no character in the output, not even U+FFFD.
    if (i + len > bytes.size()) {  // lead byte at the end: nothing to pair with
      ++i;
      continue;
    }
    char in[2];
    std::memcpy(in, bytes.data() + i, len);
    char outBuf[8];
    char* ip = in;
    char* op = outBuf;
    std::size_t il = len;
    std::size_t ol = sizeof outBuf;
    // Puts the descriptor back in its initial state, so that a failed character before this one
    // cannot affect it.
    iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
    // Input left over counts as a failure too, because the bytes did not form one whole character.
    if (iconv(static_cast<iconv_t>(cd.get()), &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
      out.push_back(static_cast<char16_t>(0xFFFD));
    } else {
      // The output is little-endian: bytes 42 30 become the unit 0x3042. op points just past the
      // last byte written.
      for (char* p = outBuf; p + 1 < op; p += 2)
        out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8)));
    }
    i += len;
  }
  return out;
}

// The reverse of DbcsToWide, again one character at a time, with '?' for what the page cannot
// hold.
std::string WideToDbcs(WStringView text, std::uint32_t cp) {
  std::string out;
  IconvHandle cd = OpenIconv(IconvName(cp), "UTF-16LE");
  if (!cd) return out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Spells the unit out low byte first to match "UTF-16LE", whatever the byte order of the
    // machine.
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    std::size_t il = 2;
    // A high surrogate goes in together with the next unit, since the two stand for one character.
    // The extra ++i keeps the loop from converting the second half again.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      in[2] = static_cast<char>(text[i + 1] & 0xFF);
      in[3] = static_cast<char>(text[i + 1] >> 8);
      il = 4;
      ++i;
    }
    char outBuf[8];
    char* ip = in;
    char* op = outBuf;
    std::size_t ol = sizeof outBuf;
    iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
    if (iconv(static_cast<iconv_t>(cd.get()), &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
      out.push_back('?');
    } else {
      out.append(outBuf, static_cast<std::size_t>(op - outBuf));
    }
  }
  return out;
}

}  // namespace

bool IsDbcsLeadByte(std::uint32_t codePage, std::uint8_t b) {
  // Lead-byte ranges as the system's code-page tables (CPINFO.LeadByte) give them.
  switch (Resolve(codePage)) {
    // The gap from 0xA0 to 0xDF is deliberate: code page 932 has its half-width katakana there as
    // single bytes.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

std::uint32_t AnsiCodePage() { return g_ansiCodePage.load(); }

bool SetAnsiCodePage(std::uint32_t codePage) {
  // kCpAcp is refused because Resolve looks it up only once; stored here, it would resolve to
  // itself and name no real page.
  if (codePage == kCpAcp || !IsCodePageSupported(codePage)) return false;
  g_ansiCodePage.store(codePage);
  return true;
}

bool IsCodePageSupported(std::uint32_t codePage) {
  const std::uint32_t cp = Resolve(codePage);
  if (cp == 1252 || cp == kCpUtf8 || cp == 20127) return true;
  if (!IconvName(cp)) return false;
  // Tries to open a converter, as an iconv library may lack a page that IconvName knows. The
  // temporary handle closes it at once.
  return OpenIconv("UTF-16LE", IconvName(cp)) != nullptr;
}

WString MultiByteToWide(std::string_view bytes, std::uint32_t codePage) {
  const std::uint32_t cp = Resolve(codePage);
  if (cp == kCpUtf8) return FromUtf8(bytes);
  if (cp == 1252 || cp == 20127) {
    WString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      // 20127 is seven-bit, so the top bit is dropped: 0xC1 becomes 0x41, 'A'. In 1252 only 0x80
      // to 0x9F need the table, so 0x80 becomes U+20AC; the other bytes equal their code points.
      if (cp == 20127) out.push_back(b < 0x80 ? b : static_cast<char16_t>(b & 0x7F));
      else out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
  }
  if (IconvName(cp)) return DbcsToWide(bytes, cp);
  // An unknown page does not fail: each byte becomes the unit of the same value.
  return FromAscii(bytes);
}

std::string WideToMultiByte(WStringView text, std::uint32_t codePage) {
  const std::uint32_t cp = Resolve(codePage);
  if (cp == kCpUtf8) return ToUtf8(text);
  if (cp == 1252 || cp == 20127) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
      if (c < 0x80 || (cp == 1252 && c >= 0xA0 && c <= 0xFF)) {
        out.push_back(static_cast<char>(c));
        continue;
      }
      char mapped = '?';
      if (cp == 1252) {
        // The table's index is the byte's offset from 0x80, so a search runs it backwards: U+20AC
        // at index 0 gives 0x80, U+0178 at index 31 gives 0x9F. Without a match '?' stays.
        for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
          if (kCp1252High[k] == c) {
            mapped = static_cast<char>(0x80 + k);
            break;
          }
        }
      }
      out.push_back(mapped);
    }
    return out;
  }
  if (IconvName(cp)) return WideToDbcs(text, cp);
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace solvix
