// A counted substructure-table entry. An atom holds at most one reference: it retains the entry when it
// copies it and releases it when it is detached or destroyed.
#pragma once

#include <cstdint>

class ISubstructure {
public:
    virtual void AddRef() = 0;
    // Drops one reference and destroys the object when the count reaches 0.
    virtual void Release() = 0;

protected:
    virtual ~ISubstructure() = default;
};

// An atom's substructure link: null and the all-ones pointer value (-1) both mean "none".
inline bool IsSubstructureReference(const ISubstructure* s) {
    return s != nullptr && reinterpret_cast<std::uintptr_t>(s) != UINTPTR_MAX;
}
