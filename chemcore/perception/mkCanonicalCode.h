// The canonical code of a molecule (or of a subset of its atoms and bonds): the connected pieces, each a
// bit-packed record that walks its atoms in canonical order, sorted, behind a small header with the code's
// version and options; the serialised table of all of it and a text form (a version character and Base64).
// Two molecules get byte-identical codes exactly when their canonical orders and every written property
// agree, so the code serves as an identity key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/perception/mkStreamPacker.h"

class mkConstraint;
class mkMolecule;
class mkStereoView;

// Code directives.
inline constexpr std::int32_t kmkWrap_IncludeVersion = 0x1;
inline constexpr std::int32_t kmkWrap_IncludeOptionsMask = 0x2;
inline constexpr std::int32_t kmkWrap_IncludeCriteria = 0x4;
inline constexpr std::int32_t kmkHead_PreserveAtomNumbering = 0x10;
inline constexpr std::int32_t kmkHead_IncludeCoordinatesIfZ = 0x20;
inline constexpr std::int32_t kmkHead_IncludeCoordinates = 0x40;

class mkCodeHeader {
public:
    // False when a complaint was delivered; the directives may be corrected.
    bool CheckParams(std::uint16_t version, std::int32_t& directives, mkErrDest destination) const;
    void Write(mkStreamPacker& packer, std::int32_t flags) const;
    void WriteCriteria(mkStreamPacker& packer) const;

    std::uint16_t m_version = 0;
    std::int32_t m_criteria = 0;
    std::int32_t m_directives = 255;
    bool m_openValences = false;
    bool m_isReaction = false;
    bool m_hasConstraints = false;
    std::int32_t m_pieceCount = 0;
    std::vector<bool> m_componentBits;
};

struct mkEncodeParams {
    std::int32_t m_criteria = 0;
    std::uint16_t m_version = 0;
    std::int32_t m_directives = 7;
    mkMolecule* m_molecule = nullptr;
    mkSet m_atoms;
    mkSet m_bonds;
    bool m_hasOrder = false;
    std::vector<std::int32_t> m_atomOrder;
    std::vector<std::int32_t> m_bondOrder;
    mkSetArray m_atomClasses;
    // Position of each atom slot in the atom order (-1 when absent).
    std::vector<std::int32_t> m_positionInOrder;

    // The atom of the set that comes first in the canonical order.
    int FirstInOrder(const mkSet& atoms) const;
    // The members of the set in canonical order.
    std::vector<int> SortByOrder(const mkSet& atoms) const;
    // The same in place (stable, so atoms outside the order keep theirs), allocating nothing for a few.
    void SortInOrder(std::vector<int>& atoms) const;
};

class mkSerCt : public mkObject, public mkCodeHeader {
public:
    mkSerCt();
    ~mkSerCt() override;
    mkSerCt(const mkSerCt&) = delete;
    mkSerCt& operator=(const mkSerCt&) = delete;

    std::int32_t GetObjectType() const override { return 0; }

    void Build(mkMolecule* molecule, std::uint16_t version, std::int32_t directives, std::int32_t criteria,
               const mkSet* atoms, const mkSet* bonds, const std::vector<std::int32_t>* atomOrder,
               const std::vector<std::int32_t>* bondOrder, const mkSetArray* atomClasses);
    void Reset();
    void EncodeBody();
    void EncodeFragments(const mkSet& fragments);
    void EncodePiece(const mkSet& atoms, const mkSet& bonds);
    void OrderPiece(mkMolecule& molecule, const mkSet& atoms, const mkSet& bonds);
    void WritePiece(const mkSet& atoms, const mkSet& bonds, mkStreamPacker& packer);
    void WriteAtom(mkStreamPacker& packer, int atom);
    void WriteBond(mkStreamPacker& packer, int bond);
    void EncodeConstraints();
    void WriteConstraint(mkStreamPacker& packer, const mkConstraint& constraint);
    int GetAtomClass(int atom) const;
    void PackSet(mkStreamPacker& packer, const mkSet& set, int hint) const;
    mkSet PieceAtomSet(const mkSet& set) const;
    mkSet PieceBondSet(const mkSet& set) const;
    void AssembleSerCt();
    void BuildText();

    mkEncodeParams m_params;
    std::vector<mkBitString> m_pieces;
    mkBitString m_constraintSection;
    std::vector<std::uint8_t> m_serCt;
    std::string m_text;

    // Work data of the encoder.
    std::vector<std::int32_t> m_newAtom;
    std::vector<std::int32_t> m_newBond;
    std::int32_t m_atomsDone = 0;
    std::int32_t m_bondsDone = 0;
    struct TreeEntry {
        std::int32_t link = -1;
        std::int32_t bond = -1;
        std::int32_t atom = -1;
    };
    struct Closure {
        std::int32_t bond;
        std::int32_t a;
        std::int32_t b;
    };
    std::vector<std::int32_t> m_pieceAtoms;
    std::vector<std::int32_t> m_pieceBonds;
    // (atom or bond, its place in m_pieceAtoms or m_pieceBonds), sorted.
    std::vector<std::pair<int, int>> m_pieceAtomIndex, m_pieceBondIndex;
    std::vector<TreeEntry> m_tree;
    std::vector<Closure> m_closures;

private:
    int PieceAtomNumber(int atom) const;
    int PieceBondNumber(int bond) const;
    mkStereoView* Stereo();
    // The bonds written with the delocalised code (not counting tautomeric ones), taken once.
    const mkSet& DelocalisedBonds();
    bool HasDelocalisedBond(int atom);
    std::unique_ptr<mkStereoView> m_stereo;
    mkSet m_deloc;
    bool m_delocKnown = false;
};

class mkCanonicalCode : public mkSerCt {
public:
    // Version 0 means 13; bits 0xF0 of the directives are cleared.
    mkCanonicalCode(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms, const mkSet* bonds,
                    std::int16_t version, const mkSetArray* atomClasses, std::int32_t directives);
    const std::string& GetText();
    bool IsEmpty() const { return m_pieces.empty(); }
};

// The version character of a code's text.
char mkCodeVersionCharacter(std::uint16_t version);
