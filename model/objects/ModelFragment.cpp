#include "model/objects/ModelFragment.h"

#include <vector>

#include "model/objects/Atom.h"

ModelFragment::ModelFragment(ModelGroupHierarchy* hierarchy, const std::string& name,
                             const std::string& label)
    : ModelGroup(hierarchy, nullptr, name, label, nullptr) {
    m_treeKind = kFragmentObject;
}

ModelFragment::ModelFragment(const ModelFragment& other)
    : ModelGroup(other), m_firstSerialNumber(other.m_firstSerialNumber) {
    m_treeKind = kFragmentObject;
}

ModelFragment::~ModelFragment() {
    // Dismantled here, while this is still a fragment: detached atoms tell their old fragment to forget
    // its cached serial number.
    if (!m_copyMarker) DismantleForDestruction();
    m_treeKind = kGroupObject; // what the group's destructor finds
}

int ModelFragment::Accept(ModelObjectVisitor& visitor) {
    return visitor.VisitFragment(*this);
}

ModelFragment& ModelFragment::CopyFrom(const ModelFragment& fragment) {
    ModelGroup::CopyFrom(fragment);
    m_firstSerialNumber = fragment.m_firstSerialNumber;
    return *this;
}

bool ModelFragment::IsSolvent() const {
    return FindAncestorByName("Solvent") != nullptr;
}

std::int32_t ModelFragment::GetFirstSerialNumber() const {
    if (m_firstSerialNumber == -1) {
        // The lowest serial number of every atom below, lone pairs included, over the groups at any depth.
        std::vector<const ModelGroup*> pending{this};
        while (!pending.empty()) {
            const ModelGroup* group = pending.back();
            pending.pop_back();
            for (ModelObject* child : group->GetChildSet()) {
                if (const ModelGroup* childGroup = AsGroup(child)) {
                    pending.push_back(childGroup);
                } else if (const Atom* atom = AsAtom(child)) {
                    const std::int32_t serial = atom->GetSerialNumber();
                    if (m_firstSerialNumber == -1 || serial < m_firstSerialNumber)
                        m_firstSerialNumber = serial;
                }
            }
        }
    }
    return m_firstSerialNumber;
}
