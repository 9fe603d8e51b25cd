// The labels a report reader understands.
//
// A report names its sections, columns and a few header and miscellaneous
// items with texts in the collector's language. The settings file maps those
// texts to these identifiers (section "QrnReport", one key per identifier,
// named as in kQrnReportLabelKeys); the reader never compares a label text
// itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/errors.h"

namespace solvix {

enum QRNRPT_STRING_ID : std::int32_t {
  QRNRPT_NONE = -1,  // no label, or a column whose label is unknown
  IDS_ROOT_DATETIME = 0,
  IDS_ROOT_IE = 1,
  IDS_ROOT_OS = 2,
  IDS_COL_ITEM = 3,
  IDS_COL_CONTENT = 4,
  IDS_COL_KEY = 5,
  IDS_COL_NAME = 6,
  IDS_COL_PATH = 7,
  IDS_COL_VALUE = 8,
  IDS_COL_VERSION = 9,
  IDS_COL_TYPE = 10,
  IDS_COL_ATTR = 11,
  IDS_COL_STATUS = 12,
  IDS_COL_STORE = 13,
  IDS_COL_ISSUED_TO = 14,
  IDS_COL_ISSUED_BY = 15,
  IDS_COL_EXPIRES = 16,
  IDS_COL_SIZE = 17,
  IDS_COL_SIGN_VERIFY = 18,
  IDS_COL_PID = 19,
  IDS_COL_CMD = 20,
  IDS_COL_COMPANY = 21,
  IDS_COL_PRODUCT = 22,
  IDS_INFO_PRODUCT = 23,
  IDS_INFO_USER = 24,
  IDS_INFO_FILE = 25,
  IDS_INFO_REGISTRY = 26,
  IDS_INFO_DOCUMENT = 27,
  IDS_INFO_PROCESS_AND_MODULE = 28,
  IDS_INFO_PROCESS = 29,
  IDS_INFO_MODULE = 30,
  IDS_INFO_STARTUP_PROGRAM = 31,
  IDS_INFO_PENDING_FILE_RENAME_OPERATIONS = 32,
  IDS_INFO_SCHEDULED_TASK = 33,
  IDS_INFO_ENVIRONMENT = 34,
  IDS_INFO_INTERNET_EXPLORER = 35,
  IDS_INFO_INTERNET_EXPLORER_CERTIFICATES = 36,
  IDS_INFO_NETWORK = 37,
  IDS_INFO_SERVICE = 38,
  IDS_INFO_UNINSTALL_INFO = 39,
  IDS_INFO_DEVICE = 40,
  IDS_INFO_PRINTER = 41,
  IDS_INFO_SHARE = 42,
  IDS_INFO_WINSOCK = 43,
  IDS_INFO_ETC = 44,
  IDS_ETC_FREESYSPTES = 45,
  IDS_ETC_WMI = 46,
};

inline constexpr std::int32_t kQrnReportLabelCount = 47;

// Key names in the settings file, indexed by identifier.
inline constexpr std::array<std::u16string_view, kQrnReportLabelCount> kQrnReportLabelKeys = {
    u"IDS_ROOT_DATETIME",
    u"IDS_ROOT_IE",
    u"IDS_ROOT_OS",
    u"IDS_COL_ITEM",
    u"IDS_COL_CONTENT",
    u"IDS_COL_KEY",
    u"IDS_COL_NAME",
    u"IDS_COL_PATH",
    u"IDS_COL_VALUE",
    u"IDS_COL_VERSION",
    u"IDS_COL_TYPE",
    u"IDS_COL_ATTR",
    u"IDS_COL_STATUS",
    u"IDS_COL_STORE",
    u"IDS_COL_ISSUED_TO",
    u"IDS_COL_ISSUED_BY",
    u"IDS_COL_EXPIRES",
    u"IDS_COL_SIZE",
    u"IDS_COL_SIGN_VERIFY",
    u"IDS_COL_PID",
    u"IDS_COL_CMD",
    u"IDS_COL_COMPANY",
    u"IDS_COL_PRODUCT",
    u"IDS_INFO_PRODUCT",
    u"IDS_INFO_USER",
    u"IDS_INFO_FILE",
    u"IDS_INFO_REGISTRY",
    u"IDS_INFO_DOCUMENT",
    u"IDS_INFO_PROCESS_AND_MODULE",
    u"IDS_INFO_PROCESS",
    u"IDS_INFO_MODULE",
    u"IDS_INFO_STARTUP_PROGRAM",
    u"IDS_INFO_PENDING_FILE_RENAME_OPERATIONS",
    u"IDS_INFO_SCHEDULED_TASK",
    u"IDS_INFO_ENVIRONMENT",
    u"IDS_INFO_INTERNET_EXPLORER",
    u"IDS_INFO_INTERNET_EXPLORER_CERTIFICATES",
    u"IDS_INFO_NETWORK",
    u"IDS_INFO_SERVICE",
    u"IDS_INFO_UNINSTALL_INFO",
    u"IDS_INFO_DEVICE",
    u"IDS_INFO_PRINTER",
    u"IDS_INFO_SHARE",
    u"IDS_INFO_WINSOCK",
    u"IDS_INFO_ETC",
    u"IDS_ETC_FREESYSPTES",
    u"IDS_ETC_WMI",
};

// Identifiers in the order the reader takes the settings: the header labels
// first, then the columns and sections. A text given to two identifiers maps
// to the later one.
inline constexpr std::array<std::int32_t, kQrnReportLabelCount> kQrnReportLabelLoadOrder = {
    0,  1,  2,  45, 46, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};

// The settings-file section that holds the labels.
inline constexpr std::u16string_view kQrnReportLabelSection = u"QrnReport";

// A file in which no label of that section is found: no report, or one
// written in a language or an encoding the settings do not name
// (ERROR_NO_MATCH: no text of the file matched a label).
inline constexpr ErrorCode kErrorReportUnrecognized = kErrorNoMatch;
// What the front ends say of such a file, after its name.
inline constexpr std::u16string_view kReportUnrecognizedText =
    u"no section of Solvara.ini's [QrnReport] labels found: not a system report, or written in another language or "
    u"encoding";

}  // namespace solvix
