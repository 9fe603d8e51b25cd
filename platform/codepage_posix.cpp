// Code-page conversion without Windows: an exact table for 1252, our own UTF-8,
// and iconv for the double-byte code pages.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/codepage.h"

namespace solvix {

namespace {

std::atomic<std::uint32_t> g_ansiCodePage{1252};

// 0x80-0x9F of Windows-1252. The five holes map to the C1 controls, as the
// system's own table does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

std::uint32_t Resolve(std::uint32_t codePage) { return codePage == kCpAcp ? g_ansiCodePage.load() : codePage; }

}  // namespace

struct CMultiByteConverter::State {
  enum class Kind { kTable, kUtf8, kDbcs };
  Kind kind = Kind::kTable;
  std::array<char16_t, 256> table{};  // kTable: the unit of every byte
  // kDbcs: the lead bytes, the converter (none: conversions give nothing)
  // and, when caching, the unit of every character converted so far (0 while
  // not known): single bytes at their value, two-byte characters at
  // kPairs + (lead - 0x80) * 256 + trail.
  std::array<bool, 256> lead{};
  IconvHandle cd;
  bool cache = false;
  static constexpr std::size_t kPairs = 256;
  std::unique_ptr<char16_t[]> known;
};

namespace {

using State = CMultiByteConverter::State;

// One character of `len` bytes as the code page's converter gives it, or
// U+FFFD when it gives none; appended to `out`. The unit when it is exactly
// one (and so may be kept), else 0.
char16_t ConvertCharacter(iconv_t cd, const char* bytes, std::size_t len, WString& out) {
  char in[2];
  std::memcpy(in, bytes, len);
  char outBuf[8];
  char* ip = in;
  char* op = outBuf;
  std::size_t il = len;
  std::size_t ol = sizeof outBuf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
    out.push_back(static_cast<char16_t>(0xFFFD));
    return 0xFFFD;
  }
  const std::size_t start = out.size();
  for (char* p = outBuf; p + 1 < op; p += 2)
    out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8)));
  return out.size() == start + 1 ? out.back() : 0;
}

// A character not converted before, written after the `k` units at `at` in
// `out` and kept in *slot when it is one unit; room is kept for one unit per
// byte still to come (`rest`). Returns the units written in all. Out of the
// loop below, so that the loop keeps its values in registers.
[[gnu::noinline]] std::size_t AppendNewCharacter(iconv_t cd, const char* bytes, std::size_t len, char16_t* slot,
                                                 std::size_t rest, std::size_t at, std::size_t k, WString& out) {
  WString character;
  const char16_t single = ConvertCharacter(cd, bytes, len, character);
  if (slot) *slot = single;
  if (k + character.size() + rest > out.size() - at) out.resize(at + k + character.size() + rest);
  std::copy(character.begin(), character.end(), out.begin() + static_cast<std::ptrdiff_t>(at + k));
  return k + character.size();
}

// Bytes below 0x80 are characters of their own; a lead byte takes the byte
// after it, and one at the very end is dropped. The units are written in
// place, one per byte at most, unless a character converts to more. Between
// runs of ASCII, characters are taken sixteen at a time, each looked up by
// the same steps whatever its kind, so that mixed text costs no guessing.
void AppendDbcs(State& state, std::string_view bytes, WString& out) {
  if (!state.cd) return;
  const auto cd = static_cast<iconv_t>(state.cd.get());
  if (state.cache && !state.known) {
    state.known.reset(new (std::nothrow) char16_t[State::kPairs + 128 * 256]());
    if (state.known) {
      for (char16_t b = 1; b < 0x80; ++b) state.known[b] = b;
    }
  }
  char16_t* known = state.known.get();
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  char16_t* units = out.data() + at;
  std::size_t k = 0;  // units written
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const std::size_t ascii = WidenAsciiRun(bytes.data() + i, n - i, units + k);
    i += ascii;
    k += ascii;
    if (ascii == 16) continue;
    for (const std::size_t stop = std::min(n, i + 16); i < stop;) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      const bool lead = state.lead[b];
      if (lead && i + 1 == n) {  // a lead byte at the end: nothing to pair with
        out.resize(at + k);
        return;
      }
      const std::size_t len = lead ? 2 : 1;
      const std::size_t slot = lead ? State::kPairs + (b - 0x80) * 256 + static_cast<std::uint8_t>(bytes[i + 1]) : b;
      const char16_t unit = known ? known[slot] : 0;
      if (unit != 0) {
        units[k++] = unit;
        i += len;
        continue;
      }
      if (b < 0x80) {  // a zero byte, or no cache
        units[k++] = b;
        ++i;
        continue;
      }
      i += len;
      k = AppendNewCharacter(cd, bytes.data() + i - len, len, known ? &known[slot] : nullptr, n - i, at, k, out);
      units = out.data() + at;
    }
  }
  out.resize(at + k);
}

