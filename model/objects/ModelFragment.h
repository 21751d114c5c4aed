// The group that stands for one connected molecule of the model; every atom lies in exactly one fragment.
// Caches the lowest serial number of its atoms for the residue and fragment orderings.
#pragma once

#include <cstdint>
#include <string>

#include "model/objects/FixedSizePool.h"
#include "model/objects/ModelGroup.h"

class ModelFragment : public ModelGroup {
public:
    // A group with null parent and source group, first serial number not computed.
    ModelFragment(ModelGroupHierarchy* hierarchy, const std::string& name, const std::string& label);
    // Also copies the first serial number.
    ModelFragment(const ModelFragment& other);
    ~ModelFragment() override;

    int Accept(ModelObjectVisitor& visitor) override;

    using ModelGroup::CopyFrom;
    // ModelGroup::CopyFrom plus the first serial number.
    virtual ModelFragment& CopyFrom(const ModelFragment& fragment);
    // Some group above the fragment is named exactly "Solvent".
    virtual bool IsSolvent() const;
    // The smallest serial number among the fragment's atoms (lone pairs included), cached; -1 without
    // atoms.
    virtual std::int32_t GetFirstSerialNumber() const;
    virtual void InvalidateFirstSerialNumber() { m_firstSerialNumber = -1; }

    VERANTH_POOLED_ALLOCATOR()

private:
    mutable std::int32_t m_firstSerialNumber = -1;
};
VERANTH_DECLARE_CLASS_POOL(ModelFragment)

// The object as a fragment, or null when it is none; by the object's tree kind.
inline ModelFragment* AsFragment(ModelObject* object) {
    return object && object->GetTreeKind() == ModelObject::kFragmentObject
               ? static_cast<ModelFragment*>(object)
               : nullptr;
}
inline const ModelFragment* AsFragment(const ModelObject* object) {
    return object && object->GetTreeKind() == ModelObject::kFragmentObject
               ? static_cast<const ModelFragment*>(object)
               : nullptr;
}
