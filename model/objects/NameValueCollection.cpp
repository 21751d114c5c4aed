/*
 * Builds typed values from text and keeps them under unique names. Text is read in two ways:
 * FromString goes through PropertyValueFromText and can refuse it, while MakeNameValueFromText
 * falls back on a default such as 0 and gives null only for an unknown type code. SetFromText and
 * SetText build a value and pass it to Set, which decides on ownership and replacement. Lookups go
 * through Find, a scan in list order.
 */
#include "model/objects/NameValueCollection.h"

#include "hvutil/TextUtil.h"

template <class T> std::string NameValue<T>::ToString(const char* format) const {
    return PropertyValueToText(value, format);
}

template <class T> bool NameValue<T>::FromString(const std::string& text) {
    return PropertyValueFromText(text, value);
}

template <class T> bool NameValue<T>::ToDouble(double& out) const {
    // Decided at compile time, since the cast would not compile for std::string. Bool and the
    // character types would convert, but kIsNumericValueType leaves them out.
    if constexpr (kIsNumericValueType<T>) {
        out = static_cast<double>(value);
        return true;
    } else {
        (void)out;
        return false;
    }
}

// The bodies above are visible only here and the header declares these instantiations extern, so a
// new value type needs a line in both places or it will not link.
template class NameValue<bool>;
template class NameValue<char>;
template class NameValue<std::int16_t>;
template class NameValue<std::int32_t>;
template class NameValue<std::int64_t>;
template class NameValue<unsigned char>;
template class NameValue<std::uint16_t>;
template class NameValue<std::uint32_t>;
template class NameValue<std::uint64_t>;
template class NameValue<float>;
template class NameValue<double>;
template class NameValue<std::string>;

namespace {

// The lenient reading of a 64-bit integer: the integer at the start of the text (white space before it
// skipped, text behind it ignored), or 0 when there is none or it lies outside both the signed and the
// unsigned 64-bit range (with `signedRange`, outside the signed one). A negative value comes back in two's
// complement.
std::uint64_t LeadingInteger64(const std::string& text, bool signedRange = false) {
    std::size_t i = text.find_first_not_of(hv::kWhitespace);
    if (i == std::string::npos) return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a digit 5 still fits
        // and gives UINT64_MAX, while a digit 6 makes the whole result 0.
        if (magnitude > (UINT64_MAX - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return signedRange && magnitude > static_cast<std::uint64_t>(INT64_MAX) ? 0 : magnitude;
    // A magnitude of exactly 2^63 is let through, because -2^63 is the smallest signed 64-bit
    // value.
    if (magnitude > (std::uint64_t{1} << 63)) return 0;
    // Negates in unsigned arithmetic, which cannot overflow: "-1" gives the value with all 64 bits
    // set, which UInt then cuts to 4294967295.
    return ~magnitude + 1;
}

} // namespace

std::unique_ptr<INameValue> MakeNameValueFromText(std::int32_t typeCode, const std::string& text) {
    const char first = text.empty() ? '\0' : text[0];
    switch (typeCode) {
    case kNameValueBool:
        // Stricter than FromString: "TRUE" and "1" both give false here.
        return std::make_unique<NameValue<bool>>(text == "true");
    case kNameValueChar:
        return std::make_unique<NameValue<char>>(first);
    case kNameValueUChar:
        return std::make_unique<NameValue<unsigned char>>(static_cast<unsigned char>(first));
    case kNameValueShort:
        // Narrowing keeps the low 16 bits, so "70000" is stored as 4464 (70000 - 65536).
        return std::make_unique<NameValue<std::int16_t>>(static_cast<std::int16_t>(hv::ParseIntStr(text)));
    case kNameValueInt:
        return std::make_unique<NameValue<std::int32_t>>(hv::ParseIntStr(text));
    case kNameValueUShort:
        return std::make_unique<NameValue<std::uint16_t>>(static_cast<std::uint16_t>(hv::ParseIntStr(text)));
    case kNameValueUInt:
        return std::make_unique<NameValue<std::uint32_t>>(static_cast<std::uint32_t>(LeadingInteger64(text)));
    case kNameValueLong:
        // The signed range is asked for so that "9223372036854775808" gives 0 and does not wrap to
        // a negative number.
        return std::make_unique<NameValue<std::int64_t>>(
            static_cast<std::int64_t>(LeadingInteger64(text, true)));
    case kNameValueULong:
        return std::make_unique<NameValue<std::uint64_t>>(LeadingInteger64(text));
    case kNameValueFloat:
        return std::make_unique<NameValue<float>>(static_cast<float>(hv::ParseDoubleStr(text)));
    case kNameValueDouble:
        return std::make_unique<NameValue<double>>(hv::ParseDoubleStr(text));
    case kNameValueString:
        return std::make_unique<NameValue<std::string>>(text);
    default:
        return nullptr;
    }
}

NameValueCollection::~NameValueCollection() {
    Clear();
}

void NameValueCollection::Clear() {
    for (Entry& entry : m_entries)
        entry.value.reset();
    m_entries.clear();
}

// An index stays right until Clear, since entries are only appended or replaced in place.
int NameValueCollection::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) return static_cast<int>(i);
    return -1;
}

INameValue* NameValueCollection::GetValue(std::string_view name) const {
    const int i = Find(name);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].value.get();
}

// The returned pointer is not owning. It survives later additions, because a growing vector moves
// the unique_ptr and not the value, but it dangles once the name is replaced or the collection
// cleared.
INameValue* NameValueCollection::Set(const std::string& name, std::unique_ptr<INameValue> value,
                                     bool replace) {
    // Refused before the lookup, so a null value cannot blank an existing entry.
    if (!value) return nullptr;
    const int i = Find(name);
    if (i < 0) {
        m_entries.push_back(Entry{name, std::move(value)});
        return m_entries.back().value.get();
    }
    if (!replace) return nullptr; // the given value is destroyed here
    Entry& entry = m_entries[static_cast<std::size_t>(i)];
    entry.value = std::move(value);
    return entry.value.get();
}

INameValue* NameValueCollection::SetFromText(const std::string& name, std::int32_t typeCode,
                                             const std::string& text, bool replace) {
    std::unique_ptr<INameValue> value = MakeNameValueFromText(typeCode, text);
    if (!value) return nullptr;
    return Set(name, std::move(value), replace);
}

INameValue* NameValueCollection::SetText(const std::string& name, const std::string& text, bool replace) {
    return Set(name, std::make_unique<NameValue<std::string>>(text), replace);
}
