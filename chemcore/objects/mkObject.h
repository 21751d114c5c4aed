// The base of every chemistry-core object (validity word, serialisation slot, type code) and the small
// utilities the whole core uses: raising errors, posting warnings, deleting owned objects, range tests and
// scoped changes of one variable.
#pragma once

#include <cstdint>
#include <type_traits>

class hvArchive;
class mkErr;

// Validity words: the first while an object lives, the second after its destructor ran.
inline constexpr std::uint32_t kmkObjectLive = 0xABCDEFABu;
inline constexpr std::uint32_t kmkObjectDead = 0xCDCDCDCDu;

class mkObject {
public:
    mkObject();
    // A copy is a new object: it gets its own live word, whatever the source's word is.
    mkObject(const mkObject&);
    mkObject& operator=(const mkObject&) { return *this; }
    virtual ~mkObject();

    // True when the validity word is the live word.
    virtual bool IsValid() const;
    // Moves the object through an archive; the base refuses with std::runtime_error("serializ not imp").
    virtual void Serialize(hvArchive& archive);
    // 0 for the base; storable classes answer their own code.
    virtual std::int32_t GetObjectType() const;

    // The raw validity word (read without the table of virtual operations).
    std::uint32_t ValidityWord() const;

private:
    std::uint32_t m_validity;
};

// The base validity test on a pointer that may be null, called without the table of virtual operations:
// false for null, for a destroyed object and for memory that never held a core object.
bool mkIsValidObject(const mkObject* object);

// Calls object.Serialize(archive) and returns the archive, so that steps can be chained.
hvArchive& mkSerializeObject(hvArchive& archive, mkObject& object);

// Throws an mkErr2 that takes ownership of `error` (null allowed).
[[noreturn]] void mkThrowError(mkErr* error);
// Builds an error from `code` (its text in the core's error table is the printf format of the arguments)
// and throws it.
[[noreturn]] void mkThrowErrorCode(long code, ...);
// Builds an error from `code` and the arguments, links `previous` (may be null) behind it and returns the
// new head of the chain. Nothing is thrown or reported.
mkErr* mkChainError(mkErr* previous, long code, ...);
// Builds an error from a printf format (carrying its own severity prefix such as ".w.") and reports it at
// once through the error policy, then deletes it. Never throws. Text from users goes in as an argument of
// "%s", never as the format.
void mkWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Deletes the owned core object (through its virtual destructor) when there is one; always clears the
// pointer.
template <class T> void mkDeleteAndClear(T*& object) {
    static_assert(sizeof(T) > 0, "complete type required");
    delete object;
    object = nullptr;
}

// low <= value <= high; false when low > high.
inline bool mkInRange(const std::int32_t& value, const std::int32_t& low, const std::int32_t& high) {
    return low <= value && value <= high;
}

// Writes a temporary value into a variable and writes the saved value back once, either on Restore or
// when the scope ends.
template <class T> class ValueRestorer {
public:
    // The temporary value converts to the variable's type (it takes no part in deducing it).
    ValueRestorer(T& variable, std::type_identity_t<T> temporary)
        : m_variable(&variable), m_saved(variable), m_armed(true) {
        variable = temporary;
    }
    ~ValueRestorer() { Restore(); }
    ValueRestorer(const ValueRestorer&) = delete;
    ValueRestorer& operator=(const ValueRestorer&) = delete;

    void Restore() {
        if (!m_armed) return;
        *m_variable = m_saved;
        m_armed = false;
    }

private:
    T* m_variable;
    T m_saved;
    bool m_armed;
};
