/*
 * Parses a signed 32-bit integer from text. It accepts leading blanks or tabs, an optional sign,
 * and a decimal body, or a hexadecimal one after "$" or "0x". Any other character, including a
 * trailing blank, and any value out of range raises EConvertError carrying the whole original
 * text.
 */
#include "base/str_to_int.h"

#include <cstddef>

#include "base/exceptions.h"

namespace vermaline {

namespace {

[[noreturn]] void RaiseInvalid(const std::string& text) {
    throw EConvertError(Format(messages::kInvalidInteger, text.c_str()));
}

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A letter at or above the base is rejected, so "a" fails in decimal input; every non-digit
    // also yields -1.
    return v < base ? v : -1;
}

} // namespace

int32_t StrToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix, as in "", "-", "$" or "0x", is rejected here.
    if (i >= text.size()) RaiseInvalid(text);
    // A negative number may reach 2147483648, so "-2147483648" parses; the int64 accumulator holds
    // it, and the negation then fits in int32.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) RaiseInvalid(text);
        value = value * base + d;
        // Checked after every digit, so value never exceeds limit*16+15 and the int64 cannot
        // overflow.
        if (value > limit) RaiseInvalid(text);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace vermaline
