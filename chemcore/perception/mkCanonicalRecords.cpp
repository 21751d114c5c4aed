// The atom, bond and constraint records of the canonical code.
#include <algorithm>
#include <cstring>

#include "chemcore/molutil/mkAtomClasses.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"

namespace {

void WriteRange(mkStreamPacker& p, const mkRange& range, std::uint32_t loMax, int loStep, std::uint32_t hiMax,
                int hiStep) {
    const std::int32_t values[2] = {range.low, range.high};
    mkPackRange(p, values, loMax, loStep, hiMax, hiStep);
}

} // namespace

// The set is fetched on first use and kept while m_delocKnown stays true. Codes of version 14 and
// up ask the perception for it, older ones read its stored set, and without a perception it is
// empty.
const mkSet& mkSerCt::DelocalisedBonds() {
    if (!m_delocKnown) {
        mkMolecule& mol = *m_params.m_molecule;
        mkPercep* percep = mol.GetPercep();
        m_deloc.ResetSize(mol.GetNB());
        if (percep)
            m_deloc = m_params.m_version >= 14 ? percep->GetDelocalizedBondSet(true, true)
                                               : percep->m_bsDelocalized;
        m_delocKnown = true;
    }
    return m_deloc;
}

bool mkSerCt::HasDelocalisedBond(int atom) {
    mkMolecule& mol = *m_params.m_molecule;
    const mkSet bonds = mol.GetAlf()->GetAtomBondSet(atom).Intersection(m_params.m_bonds);
    // Bonds of order 3 are skipped because WriteBond does not write them as delocalised on account
    // of this set either; the two tests have to agree.
    for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b))
        if (mol.GetBond(b)->m_order != 3 && DelocalisedBonds().IsMember(b)) return true;
    return false;
}

// Classes count from 1, so 0 is free to mean none. An atom in several classes gets the first: a
// member of the sets at 1 and 2 yields 2.
int mkSerCt::GetAtomClass(int atom) const {
    for (std::uint32_t k = 0; k < m_params.m_atomClasses.Count(); ++k)
        if (m_params.m_atomClasses[k].IsMember(atom)) return static_cast<int>(k) + 1;
    return 0;
}

void mkSerCt::PackSet(mkStreamPacker& p, const mkSet& set, int hint) const {
    // Codes below version 14 ignore the hint and pack sets in their own way; mixing the two would
    // change the bytes of existing codes.
    if (m_params.m_version < 14)
        mkPackSet(p, set, 0, true);
    else
        mkPackSet(p, set, hint, false);
}

