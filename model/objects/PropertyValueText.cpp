/*
 * Converts values to text and back, choosing the path by type at compile time. Reading stores into
 * the target only once the text is accepted, so a refused text leaves the old value. The 64-bit
 * types and UInt go through ParseWideInteger to stay exact, the other numbers through a double,
 * which holds each 32-bit integer exactly. The macro at the end instantiates both templates for
 * the listed types.
 */
#include "model/objects/PropertyValueText.h"

#include <cmath>
#include <type_traits>

#include "hvutil/TextUtil.h"

namespace {

// Long and ULong: a whole integer is read at full width (a detour through a double would round it beyond
// 2^53); any other number is read as a real, truncated toward zero and refused outside the type's range.
template <class I> bool ParseWideInteger(const std::string& text, I& out) {
    I whole{};
    // Built from c_str(), the view ends at the first zero byte in the text.
    if (hv::ScanStrict(std::string_view(text.c_str()), whole)) {
        out = whole;
        return true;
    }
    double real = 0.0;
    if (!hv::TryParseReal(text, &real)) return false;
    // Truncation comes before the range test, so "-0.5" becomes negative zero and is accepted as 0
    // even for the unsigned type.
    real = std::trunc(real);
    constexpr double kTwo63 = 9223372036854775808.0;
    if constexpr (std::is_signed_v<I>) {
        // The upper bound is exclusive because 2^63 is one past the largest signed value, and
        // converting a double out of range is undefined. The negated form also refuses NaN, for
        // which each comparison is false.
        if (!(real >= -kTwo63 && real < kTwo63)) return false;
    } else {
        if (!(real >= 0.0 && real < 2.0 * kTwo63)) return false;
    }
    out = static_cast<I>(real);
    return true;
}

} // namespace

// The numeric branches hand the format on, so it must suit the widened type: the 16-bit types
// arrive as int and float as double. The default "%g" loses digits (0.1234567 gives 0.123457); use
// RoundTripRealFormat where the text must read back exactly.
template <class T> std::string PropertyValueToText(const T& value, const char* format) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, unsigned char>) {
        return std::string(1, static_cast<char>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
                         std::is_same_v<T, std::int32_t>) {
        return hv::IntToString(static_cast<int>(value), format);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return hv::UIntToString(value, format);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return hv::Int64ToString(value, format);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return hv::UInt64ToString(value, format);
    } else {
        // Without a format, the general notation with six significant digits.
        return hv::DoubleToString(static_cast<double>(value), format ? format : "%g");
    }
}

template <class T> bool PropertyValueFromText(const std::string& text, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        if (text == "0" || hv::CompareNoCase(text, "false") == 0) {
            value = false;
            return true;
        }
        if (text == "1" || hv::CompareNoCase(text, "true") == 0) {
            value = true;
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, unsigned char>) {
        if (text.empty()) return false;
        // Further characters are ignored: "abc" gives 'a'.
        value = static_cast<T>(text[0]);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = text;
        return true;
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
        return ParseWideInteger(text, value);
    } else {
        if constexpr (std::is_same_v<T, std::uint32_t>) {
            // Read at 64-bit width (a whole integer exactly, so values above 2^31 survive), low 32 bits kept.
            std::int64_t wide = 0;
            std::uint64_t unsignedWide = 0;
            // The signed reading comes first so that negative text works: "-1" gives 4294967295.
            // Text from 2^63 upward fails it and gets the unsigned reading. Both wrap to 32 bits,
            // so "4294967297" gives 1.
            if (ParseWideInteger(text, wide)) {
                value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide) & 0xFFFFFFFFu);
                return true;
            }
            if (!ParseWideInteger(text, unsignedWide)) return false;
            value = static_cast<std::uint32_t>(unsignedWide & 0xFFFFFFFFu);
            return true;
        } else {
            double number = 0.0;
            if (!hv::TryParseDouble(text, &number)) return false;
            if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                value = static_cast<T>(number);
            } else {
                // Truncated to 32 bits; a number outside that range (1e20, inf, nan) fails.
                if (!(number > -2147483649.0 && number < 2147483648.0)) return false;
                // The lower bound above is exclusive and one below the smallest value, so
                // "-2147483648.5" passes and truncates to -2147483648.
                const std::int32_t whole = static_cast<std::int32_t>(number);
                // For the 16-bit types the mask wraps: "70000" gives 4464, and "-1" gives 65535 as
                // UShort but -1 as Short.
                if constexpr (std::is_same_v<T, std::int32_t>)
                    value = whole;
                else // Short and UShort keep the low 16 bits
                    value = static_cast<T>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
            }
            return true;
        }
    }
}

#define VERANTH_DEFINE_PROPERTY_VALUE_TEXT(T)                                                                \
    template std::string PropertyValueToText<T>(const T&, const char*);                                      \
    template bool PropertyValueFromText<T>(const std::string&, T&);
// The header declares the same instantiations extern from the same type list, so a type added
// there gets its definitions here; it also needs a NameValueTypeOf entry.
VERANTH_FOR_EACH_PROPERTY_VALUE_TYPE(VERANTH_DEFINE_PROPERTY_VALUE_TEXT)
#undef VERANTH_DEFINE_PROPERTY_VALUE_TEXT
