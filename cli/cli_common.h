// Pieces every command of solvix-cli shares: the data folder, the rule-file
// key, text output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "streams/rule_bundle.h"
#include "streams/rule_key_setting.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix::cli {

// The data folder: `option` when given (a path in the console's encoding,
// UTF-8 here), else the "Data" folder beside the executable.
WString ResolveDataFolder(const std::string& option);

// The rule-file key: from `keyText` when given, else from Solvara.ini in the
// data folder (`settings` as read once through `bundle`, or read here). On
// failure *message says why, for the user, naming --key only for a command
// that has it (`keyOption`).
bool ResolveRuleFileKey(const std::string& keyText, bool keyOption, const CRuleBundle& bundle, const CRunSettings& settings,
                        RuleFileKey* key, std::string* message);
bool ResolveRuleFileKey(const std::string& keyText, bool keyOption, const CRuleBundle& bundle, RuleFileKey* key,
                        std::string* message);

// A path from the command line (UTF-8) as program text.
WString ArgPath(const std::string& arg);

// UTF-16 code units from bytes (an even count) in either byte order.
WString Utf16ToText(const std::uint8_t* bytes, std::size_t size, bool littleEndian);

// Plain rule text in UTF-8 (with or without its mark) or UTF-16 (with a
// mark), as rule authors write it. On failure *message says why.
bool DecodePlainText(const std::string& bytes, WString* text, std::string* message);

// Text for a terminal: every control character (C0, DEL, C1) shown as
// "\xHH". Reports and rule files are anyone's text, and an escape sequence in
// them would otherwise retitle, recolour or clear the terminal that reads the
// output, or a line break in them forge a row; printable text of any script
// stays as it is. Whatever text mode writes of a report, a rule file or a
// path goes through it (JSON escapes its own).
WString ShowControls(WStringView text);

// "solvix-cli: <message>\n" on stderr, its control characters shown.
void PrintError(std::string_view message);

// The message for a Win32 error code on a file.
std::string DescribeFileError(ErrorCode code, const WString& path);

// A path for a message, with this system's separators (UTF-8).
std::string ShownPath(WStringView path);

}  // namespace solvix::cli
