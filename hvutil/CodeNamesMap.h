// Named tables from codes to text names (enumeration values, colours, flag bits).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace hv {

namespace detail {
// True for a name a code-name table may hold: not null, no control character other than tab, LF, CR.
bool IsCodeNameText(const char* name);
// "<" + map name + blank (left out after an empty name or one ending in a blank or "_") + code + ">".
std::string MissingCodeName(const std::string& mapName, std::int64_t code);
std::string MissingCodeName(const std::string& mapName, std::uint64_t code);
} // namespace detail

// A multimap from code to name: several names may share a code and keep the order of the table. The
// names are not owned; they are static texts.
template <class T> class hvCodeNamesMap : public std::multimap<T, const char*> {
public:
    struct Row {
        T code;
        const char* name;
    };

    // Inserts the rows in order up to the first one whose name is null or holds a control character
    // (see detail::IsCodeNameText); `rows` may be null. `flag` is kept but does not change the contents.
    hvCodeNamesMap(std::string name, const Row* rows, bool flag = false)
        : m_name(std::move(name)), m_flag(flag) {
        for (const Row* row = rows; row && detail::IsCodeNameText(row->name); ++row)
            this->emplace(row->code, row->name);
    }
    virtual ~hvCodeNamesMap() = default;

    // The first name of the code; for a code without a name "<", the map's name, a blank and the code.
    std::string GetName(T code) const {
        auto it = this->lower_bound(code); // find may return any of several equal codes
        if (it != this->end() && !(code < it->first)) return it->second;
        return detail::MissingCodeName(m_name, Widen(code));
    }

    const std::string& GetMapName() const { return m_name; }

protected:
    std::string m_name;
    bool m_flag;

private:
    static auto Widen(T code) {
        using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                              std::type_identity<T>>::type;
        if constexpr (std::is_signed_v<I>)
            return static_cast<std::int64_t>(static_cast<I>(code));
        else
            return static_cast<std::uint64_t>(static_cast<I>(code));
    }
};

extern template class hvCodeNamesMap<unsigned int>;
extern template class hvCodeNamesMap<unsigned long>;

// A code-name table whose codes are bit flags.
class hvCodeNamesMapFlags : public hvCodeNamesMap<unsigned int> {
public:
    using hvCodeNamesMap<unsigned int>::hvCodeNamesMap;

    // The names of the flags whose bits are all set in `value`, in ascending flag order, joined by ",";
    // a name that begins with `prefix` (any case) loses it. Bits that no name covers are appended as
    // GetName of the remainder, except when `value` has all bits set. 0 gives "".
    std::string FlagsToNames(unsigned int value, const char* prefix = nullptr) const;
};

} // namespace hv
