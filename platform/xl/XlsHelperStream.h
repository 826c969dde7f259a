#pragma once

#include <cstdint>

// The stream the .xls helper program writes to its standard output and the
// program reads back (XlsReader.cpp). All numbers little-endian.
//
//   magic "QXLS1"
//   then records, each a tag byte:
//   'B' book:  u8 date system (0 = 1900, 1 = 1904), u32 sheet count
//   'S' sheet: u32 name length, UTF-8 name
//   'C' cell:  u32 row, u16 column, u8 kind, then by kind:
//              Int i32 | Double f64 | Text, Date, DateTime, Time: u32 length, UTF-8 text
//   'E' error: u8 code, u32 sheet index (from 0; 0 where none applies)
//   'Z' end of the stream: nothing may follow
namespace xl::helper {

inline constexpr char MAGIC[] = "QXLS1";
inline constexpr int MAGIC_SIZE = 5;

enum Tag : unsigned char {
    TagBook = 'B',
    TagSheet = 'S',
    TagCell = 'C',
    TagError = 'E',
    TagEnd = 'Z',
};

enum CellKind : unsigned char {
    KindInt = 1,
    KindDouble = 2,
    KindText = 3,
    KindDate = 4,
    KindDateTime = 5,
    KindTime = 6,
};

enum ErrorCode : unsigned char {
    ErrorNotWorkbook = 1,
    ErrorPassword = 2,
    ErrorSheets = 3,
    ErrorSheet = 4,
    ErrorDamagedSheet = 5,
    ErrorUsage = 6,
    // The library could not read the workbook (it ran out of memory under
    // the helper's address-space limit).
    ErrorUnreadable = 7,
};

// The limits the program runs the helper under (set in the child before it
// starts): a hostile workbook that makes the library allocate or loop
// without end is stopped by the system.
inline constexpr std::uint64_t ADDRESS_SPACE_LIMIT = std::uint64_t(1) << 30;
inline constexpr unsigned CPU_SECONDS_LIMIT = 30;

} // namespace xl::helper
