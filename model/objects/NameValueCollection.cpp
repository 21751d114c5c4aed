#include "model/objects/NameValueCollection.h"

#include <type_traits>

#include "hvutil/DoubleToInt.h"
#include "hvutil/TextUtil.h"

namespace {

// Strict text-to-number step of FromString: the whole text (white space around it aside) is one integer
// or one real number.
bool ParseStrictNumber(const std::string& text, double& out) {
    return hv::TryParseDouble(text, &out);
}

template <class T>
bool ConvertParsed(double number, T& out) {
    if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t>) {
        // Truncated to 32 bits, low 16 bits kept.
        out = static_cast<T>(static_cast<std::uint32_t>(hv::DoubleToIntX86(number)) & 0xFFFFu);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = hv::DoubleToIntX86(number);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        out = static_cast<std::uint32_t>(static_cast<std::uint64_t>(hv::DoubleToInt64X86(number)) & 0xFFFFFFFFu);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = hv::DoubleToInt64X86(number);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        out = static_cast<std::uint64_t>(hv::DoubleToInt64X86(number));
    } else if constexpr (std::is_same_v<T, float>) {
        out = static_cast<float>(number);
    } else {
        out = number;
    }
    return true;
}

template <class T>
constexpr bool kIsNumeric = !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                            !std::is_same_v<T, unsigned char> && !std::is_same_v<T, std::string>;

} // namespace

template <class T>
std::string NameValue<T>::ToString(const char* format) const {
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

template <class T>
bool NameValue<T>::FromString(const std::string& text) {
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
        value = static_cast<T>(text[0]);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = text;
        return true;
    } else {
        double number = 0.0;
        if (!ParseStrictNumber(text, number)) return false;
        return ConvertParsed(number, value);
    }
}

template <class T>
bool NameValue<T>::ToDouble(double& out) const {
    if constexpr (kIsNumeric<T>) {
        out = static_cast<double>(value);
        return true;
    } else {
        (void)out;
        return false;
    }
}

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

std::unique_ptr<INameValue> MakeNameValueFromText(std::int32_t typeCode, const std::string& text) {
    const char first = text.empty() ? '\0' : text[0];
    switch (typeCode) {
    case kNameValueBool:
        return std::make_unique<NameValue<bool>>(text == "true");
    case kNameValueChar:
        return std::make_unique<NameValue<char>>(first);
    case kNameValueUChar:
        return std::make_unique<NameValue<unsigned char>>(static_cast<unsigned char>(first));
    case kNameValueShort:
        return std::make_unique<NameValue<std::int16_t>>(static_cast<std::int16_t>(hv::ParseIntStr(text)));
    case kNameValueInt:
        return std::make_unique<NameValue<std::int32_t>>(hv::ParseIntStr(text));
    case kNameValueUShort:
        return std::make_unique<NameValue<std::uint16_t>>(static_cast<std::uint16_t>(hv::ParseIntStr(text)));
    case kNameValueUInt:
        return std::make_unique<NameValue<std::uint32_t>>(static_cast<std::uint32_t>(hv::ParseIntStr(text)));
    case kNameValueLong:
        return std::make_unique<NameValue<std::int64_t>>(static_cast<std::int64_t>(hv::ParseIntStr(text)));
    case kNameValueULong:
        return std::make_unique<NameValue<std::uint64_t>>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(hv::ParseIntStr(text))));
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
    for (Entry& entry : m_entries) entry.value.reset();
    m_entries.clear();
}

int NameValueCollection::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) return static_cast<int>(i);
    return -1;
}

INameValue* NameValueCollection::GetValue(std::string_view name) const {
    const int i = Find(name);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].value.get();
}

INameValue* NameValueCollection::Set(const std::string& name, std::unique_ptr<INameValue> value, bool replace) {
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

INameValue* NameValueCollection::SetFromText(const std::string& name, std::int32_t typeCode, const std::string& text,
                                             bool replace) {
    std::unique_ptr<INameValue> value = MakeNameValueFromText(typeCode, text);
    if (!value) return nullptr;
    return Set(name, std::move(value), replace);
}

INameValue* NameValueCollection::SetText(const std::string& name, const std::string& text, bool replace) {
    return Set(name, std::make_unique<NameValue<std::string>>(text), replace);
}
