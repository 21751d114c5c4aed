// The twelve value types of named values and per-atom property columns, and their text forms: how a value
// is written as text and how text is read back into a value of each type.
#pragma once

#include <cstdint>
#include <string>

// Type codes of named values and property columns; 0 is unknown.
enum NameValueType : std::int32_t {
    kNameValueUnknown = 0,
    kNameValueBool = 1,
    kNameValueChar = 2,
    kNameValueShort = 3,
    kNameValueInt = 4,
    kNameValueLong = 5,
    kNameValueUChar = 6,
    kNameValueUShort = 7,
    kNameValueUInt = 8,
    kNameValueULong = 9,
    kNameValueFloat = 10,
    kNameValueDouble = 11,
    kNameValueString = 12,
};

template <class T> struct NameValueTypeOf;
template <> struct NameValueTypeOf<bool> { static constexpr std::int32_t code = kNameValueBool; };
template <> struct NameValueTypeOf<char> { static constexpr std::int32_t code = kNameValueChar; };
template <> struct NameValueTypeOf<std::int16_t> { static constexpr std::int32_t code = kNameValueShort; };
template <> struct NameValueTypeOf<std::int32_t> { static constexpr std::int32_t code = kNameValueInt; };
template <> struct NameValueTypeOf<std::int64_t> { static constexpr std::int32_t code = kNameValueLong; };
template <> struct NameValueTypeOf<unsigned char> { static constexpr std::int32_t code = kNameValueUChar; };
template <> struct NameValueTypeOf<std::uint16_t> { static constexpr std::int32_t code = kNameValueUShort; };
template <> struct NameValueTypeOf<std::uint32_t> { static constexpr std::int32_t code = kNameValueUInt; };
template <> struct NameValueTypeOf<std::uint64_t> { static constexpr std::int32_t code = kNameValueULong; };
template <> struct NameValueTypeOf<float> { static constexpr std::int32_t code = kNameValueFloat; };
template <> struct NameValueTypeOf<double> { static constexpr std::int32_t code = kNameValueDouble; };
template <> struct NameValueTypeOf<std::string> { static constexpr std::int32_t code = kNameValueString; };

// Bool, Char, UChar and String are the types without a numeric value.
template <class T>
inline constexpr bool kIsNumericValueType =
    NameValueTypeOf<T>::code != kNameValueBool&& NameValueTypeOf<T>::code !=
    kNameValueChar&& NameValueTypeOf<T>::code != kNameValueUChar&& NameValueTypeOf<T>::code !=
    kNameValueString;

// The value as text. With a printf format (numeric types only) the number is formatted locale-free;
// without one integers are decimal and reals have six significant digits. Bool gives "true" or "false",
// Char and UChar a one-character text, String the text itself.
template <class T> std::string PropertyValueToText(const T& value, const char* format = nullptr);

// Reads text into a value; false leaves the value unchanged.
// - Bool: "0" or "false" is false, "1" or "true" is true (the words in any case); nothing else.
// - Char, UChar: the first byte of a non-empty text.
// - Numbers: the whole text (white space around it aside) is one integer or one real number. Short, Int,
//   UShort take it truncated toward zero to 32 bits (Short and UShort keep the low 16 bits); a number
//   outside the 32-bit range (1e20, inf) fails. UInt, Long and ULong read a whole integer at full 64-bit
//   width and a real truncated toward zero, failing outside the 64-bit range; UInt keeps the low 32 bits.
// - String: the text itself, always.
template <class T> bool PropertyValueFromText(const std::string& text, T& value);

// The printf format that writes a real of the type code so that it reads back to the same value ("%.17g"
// for Double, "%.9g" for Float); null for the other types, whose plain text form is exact.
inline const char* RoundTripRealFormat(std::int32_t type) {
    return type == kNameValueDouble ? "%.17g" : type == kNameValueFloat ? "%.9g" : nullptr;
}

// Applies X to each of the twelve value types.
// clang-format off
#define VERANTH_FOR_EACH_PROPERTY_VALUE_TYPE(X) \
    X(bool) X(char) X(std::int16_t) X(std::int32_t) X(std::int64_t) X(unsigned char) X(std::uint16_t) \
    X(std::uint32_t) X(std::uint64_t) X(float) X(double) X(std::string)
// clang-format on

#define VERANTH_DECLARE_PROPERTY_VALUE_TEXT(T)                                                               \
    extern template std::string PropertyValueToText<T>(const T&, const char*);                               \
    extern template bool PropertyValueFromText<T>(const std::string&, T&);
VERANTH_FOR_EACH_PROPERTY_VALUE_TYPE(VERANTH_DECLARE_PROPERTY_VALUE_TEXT)
#undef VERANTH_DECLARE_PROPERTY_VALUE_TEXT