// Writes the element, the hydrogen count where it needs stating, and one bit that ends the record
// of an ordinary atom. Other atoms go on with charge, radical, mass, class and the data of their
// type. OrderPiece must have run for the current piece, as the type data uses its local numbers.
void mkSerCt::WriteAtom(mkStreamPacker& p, int a) {
    mkMolecule& mol = *m_params.m_molecule;
    const mkAtom& atom = *mol.GetAtom(a);
    const std::int32_t modes = m_params.m_criteria;
    const std::uint16_t version = m_params.m_version;
    // A property that the criteria ignore is replaced by one fixed value, so atoms that differ
    // only in it get the same bits.
    int element = (modes & kmkEquivAtomType) ? 6 : atom.m_type;
    const int charge = (modes & kmkEquivCharge) ? 0 : atom.m_charge;
    const int radical = (modes & kmkEquivRadical) ? 0 : atom.m_radical;
    int mass = (modes & kmkEquivIsotopy) ? 0 : (atom.m_mass & 0xFFFF);
    const bool high = (static_cast<std::uint32_t>(atom.m_mass) >> 16) != 0;
    const int rxn = mol.IsReaction() && version >= 14 ? atom.GetRxnStereo() : 0;
    const int atomClass = GetAtomClass(a);
    // From version 15 hydrogen of mass 2 or 3 becomes a pseudo-element and its mass is cleared.
    // Mass 2 gives element 225, which lies outside the range that gets a hydrogen count and can
    // still end in the short form.
    if (version >= 15 && element == 1 && (mass == 2 || mass == 3) && !high) {
        element = mass == 2 ? 225 : 226;
        mass = 0;
    }

    // Elements 6 to 8 fit in two bits as 0 to 2, and 3 announces a full byte. Element 7 is written
    // as 1, element 17 as 3 followed by 17.
    if (element >= 6 && element <= 8)
        p.WriteBits(2, static_cast<std::uint8_t>(element - 6));
    else {
        p.WriteBits(2, 3);
        p.WriteBits(8, static_cast<std::uint8_t>(element));
    }

    if (element >= 1 && element <= 111 && !(modes & kmkEquivAtomType)) {
        mkVal& val = *mol.GetVal();
        const int label = atom.m_labelHCount;
        // A labelled count takes precedence over the computed one. Hydrogen atoms that exist in
        // the molecule but are not among the encoded atoms are added below, as they get no record
        // of their own.
        int n = label >= 0 ? label : val.GetImplicitHCount(a);
        const mkMemberList neighbours = mol.GetAlf()->GetNeighborAtomSet(a);
        for (int h = neighbours.Next(-1); h >= 0; h = neighbours.Next(h))
            if (val.m_hydrogens.IsMember(h) && !m_params.m_atoms.IsMember(h)) ++n;
        // The count may be left out only where the rule for this version implies it and a label,
        // if present, agrees with the computed count.
        bool implied =
            mkIsHydrogenCountImplied(mol, a, version) && (label < 0 || label == val.GetImplicitHCount(a));
        // The hydrogens of a heteroatom among bonds written as delocalised are not implied by those bonds:
        // without the count, tautomers that move a hydrogen between such atoms would share one code.
        if (implied && n > 0 && element != 6 && !(modes & kmkEquivTautomeric) && HasDelocalisedBond(a))
            implied = false;
        p.WriteBit(!implied);
        // Three bits hold the count, so 7 stands for seven or more.
        if (!implied) p.WriteBits(3, static_cast<std::uint8_t>(std::min(n, 7)));
    }

    const bool simple = charge == 0 && radical == 0 && mass == 0 && atomClass == 0 && !high && rxn == 0 &&
                        atom.GetObjectType() == kmkTypeAtom;
    p.WriteBit(!simple);
    if (simple) return;
    // The charge is stored with an offset of 8: -1 becomes 7 and +2 becomes 10. Values outside -8
    // to 7 are held at the nearest end.
    p.WriteBits(4, static_cast<std::uint8_t>(std::clamp(charge + 8, 0, 15)));
    p.WriteBits(2, static_cast<std::uint8_t>(radical & 3));
    p.WriteBit(mass != 0 || high);
    if (mass != 0 || high) {
        p.WriteBits(8, static_cast<std::uint8_t>(mass & 0xFF));
        p.WriteBit(high);
        if (high)
            p.WriteBits(3, static_cast<std::uint8_t>((static_cast<std::uint32_t>(atom.m_mass) >> 16) & 7));
    }
    // Class and reaction stereo share one presence bit, so an atom with reaction stereo alone
    // still writes a class of 0.
    p.WriteBit(atomClass != 0 || rxn != 0);
    if (atomClass != 0 || rxn != 0) {
        if (mol.IsReaction()) {
            p.WriteBit(rxn != 0);
            if (rxn != 0) p.WriteBit(rxn == 2);
        }
        p.WriteVarUInt(static_cast<std::uint32_t>(atomClass), 15, 2);
    }
    const int type = atom.GetObjectType();
    // A query atom passes as plain when the criteria ignore generics, and its query data is then
    // left out.
    const bool plain = type == kmkTypeAtom || (type == kmkTypeQueryAtom && (modes & kmkEquivGenerics));
    p.WriteBit(plain);
    if (plain) return;
    p.WriteBits(4, static_cast<std::uint8_t>(type & 0xF));
    const int nA = static_cast<int>(m_pieceAtoms.size());
    const int pieceHint = version >= 14 ? nA - 1 : 0;
    if (type == kmkTypeQueryAtom) {
        const mkQueryAtom& q = static_cast<const mkQueryAtom&>(atom);
        p.WriteBit(!q.m_qTypes.IsEmpty());
        if (!q.m_qTypes.IsEmpty()) {
            mkSet list = q.m_qTypes;
            const bool large = mkIsLargeElementList(list);
            p.WriteBit(large);
            // A large list is stored as the elements it excludes, and the bit before it tells the
            // two forms apart.
            PackSet(p, large ? mkGetExcludedElements(list) : list, kmkElementListSize);
        }
        PackSet(p, q.m_qCharges, -1);
        WriteRange(p, q.m_qHCountRange, 2, 2, 7, 5);
        WriteRange(p, q.m_qSubCountRange, 2, 2, 7, 5);
        WriteRange(p, q.m_qNumRingBonds, 2, 2, 2, 2);
        WriteRange(p, q.m_repeatCount, 2, 2, 7, 5);
        p.WriteBits(3, static_cast<std::uint8_t>(q.m_qUnsaturation & 7));
    } else if (type == kmkTypeDelocAtom) {
        // The sets are translated to piece-local numbers, since the molecule's own would make the
        // code depend on its numbering.
        PackSet(p, PieceBondSet(static_cast<const mkDelocAtom&>(atom).m_bsBonds), pieceHint);
    } else if (type == kmkTypeVarAttachAtom) {
        PackSet(p, PieceAtomSet(static_cast<const mkVarAttachAtom&>(atom).m_asAtoms), pieceHint);
    }
}