void Append(State& state, std::string_view bytes, WString& out) {
  if (state.kind == State::Kind::kDbcs) {
    AppendDbcs(state, bytes, out);
    return;
  }
  if (state.kind == State::Kind::kUtf8) {
    const std::size_t ascii = AsciiPrefixLength(bytes);
    AppendBytesAsUnits(out, bytes.substr(0, ascii));
    AppendFromUtf8(out, bytes.substr(ascii));
    return;
  }
  // One unit per byte.
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  char16_t* units = out.data() + at;
  for (std::size_t i = 0; i < bytes.size();) {
    i += WidenAsciiRun(bytes.data() + i, bytes.size() - i, units + i);
    for (; i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) >= 0x80; ++i)
      units[i] = state.table[static_cast<std::uint8_t>(bytes[i])];
  }
}

// The state for a resolved code page; `cache` keeps converted characters
// for the pieces to come.
void Prepare(State& state, std::uint32_t cp, bool cache) {
  if (cp == kCpUtf8) {
    state.kind = State::Kind::kUtf8;
  } else if (cp != 1252 && cp != 20127 && IconvName(cp)) {
    state.kind = State::Kind::kDbcs;
    state.cd = OpenIconv("UTF-16LE", IconvName(cp));
    state.cache = cache;
    for (int b = 0; b < 256; ++b) state.lead[b] = IsDbcsLeadByte(cp, static_cast<std::uint8_t>(b));
  } else {
    // 1252 and US-ASCII by their tables; any other code page byte for unit.
    for (int b = 0; b < 256; ++b) {
      char16_t unit = static_cast<char16_t>(b);
      if (cp == 20127 && b >= 0x80) unit = static_cast<char16_t>(b & 0x7F);
      if (cp == 1252 && b >= 0x80 && b < 0xA0) unit = kCp1252High[b - 0x80];
      state.table[b] = unit;
    }
  }
}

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
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    std::size_t il = 2;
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
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

std::uint32_t AnsiCodePage() { return g_ansiCodePage.load(); }

bool SetAnsiCodePage(std::uint32_t codePage) {
  if (codePage == kCpAcp || !IsCodePageSupported(codePage)) return false;
  g_ansiCodePage.store(codePage);
  return true;
}

bool IsCodePageSupported(std::uint32_t codePage) {
  const std::uint32_t cp = Resolve(codePage);
  if (cp == 1252 || cp == kCpUtf8 || cp == 20127) return true;
  if (!IconvName(cp)) return false;
  return OpenIconv("UTF-16LE", IconvName(cp)) != nullptr;
}

WString MultiByteToWide(std::string_view bytes, std::uint32_t codePage) {
  State state;
  Prepare(state, Resolve(codePage), false);
  WString out;
  out.reserve(bytes.size());
  Append(state, bytes, out);
  return out;
}

CMultiByteConverter::CMultiByteConverter(std::uint32_t codePage)
    : m_nCodePage(Resolve(codePage)), m_pState(new (std::nothrow) State) {
  if (m_pState) Prepare(*m_pState, m_nCodePage, true);
  m_bAsciiCompatible = m_pState && (m_pState->kind != State::Kind::kDbcs || m_pState->cd);
}

CMultiByteConverter::~CMultiByteConverter() = default;

void CMultiByteConverter::Append(std::string_view bytes, WString& out) {
  if (m_pState) {
    solvix::Append(*m_pState, bytes, out);
  } else {
    out += MultiByteToWide(bytes, m_nCodePage);
  }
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
