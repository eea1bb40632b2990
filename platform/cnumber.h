// Numbers formatted and parsed in the C locale, whatever locale the process runs in
// ("%.6f" always writes "1.500000", never "1,500000").
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "export.h"

namespace orvex::platform {

// printf-style formatting into a caller's buffer, bounded and always terminated when size
// is above 0. Returns what vsnprintf returns (the length the full text would have).
ORVEX_PLATFORM_API int formatC(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
ORVEX_PLATFORM_API int vformatC(char* buffer, size_t size, const char* format, va_list args);

// printf-style formatting into a string.
ORVEX_PLATFORM_API std::string strformatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod and strtol in the C locale; end may be null.
ORVEX_PLATFORM_API double parseDoubleC(const char* text, char** end = nullptr);
ORVEX_PLATFORM_API long parseLongC(const char* text, char** end = nullptr, int base = 10);

// sscanf in the C locale.
ORVEX_PLATFORM_API int scanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// A whole text (blanks around it allowed) as a finite decimal number: digits with an optional
// sign, point and exponent. Hexadecimal, "inf", "nan" and values beyond the range of a double
// are not numbers here. False leaves value unchanged.
ORVEX_PLATFORM_API bool parseFiniteDecimalC(std::string_view text, double& value);

// "%.*f" of value (decimals 0 to 17) appended to out: the same text as formatC gives, built
// without the C library's formatted output (for tables of many values).
ORVEX_PLATFORM_API void appendFixedC(std::string& out, double value, int decimals);
// The same text written to out, which has room for kFixedCMaxLength characters; returns
// the end of the text (not terminated).
inline constexpr size_t kFixedCMaxLength = 400;
ORVEX_PLATFORM_API char* writeFixedC(char* out, double value, int decimals);
// The atof value of a text of length bytes (no terminator needed), the same as toDoubleC
// of that text would give.
ORVEX_PLATFORM_API double toDoubleC(const char* text, size_t length);

// atof and atoi as this system reads numbers: leading blanks skipped, parsing stops at the first
// character that does not fit, 0 when nothing fits.
inline double toDoubleC(const char* text) { return text ? parseDoubleC(text) : 0.0; }
inline int toIntC(const char* text) { return text ? static_cast<int>(parseLongC(text)) : 0; }

}  // namespace orvex::platform
