// Residue building and the group queries of the hierarchy, as neutral placeholders until the residue and
// query code fills them in: nothing is built, searches find nothing and numbering starts afresh.
#include "model/ModelGroup.h"
#include "model/ModelGroupHierarchy.h"

void ModelGroupHierarchy::BuildResidueGroups(const std::vector<ModelFileResidue>& /*residues*/) {}

std::int32_t ModelGroupHierarchy::NextGroupNumber() {
    if (m_groupNumberCounter != -1) return ++m_groupNumberCounter;
    return m_groupNumberFloor + 1;
}

const std::vector<ModelGroup*>& ModelGroupHierarchy::GetResidueGroups(ModelGroup* group) {
    if (!group) m_residueList.clear();
    return m_residueList;
}

const std::vector<ModelObject*>& ModelGroupHierarchy::GetBackboneAtoms(ModelGroup* group) {
    if (!group) m_backboneAtomList.clear();
    return m_backboneAtomList;
}

ModelGroup* ModelGroupHierarchy::FindGroup(const std::string& name, const std::string& label) {
    return FindGroupUnder(name, label, m_root);
}

bool ModelGroupHierarchy::HasChainGroups() {
    return FindGroupUnder("Chain", "", m_main) != nullptr;
}

std::string ModelGroupHierarchy::NextChainLabel() {
    return "A";
}

std::int32_t ModelGroupHierarchy::MaxGroupNumber(ModelGroup* /*group*/) {
    return 0;
}

ModelGroup* ModelGroupHierarchy::FindGroupUnder(const std::string& /*name*/, const std::string& /*label*/,
                                                ModelGroup* /*group*/) {
    return nullptr;
}

void ModelGroupHierarchy::FindGroups(std::vector<ModelGroup*>& /*out*/, const std::string& /*name*/,
                                     const std::string& /*label*/, ModelGroup* /*group*/) {}

bool ModelGroupHierarchy::HasResidueGroups() {
    return false;
}

std::int32_t CompareResidueGroups(const ModelGroup* /*a*/, const ModelGroup* /*b*/) {
    return 0;
}

std::int32_t FirstAtomSerialNumber(const ModelGroup* /*group*/) {
    return 0;
}
