// Fuzzes the line readers and both enciphered streams over files with the
// input as their bytes, and checks that whatever the rule-file writer and the
// update agent's writer produce reads back as written. Both line readers must
// give the lines of the plain reference readers (a byte or unit at a time),
// the 8-bit one over blocks of any size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp_file.h"
#include "streams/fl_log_stream.h"
#include "streams/line_reader.h"
#include "streams/secure_stream.h"
#include "tests/streams/stream_test_util.h"

namespace {

using namespace solvix;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::size_t CountLines(ILineReader& reader, std::uint32_t codePage) {
  std::size_t n = 0;
  WString line;
  while (reader.ReadLine(line, codePage)) ++n;
  return n;
}

const RuleFileKey& Key() {
  static const RuleFileKey key = [] {
    RuleFileKey k;
    ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", &k);
    return k;
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The streams read files by path.
  static const fuzz::CFuzzTempFile inputFile("streams-fuzz-input");
  static const fuzz::CFuzzTempFile writtenFile("streams-fuzz-written");
  const WString& input = inputFile.Path();
  const WString& written = writtenFile.Path();
  inputFile.Write(bytes);

  // Whatever the file is, the readers end without harm.
  {
    CLineReaderAuto reader;
    Check(reader.Open(input) == kErrorSuccess);
    CountLines(reader, 0);
  }
  {
    constexpr std::uint32_t kCodePages[] = {1252, 949, 932, kCpUtf8};
    const std::uint32_t codePage = size ? kCodePages[data[0] % 4] : 1252;
    const WStringArray expected = testing::ReferenceLinesA(bytes, codePage, codePage);
    CFileInputStream stream;
    Check(stream.Open(input));
    CLineReaderA reader(&stream, codePage);
    Check(testing::ReadAllLines(reader, codePage) == expected);
    testing::CByteBlockStream blocks(std::string(bytes), size > 1 ? data[1] % 40 + 1 : 1);
    CLineReaderA blockReader(&blocks, codePage);
    Check(testing::ReadAllLines(blockReader, codePage) == expected);
  }
  {
    CSecureUnicodeFileInputStream stream(Key());
    Check(stream.Open(input));
    CLineReaderW reader(&stream);
    CountLines(reader, 0);
  }
  {
    CFlLogFileInputStream stream;
    if (stream.Open(input)) {
      while (stream.Read() >= 0) {
      }
    }
  }

  // The input as a rule file's plain bytes reads back unit for unit.
  {
    writtenFile.Write(EncipherRuleBytes(Key(), bytes));
    CSecureUnicodeFileInputStream stream(Key());
    Check(stream.Open(written));
    std::size_t i = 0;
    for (std::int32_t u = stream.Read(); u >= 0; u = stream.Read(), i += 2)
      Check(i + 1 < size && u == (data[i] | (data[i + 1] << 8)));
    Check(i == size / 2 * 2);

    WString units;
    for (std::size_t k = 0; k + 1 < size; k += 2) units.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    CSecureUnicodeFileInputStream lines(Key());
    Check(lines.Open(written));
    CLineReaderW reader(&lines);
    Check(testing::ReadAllLines(reader) == testing::ReferenceLinesW(units));
  }

  // The input's lines as an update-agent log: one line per record, up to the
  // first empty record (a length of 0 ends the data).
  {
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
      if (i == size || bytes[i] == '\n') {
        records.emplace_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    }
    std::size_t expected = 0;
    while (expected < records.size() && !records[expected].empty()) ++expected;
    writtenFile.Write(BuildUpdateAgentLog(records, size % 2 == 1));
    if (IsUpdateAgentLog(written)) {
      CFlLogFileInputStream stream;
      Check(stream.Open(written));
      CLineReaderA reader(&stream, 1252);
      Check(CountLines(reader, 1252) == expected);
    }
  }
  return 0;
}
