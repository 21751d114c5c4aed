// The state of converting one connection table into exchange objects: the fragment and page receiving
// them, the ID counter, and the tables that find the node or exchange bond of an atom or bond.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLCoordMapper.h"

class PLXBond;
class PLXDocument;
class PLXFragment;
class PLXGraphicObject;
class PLXNamedAlternativeGroup;
class PLXNode;
class PLXObject;
class PLXPage;
class PLXText;

class MDLToPLXConverter {
public:
    MDLToPLXConverter(const MDLConnTab& table, PLXFragment& fragment, PLXPage& page, std::uint32_t& idCounter,
                      const MDLCoordMapper& mapper, MDLAtomMapCollector* collector);

    // Atom and bond of a 1-based number; skipped when already made, aliased, or out of the table.
    void ConvertAtom(std::int32_t number);
    void ConvertBond(std::int32_t number);
    void ConvertSGroup(const MDLSGroup& group);
    void ConvertRGroupDefinition(const std::vector<MDLConnTab>& members);
    void ConvertEnhancedStereo();
    void Convert3DFeatures();
    void FinishNodes();
    // The "Chiral" symbol at the top right of the drawing.
    void AddChiralGraphic();
    void SetBondOrdering(PLXNode* node);

    // The node of an atom (through the alias map), or null.
    PLXNode* NodeForAtom(std::int32_t number) const;
    // The ID of a 3D basis reference: an atom's node, or a 3D object after the atoms; ffTextError
    // "3D feature out of range." otherwise.
    std::uint32_t ObjectIDFor3DReference(std::int32_t reference) const;

    // Converts the S-groups other than data groups (in the order given), atoms, bonds, then data groups.
    void ConvertStructure(const std::vector<const MDLSGroup*>& groups);

private:
    std::uint32_t NextID() { return ++m_counter; }
    bool InTable(std::int32_t atom) const { return atom >= 1 && std::size_t(atom) <= m_nodes.size(); }
    void ConvertDataSGroup(const MDLSGroup& group);
    void ConvertBracketSGroup(const MDLSGroup& group);
    void ConvertSuperatom(const MDLSGroup& group);
    void PlaceAtAtom(PLXGraphicObject& object, const MDLAtom& atom) const;
    // A label text child of the node; with `escapes` the label formatting codes become style runs.
    PLXText* AddLabel(PLXNode& node, const std::string& label, bool escapes);

    const MDLConnTab& m_table;
    PLXFragment* m_fragment;
    PLXPage& m_page;
    std::uint32_t& m_counter;
    const MDLCoordMapper& m_mapper;
    MDLAtomMapCollector* m_collector;
    std::vector<PLXNode*> m_nodes;
    std::vector<PLXBond*> m_bonds;
    std::vector<PLXNamedAlternativeGroup*> m_altGroups;
    std::vector<std::pair<PLXGraphicObject*, const MDL3DFeature*>> m_objects3D;
    std::map<std::int32_t, std::vector<std::uint32_t>> m_brackets;
    std::map<std::int32_t, std::int32_t> m_aliases;
    std::set<std::int32_t> m_keptCrossingBonds;
    std::map<const PLXNode*, const MDLSGroup*> m_superatoms;
};

// A new document (ID 0) with one page (ID 0); `page` receives the page.
std::unique_ptr<PLXDocument> MDLNewDocument(PLXPage*& page);