void mkSerCt::WriteBond(mkStreamPacker& p, int b) {
    mkMolecule& mol = *m_params.m_molecule;
    // A tree entry can lack a bond, as when none joins the atom to a visited one; it is written as
    // code 0 with no further fields.
    if (b < 0) {
        p.WriteBits(3, 0);
        return;
    }
    const mkBond& bond = *mol.GetBond(b);
    const std::int32_t modes = m_params.m_criteria;
    const int order = bond.m_order;
    int code = order;
    bool tautomeric = false;
    if (modes & kmkEquivTautomeric)
        if (mkTautomerAnalysis* analysis = mol.GetTautomerAnalysis(false))
            tautomeric = analysis->IsTautomericBond(b);
    // Order 3 keeps its own code in a delocalised system, but a tautomeric bond becomes 6 whatever
    // its order.
    if (tautomeric || (order != 3 && DelocalisedBonds().IsMember(b))) code = 6;
    // Code 7 marks a query bond and the underlying code follows: one of order 2 writes 7, then 2.
    p.WriteBits(3, static_cast<std::uint8_t>(bond.IsQuery() ? 7 : code & 7));
    if (bond.IsQuery()) {
        const mkQueryBond& q = static_cast<const mkQueryBond&>(bond);
        p.WriteBits(3, static_cast<std::uint8_t>(code & 7));
        p.WriteBit(true);
        PackSet(p, q.m_qOrders, 8);
        p.WriteBits(2, static_cast<std::uint8_t>(q.m_qBondTopology & 3));
    }
    if (mol.IsReaction() && !(modes & kmkEquivReactionCenters) && m_params.m_version >= 13) {
        const int status = bond.rxnCtrStatus;
        // Statuses 0 and 7 both write a lone 0 bit, so the code does not tell them apart.
        p.WriteBit(status != 0 && status != 7);
        if (status != 0 && status != 7) p.WriteBits(3, static_cast<std::uint8_t>(status & 7));
    }
}

// Writes the number of constraints less one, then their records in sorted order. It reads the atom
// numbers that EncodeBody assigned. A molecule without constraints returns early and leaves
// m_constraintSection as it was.
void mkSerCt::EncodeConstraints() {
    mkMolecule& mol = *m_params.m_molecule;
    if (mol.m_constraints.empty()) return;
    mkStreamPacker section;
    section.WriteVarUInt(static_cast<std::uint32_t>(mol.m_constraints.size() - 1), 3, 2);
    std::vector<mkStreamPacker> records;
    for (const mkConstraint& c : mol.m_constraints) {
        records.emplace_back();
        WriteConstraint(records.back(), c);
        // Each record is finished before the sort, which compares the packed bytes.
        records.back().Finish();
    }
    // Sorting by size and then by bytes makes the section independent of the order in which the
    // molecule lists its constraints.
    std::stable_sort(records.begin(), records.end(), [](const mkStreamPacker& a, const mkStreamPacker& b) {
        const auto& x = a.Bytes();
        const auto& y = b.Bytes();
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    });
    for (mkStreamPacker& record : records)
        section.WritePacker(record);
    m_constraintSection = section.TakeBitString();
}

void mkSerCt::WriteConstraint(mkStreamPacker& p, const mkConstraint& c) {
    const int nA = m_params.m_molecule->GetNA();
    const int n = c.NumBasisAtoms();
    int a[4];
    for (int k = 0; k < 4; ++k) {
        const int atom = c.m_basis[k];
        a[k] = atom >= 0 && static_cast<std::size_t>(atom) < m_newAtom.size()
                   ? m_newAtom[static_cast<std::size_t>(atom)]
                   : -1;
    }
    // These kinds read the same with their first two atoms exchanged, so the lower number goes
    // first: 7, 3 and 3, 7 both become 3, 7. For kind -12 the outer two of three are exchanged and
    // the middle one stays.
    if ((c.m_kind == -14 || c.m_kind == -13 || c.m_kind == -9) && a[0] > a[1]) std::swap(a[0], a[1]);
    if (c.m_kind == -12 && a[0] > a[2]) std::swap(a[0], a[2]);
    // Kinds -16 to -9 map to 0 to 7; kind -14, for instance, is written as 2.
    p.WriteBits(3, static_cast<std::uint8_t>((c.m_kind + 16) & 7));
    const auto max = static_cast<std::uint32_t>(nA - 1);
    p.WriteBounded(static_cast<std::uint32_t>(a[0]), max);
    for (int k = 1; k < n; ++k)
        p.WriteBounded(static_cast<std::uint32_t>(a[k]), max);
    // The limits are narrowed to 32-bit floats, so differences below that precision do not reach
    // the code.
    const float low = static_cast<float>(c.m_rangeLow), high = static_cast<float>(c.m_rangeHigh);
    std::uint8_t raw[4];
    for (float value : {low, high}) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (int k = 0; k < 4; ++k)
            raw[k] = static_cast<std::uint8_t>(bits >> (8 * k));
        p.WriteRaw32(raw);
    }
    if (c.m_kind == -16) {
        p.WriteBit(c.m_kind16Option);
        PackSet(p, c.m_atoms, nA - 1);
    }
}
