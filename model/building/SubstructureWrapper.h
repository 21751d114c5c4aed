// The counted link from the atoms of one inserted substructure to the substructure's stored model: one
// wrapper per insertion, alive while an atom refers to it (the substructure itself belongs to the table).
#pragma once

#include <cstdint>

#include "model/standins/ISubstructure.h"

class ISubstructureModel;

class SubstructureWrapper final : public ISubstructure {
public:
    explicit SubstructureWrapper(ISubstructureModel* substructure) : m_substructure(substructure) {}
    void AddRef() override { ++m_count; }
    void Release() override {
        if (--m_count <= 0) delete this;
    }
    ISubstructureModel* GetSubstructure() const { return m_substructure; }

    // The substructure model behind an atom's link; null for an atom without one (or with the released
    // marker).
    static ISubstructureModel* ModelOf(const ISubstructure* link) {
        if (!IsSubstructureReference(link)) return nullptr;
        const auto* wrapper = dynamic_cast<const SubstructureWrapper*>(link);
        return wrapper ? wrapper->m_substructure : nullptr;
    }

private:
    ~SubstructureWrapper() override = default;
    ISubstructureModel* m_substructure;
    std::int32_t m_count = 0;
};
