// One residue of a biopolymer chain: an amino acid or a nucleotide, pointing at the backbone atoms of its
// residue (atoms it does not own), linked to its neighbours in the chain, with its residue type and its
// secondary-structure flags. Also the residue-name classifier shared with the formats and the renderer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hvutil/Point3D.h"

class Atom;
class ModelGroup;

// Number of entries of the residue table.
constexpr std::int32_t kResidueTableSize = 52;
// Index of "UNK": the type of a name that is not in the table.
constexpr std::int32_t kUnknownResidueType = 43;

// Index of a residue name in the residue table (three characters: longer names are cut, shorter ones padded
// on the left with blanks; "TPO" counts as "THR" and "SEP" as "SER"; compared without regard to case);
// kUnknownResidueType when the table lacks it.
std::int32_t GetResidueTypeIndex(std::string_view name);
// Types 0 to 23 are amino acids, 24 to 42 nucleotides, 43 to 51 other residues.
inline bool IsAminoAcidType(std::int32_t type) {
    return type >= 0 && type <= 23;
}
inline bool IsNucleotideType(std::int32_t type) {
    return type >= 24 && type <= 42;
}
// True for the residue names of the standard DNA and RNA nucleotides (DA, DC, DG, DT, DU, A, C, G, U, and T
// of older files), also in their 5'- and 3'-terminal forms (DA5, DA3, A5, U3, ...); blanks around the name
// and case do not count. The protein-structure writers mark their atoms ATOM, as the residues of a polymer
// chain.
bool IsStandardNucleotideName(std::string_view name);
// Upper-cases every ASCII letter of the text in place (independent of the process locale).
void StringToUpper(std::string& text);

class BioUnit {
public:
    // Backbone atom kinds of GetAtom.
    enum AtomKind : std::int32_t {
        kAtomN = 0,
        kAtomCA = 1,
        kAtomC = 2,
        kAtomO = 3,
        kAtomP = 7,
        kAtomO5 = 10,
        kAtomC5 = 11,
        kAtomC4 = 12,
    };
    // Structure flag values; 1 and 2 together mark a pi helix.
    enum StructureFlag : std::uint32_t {
        kHelix310 = 1,
        kHelixAlpha = 2,
        kBridge = 4,
        kAminoAcidMark = 8,
    };

    BioUnit(std::int32_t residueType, std::uint32_t flags)
        : residueType(residueType), structureFlags(flags) {}
    BioUnit(const BioUnit&) = delete;
    BioUnit& operator=(const BioUnit&) = delete;
    virtual ~BioUnit() = default;

    // The backbone atom of a kind, null for a kind the unit does not know.
    virtual Atom* GetAtom(std::int32_t kind) const = 0;
    // CA of an amino acid, P of a nucleotide.
    virtual Atom* GetTraceAtom() const = 0;
    // O of an amino acid, O5' of a nucleotide.
    virtual Atom* GetSecondAtom() const = 0;

    bool IsNucleotide() const { return IsNucleotideType(residueType); }

    BioUnit* previous = nullptr;
    BioUnit* next = nullptr;
    std::int32_t residueType;
    std::uint32_t structureFlags;
    ModelGroup* residueGroup = nullptr;
};

class AminoAcidUnit : public BioUnit {
public:
    AminoAcidUnit(Atom* ca, Atom* o, Atom* c, Atom* n, std::int32_t residueType)
        : BioUnit(residueType, kAminoAcidMark), ca(ca), o(o), c(c), n(n) {}

    Atom* GetAtom(std::int32_t kind) const override;
    Atom* GetTraceAtom() const override { return ca; }
    Atom* GetSecondAtom() const override { return o; }

    Atom* ca;
    Atom* o;
    Atom* c;
    Atom* n;
    // Backbone hydrogen-bond state of the secondary-structure search; energies in 0.001 kcal/mol.
    Point3D amideHydrogen;
    AminoAcidUnit* bestAcceptor = nullptr;
    std::int32_t bestAcceptorEnergy = 0;
    AminoAcidUnit* secondAcceptor = nullptr;
    std::int32_t secondAcceptorEnergy = 0;
    AminoAcidUnit* bestDonor = nullptr;
    std::int32_t bestDonorEnergy = 0;
    AminoAcidUnit* secondDonor = nullptr;
    std::int32_t secondDonorEnergy = 0;
};

class NucleicAcidUnit : public BioUnit {
public:
    NucleicAcidUnit(Atom* p, Atom* o5, Atom* c5, Atom* c4, std::int32_t residueType)
        : BioUnit(residueType, kHelix310 | kHelixAlpha), p(p), o5(o5), c5(c5), c4(c4) {}

    Atom* GetAtom(std::int32_t kind) const override;
    Atom* GetTraceAtom() const override { return p; }
    Atom* GetSecondAtom() const override { return o5; }

    Atom* p;
    Atom* o5;
    Atom* c5;
    Atom* c4;
};
