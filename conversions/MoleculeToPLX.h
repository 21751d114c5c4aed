// A core molecule or reaction as a new exchange document: one page with a fragment per connected component
// (nodes, bonds, labels, stereo orderings, the chiral mark), free text labels, nicknames and alternative
// groups with their inner fragments, 3D geometry and constraint objects, and for a reaction its component
// groups and a reaction scheme with one step per pair of consecutive component ranges and the atom map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "exchange/base/PLXGraphicObject.h"

class mkMolecule;
class PLXBond;
class PLXDocument;
class PLXNode;
class PLXObject;

// Option bit: the nodes of the named pseudo elements (A, X, Q, M) also get their symbol as a text label.
inline constexpr std::uint32_t kMolToPLXLabelPseudoElements = 1;
// Option bit: 3D positions stay in the molecule's own frame (the page offset of the drawing is left out
// of them), so that a writer of 3D coordinates gives back the molecule's.
inline constexpr std::uint32_t kMolToPLXMoleculeFrame = 2;

// The document (owned by the caller), or null when the conversion failed and `raiseErrors` is off; with it
// on, the failure passes to the caller. The ID lists, when given, are sized to the molecule's atom and bond
// slots and receive the ID of the object made for each (0 for none). `prefix` (may be null) leads the
// document's creation-program text.
std::unique_ptr<PLXDocument> MoleculeToPLXDocument(const mkMolecule& molecule, const char* prefix,
                                                   std::vector<std::uint32_t>* atomIDs,
                                                   std::vector<std::uint32_t>* bondIDs, std::uint32_t flags,
                                                   bool raiseErrors);

class MolToPLXConverter {
public:
    MolToPLXConverter(const mkMolecule& molecule, const char* prefix, std::vector<std::uint32_t>* atomIDs,
                      std::vector<std::uint32_t>* bondIDs, std::uint32_t flags);
    ~MolToPLXConverter();
    MolToPLXConverter(const MolToPLXConverter&) = delete;
    MolToPLXConverter& operator=(const MolToPLXConverter&) = delete;

    void Convert();
    std::unique_ptr<PLXDocument> TakeDocument();

    // A point of the molecule in document units (16.16 points).
    PLXPoint3D ToDocument(double x, double y, double z) const;

private:
    // One molecule being converted: the outer one, or the inner molecule of a nickname or R-group member.
    struct Scope {
        mkMolecule* molecule = nullptr;
        std::vector<std::uint32_t>* atomIDs = nullptr;
        std::vector<std::uint32_t>* bondIDs = nullptr;
        std::map<int, std::uint32_t> ids; // atom number to the ID of its node, text or geometry object
        std::map<int, PLXNode*> nodes;    // atom number to its node
        std::map<int, PLXBond*> bonds;    // bond number to its bond
        mkSet linkAtoms{0};               // an inner molecule's connection points
        // Per atom its (neighbour, bond) pairs, over bonds whose ends are both present.
        std::vector<std::vector<std::pair<int, int>>> adjacency;
        bool inner = false;
    };

    std::uint32_t NextID() { return ++counter_; }
    static void Index(Scope& scope, mkMolecule& molecule);
    std::uint16_t ColourIndex(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    void SetUpTransform();
    void Place(PLXGraphicObject& object, const mkMolecule& molecule, int atom) const;

    void ConvertReaction(PLXObject& page);
    void ConvertAtoms(Scope& scope, const mkSet& atoms, PLXObject& container, bool reactionComponent);
    void ConvertComponent(Scope& scope, const std::vector<int>& component, PLXObject& container);
    PLXNode* ConvertNode(Scope& scope, int atom, PLXObject& fragment);
    void ElementNode(Scope& scope, int atom, PLXNode& node);
    bool AlternativeGroupNode(Scope& scope, int atom, PLXNode& node, const std::string& label);
    void ConvertInner(mkMolecule& inner, const mkSet& links, PLXObject& container);
    void QueryAtom(Scope& scope, int atom, PLXNode& node);
    void ConvertBonds(Scope& scope, const std::vector<int>& bonds, PLXObject& fragment);
    void FinishSpecialNodes(Scope& scope, const std::vector<int>& component);
    void ConvertStereo(Scope& scope, const std::vector<int>& component, const std::vector<int>& bonds);
    void AddChiralMark(Scope& scope, const std::vector<int>& component, PLXObject& fragment);
    void ConvertGeometry(Scope& scope, PLXObject& container);
    void AddLabel(PLXNode& node, const std::string& label, bool styled);

    mkMolecule& molecule_;
    std::string prefix_;
    bool hasPrefix_;
    std::uint32_t flags_;
    std::vector<std::uint32_t> ownAtomIDs_, ownBondIDs_;
    std::vector<std::uint32_t>* atomIDs_;
    std::vector<std::uint32_t>* bondIDs_;
    std::uint32_t counter_ = 0;
    std::unique_ptr<PLXDocument> document_;
    PLXObject* page_ = nullptr;
    std::uint16_t red_ = 0;
    // (c - origin) * scale + 1.523 per axis, y mirrored; no positions for a molecule without coordinates.
    double scale_ = 1;
    double originX_ = 0, topY_ = 0;
    bool placed_ = true;
    bool threeD_ = false;
};
