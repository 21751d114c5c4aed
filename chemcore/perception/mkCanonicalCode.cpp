// The canonical code: construction from the canonical order, the header with its checks, the serialised
// table and the text form.
#include "chemcore/perception/mkCanonicalCode.h"

#include <algorithm>

#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkStereoView.h"
#include "chemcore/perception/mkSymmetry.h"
#include "platform/Encodings.h"

namespace {

// These two criteria words have a two-bit short form in WriteCriteria. Both contain bit 0x400,
// which the ten-bit field used before version 13 cannot hold.
constexpr std::int32_t kReduced = 0x41E;
constexpr std::int32_t kStereoOnly = 0x410;

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text, false, 0);
    return text;
}

// More tie-break choices than this are not all tried.
constexpr std::size_t kTieBreakLeafLimit = 256;

// Whether the code of the symmetry's atoms and bonds writes stereo sections.
bool HasStereoSections(mkMolecule& molecule, mkSymmetry& symmetry) {
    // A set mode bit switches its kind of stereo off, and stereo atoms or bonds outside the
    // symmetry's own sets do not count. The constructor tries the tie-break choices only when this
    // returns true.
    const std::int32_t modes = symmetry.GetModes();
    mkStereoView view(molecule);
    return (!(modes & kmkEquivAtomStereo) && view.GetStereoAtoms().Intersects(symmetry.GetAtoms())) ||
           (!(modes & kmkEquivBondStereo) && view.GetStereoBonds().Intersects(symmetry.GetBonds()));
}

} // namespace

char mkCodeVersionCharacter(std::uint16_t version) {
    int c = (version & 0xFF) + 32;
    // The thresholds are tested from high to low against the running value, and each one reached
    // adds one. Version 13 starts at 45, reaches only 34 and becomes 46, the character '.';
    // version 1 stays at 33.
    for (int threshold : {125, 123, 93, 91, 62, 60, 34})
        if (c >= threshold) ++c;
    return static_cast<char>(c);
}

// ---------------------------------------------------------------------------------------------------------
// Header

bool mkCodeHeader::CheckParams(std::uint16_t version, std::int32_t& directives, mkErrDest destination) const {
    // The directives are corrected in place through the reference. Build passes its own
    // m_directives, so this const method can still change the object it is called on.
    if (version == 0) return true;
    if (directives == 255 || directives == 7) destination = kmkErrDest_Discard;
    if (version >= 14) return true;
    if (directives & 0x70) {
        directives &= ~0x70;
        if (destination == kmkErrDest_Discard) return true;
        // The recursive call makes the second correction silently, so a word wrong in both
        // respects yields a single error while the caller gets both corrections.
        CheckParams(version, directives, kmkErrDest_Discard);
        return mkDeliverErrorText(destination, "Bad mkCodeHeader params");
    }
    if ((directives & (kmkWrap_IncludeVersion | kmkWrap_IncludeCriteria)) ==
        (kmkWrap_IncludeVersion | kmkWrap_IncludeCriteria))
        return true;
    directives |= kmkWrap_IncludeVersion | kmkWrap_IncludeCriteria;
    if (destination == kmkErrDest_Discard) return true;
    return mkDeliverErrorText(destination, "Bad mkCodeHeader params#2");
}

// A two-bit selector comes first: 0, 1 and 2 stand for whole criteria words, and 3 announces an
// explicit one. Before version 13 that explicit word keeps only its low ten bits.
void mkCodeHeader::WriteCriteria(mkStreamPacker& p) const {
    if (m_criteria == 0) {
        p.WriteBits(2, 0);
    } else if (m_criteria == kReduced) {
        p.WriteBits(2, 1);
    } else if (m_criteria == kStereoOnly) {
        p.WriteBits(2, 2);
    } else {
        p.WriteBits(2, 3);
        if (m_version >= 13)
            p.WriteVarUInt(static_cast<std::uint32_t>(m_criteria), 0xFFFF, 16);
        else
            p.WriteBits16(10, static_cast<std::uint16_t>(m_criteria & 0x3FF));
    }
}

// The argument f decides which optional fields appear, which lets BuildText drop the version
// without touching the members. The options byte still holds m_directives, not f. The field order
// is the format: from version 14 the criteria are optional and precede the flags, while older
// versions write them after the component bits whatever f says.
void mkCodeHeader::Write(mkStreamPacker& p, std::int32_t f) const {
    if (f & kmkWrap_IncludeVersion) p.WriteBits(6, static_cast<std::uint8_t>(m_version & 0x3F));
    if (m_version >= 14 && (f & kmkWrap_IncludeOptionsMask))
        p.WriteBits(8, static_cast<std::uint8_t>(m_directives));
    if (m_version >= 14 && (f & kmkWrap_IncludeCriteria)) WriteCriteria(p);
    p.WriteBit(m_openValences);
    p.WriteBit(m_isReaction);
    p.WriteVarUInt(static_cast<std::uint32_t>(m_pieceCount), m_isReaction && m_version >= 14 ? 7 : 2, 3);
    // The loop includes m_pieceCount itself, so a reaction with two pieces writes three bits.
    // Positions beyond the end of m_componentBits are written as 0, which keeps the field length
    // tied to the piece count.
    if (m_isReaction)
        for (int k = 0; k <= m_pieceCount; ++k)
            p.WriteBit(static_cast<std::size_t>(k) < m_componentBits.size() &&
                       m_componentBits[static_cast<std::size_t>(k)]);
    if (m_version < 14) WriteCriteria(p);
    p.WriteBit(m_hasConstraints);
    if (m_hasConstraints) {
        p.WriteBit(true);
        p.WriteBit(false);
    }
}

// ---------------------------------------------------------------------------------------------------------

mkSerCt::mkSerCt() = default;
mkSerCt::~mkSerCt() = default;

// Clears what an earlier Build left behind. The stereo view must go too, because it was made for
// the previous molecule and Stereo() would otherwise keep returning it.
void mkSerCt::Reset() {
    m_params = mkEncodeParams();
    m_text.clear();
    m_serCt.clear();
    m_pieces.clear();
    m_constraintSection = mkBitString();
    m_openValences = m_isReaction = m_hasConstraints = false;
    m_componentBits.clear();
    m_pieceCount = 0;
    m_stereo.reset();
    m_delocKnown = false;
}

// Creates the view on first use, so m_params must already hold the molecule. The object keeps
// ownership, and the pointer is valid only until the next Reset.
mkStereoView* mkSerCt::Stereo() {
    if (!m_stereo) m_stereo = std::make_unique<mkStereoView>(*m_params.m_molecule);
    return m_stereo.get();
}

void mkSerCt::Build(mkMolecule* molecule, std::uint16_t version, std::int32_t directives,
                    std::int32_t criteria, const mkSet* atoms, const mkSet* bonds,
                    const std::vector<std::int32_t>* atomOrder, const std::vector<std::int32_t>* bondOrder,
                    const mkSetArray* atomClasses) {
    // Resetting replaces m_params before the arguments are read, so none of the pointers passed in
    // may refer to this object's own sets or orders.
    Reset();
    mkEncodeParams& p = m_params;
    p.m_criteria = criteria;
    // Version 0 means the default, 13. It is replaced before CheckParams runs, which would accept
    // a 0 unchecked.
    p.m_version = version == 0 ? 13 : version;
    p.m_directives = directives;
    p.m_molecule = molecule;
    const int nA = molecule->GetNA(), nB = molecule->GetNB();
    if (atoms) {
        p.m_atoms = *atoms;
    } else {
        p.m_atoms.ResetSize(nA);
        p.m_atoms.Fill(nA);
    }
    if (bonds) {
        p.m_bonds = *bonds;
    } else {
        p.m_bonds.ResetSize(nB);
        p.m_bonds.Fill(nB);
    }
    // Remembers whether the caller supplied an atom order, since the identity order filled in
    // below looks the same as a supplied one.
    p.m_hasOrder = atomOrder != nullptr;
    if (atomOrder) {
        p.m_atomOrder = *atomOrder;
    } else {
        for (int a = 0; a < nA; ++a)
            p.m_atomOrder.push_back(a);
    }
    if (bondOrder) {
        p.m_bondOrder = *bondOrder;
    } else {
        for (int b = 0; b < nB; ++b)
            p.m_bondOrder.push_back(b);
    }
    // This inverts the atom order: {2, 0, 1} gives positions {1, 2, 0}. Atoms missing from the
    // order keep -1, numbers out of range are ignored, and a repeated atom keeps its first
    // position.
    p.m_positionInOrder.assign(static_cast<std::size_t>(nA), -1);
    for (std::size_t k = 0; k < p.m_atomOrder.size(); ++k) {
        const int a = p.m_atomOrder[k];
        if (a >= 0 && a < nA && p.m_positionInOrder[static_cast<std::size_t>(a)] < 0)
            p.m_positionInOrder[static_cast<std::size_t>(a)] = static_cast<std::int32_t>(k);
    }
    if (atomClasses) p.m_atomClasses = *atomClasses;
    // This must come before the copies below, so that the encoding parameters and the header
    // fields start from the same corrected directives.
    CheckParams(p.m_version, p.m_directives, kmkErrDest_Report);

    m_version = p.m_version;
    m_directives = p.m_directives;
    m_criteria = p.m_criteria;
    m_openValences = (molecule->MolFlags & kmkMolHasOpenValences) != 0;
    m_isReaction = molecule->IsReaction();
    m_hasConstraints = !molecule->m_constraints.empty();
    CheckParams(m_version, m_directives,
                m_directives == 255 || m_directives == 7 ? kmkErrDest_Discard : kmkErrDest_Report);
    // Assembly comes last because it only packs the header, the pieces and the constraint section
    // that must be ready by then.
    EncodeBody();
    EncodeConstraints();
    AssembleSerCt();
}

void mkSerCt::AssembleSerCt() {
    m_serCt.clear();
    // Without pieces the serialised code stays empty; not even a header is written.
    if (m_pieces.empty()) return;
    mkStreamPacker p;
    Write(p, m_directives);
    if (m_version < 14) {
        // Before version 14 the byte lengths of all pieces precede their data. Each length is
        // written with the preceding one as reference, 8 for the first, so a reader has to take
        // them in order.
        std::uint32_t previous = 8;
        for (const mkBitString& piece : m_pieces) {
            const auto count = static_cast<std::uint32_t>(piece.bytes.size());
            p.WriteVarUInt(count, previous, 4);
            previous = count;
        }
    }
    for (const mkBitString& piece : m_pieces) {
        if (m_version < 14) {
            p.AlignToByte();
            p.WriteBitRun(static_cast<int>(piece.bytes.size()) * 8, piece.bytes.data());
        } else if (!piece.bytes.empty()) {
            // From version 14 pieces are packed without alignment, and tail counts the bits used
            // in the last byte: 3 bytes with a tail of 5 give 2 * 8 + 5 = 21 bits. An empty piece
            // is skipped, as the formula would start from -1 bytes.
            p.WriteBitRun((static_cast<int>(piece.bytes.size()) - 1) * 8 + piece.tail, piece.bytes.data());
        }
    }
    if (m_hasConstraints) p.WriteBitString(m_constraintSection);
    m_serCt = p.DataAsVector(true);
}

void mkSerCt::BuildText() {
    m_text.clear();
    m_text += mkCodeVersionCharacter(m_version);
    mkStreamPacker header;
    // The leading character already gives the version, so the header leaves out the version bits.
    Write(header, m_directives & ~kmkWrap_IncludeVersion);
    m_text += Base64(header.DataAsVector(true));
    for (const mkBitString& piece : m_pieces) {
        std::vector<std::uint8_t> bytes = piece.bytes;
        // Base64 carries whole bytes, so from version 14 the tail count is appended as an extra
        // byte; without it the number of used bits in the last byte would be lost.
        if (m_version >= 14) bytes.push_back(static_cast<std::uint8_t>(piece.tail));
        m_text += "<" + Base64(bytes) + ">";
    }
    if (m_hasConstraints) {
        std::vector<std::uint8_t> bytes = m_constraintSection.bytes;
        if (m_version >= 14) bytes.push_back(static_cast<std::uint8_t>(m_constraintSection.tail));
        m_text += "[" + Base64(bytes) + "]";
    }
}

// ---------------------------------------------------------------------------------------------------------

mkCanonicalCode::mkCanonicalCode(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms,
                                 const mkSet* bonds, std::int16_t version, const mkSetArray* atomClasses,
                                 std::int32_t directives) {
    mkCanonicalOrder order(molecule, modes, atoms, bonds, version, true);
    if (!order.m_computed) return;
    // A constraint kind that does not fit the record's kind field is refused: the code stays empty.
    for (const mkConstraint& c : molecule->m_constraints)
        if (c.m_kind < -16 || c.m_kind > -9) return;
    mkSymmetry& symmetry = *order.GetSymmetry();
    std::vector<std::int32_t> atomOrder(order.m_atomOrder.begin(), order.m_atomOrder.end());
    // The lambda captures by reference: each call encodes whatever atomOrder and order.m_bondOrder
    // hold at that moment. The mask clears directive bits 4 to 7, so 255 arrives in Build as 15.
    auto build = [&](mkSerCt& code) {
        code.Build(symmetry.GetMolecule(), symmetry.GetLevel(), directives & ~0xF0, order.GetModes(),
                   &symmetry.GetAtoms(), &symmetry.GetBonds(), &atomOrder, &order.m_bondOrder, atomClasses);
    };
    build(*this);
    if (!HasStereoSections(*molecule, symmetry)) return;
    // Stereo descriptors are written against the numbering, and refinement does not tell apart every pair
    // of atoms that only stereo tells apart (the methyls cis and trans to both hydroxyls of a ring diol): the
    // first member of a tied cell would give a code that follows the input order. Every member is tried
    // instead and the smallest code kept; past a bound on the choices the first member stays.
    std::vector<mkSymmPartition> leaves;
    symmetry.GetTieBreakLeaves(leaves, kTieBreakLeafLimit);
    // With fewer than two leaves there is nothing to choose between, and the code already built
    // stands.
    if (leaves.size() < 2) return;
    std::vector<std::int32_t> bestAtoms = atomOrder, bestBonds = order.m_bondOrder;
    std::vector<std::uint8_t> best = m_serCt;
    for (const mkSymmPartition& leaf : leaves) {
        // This replaces the atom and bond orders inside order, so the best pair has to be kept in
        // separate copies.
        order.OrderFrom(leaf);
        // A leaf that numbers the atoms and bonds as the best code so far did (the tie-break's own path
        // gives the first code's numbering, as a rule) would only write that code again.
        const bool sameAtoms =
            std::equal(order.m_atomOrder.begin(), order.m_atomOrder.end(), bestAtoms.begin(), bestAtoms.end(),
                       [](std::uint32_t a, std::int32_t b) { return static_cast<std::int64_t>(a) == b; });
        if (sameAtoms && order.m_bondOrder == bestBonds) continue;
        atomOrder.assign(order.m_atomOrder.begin(), order.m_atomOrder.end());
        mkSerCt candidate;
        build(candidate);
        // Vectors compare byte by byte, with a proper prefix counting as smaller. The strict
        // comparison keeps the earlier numbering when two leaves give the same bytes.
        if (candidate.m_serCt < best) {
            best = candidate.m_serCt;
            bestAtoms = atomOrder;
            bestBonds = order.m_bondOrder;
        }
    }
    if (best == m_serCt) return;
    // The loop leaves the last leaf's numbering in order and kept only the winner's bytes and
    // orders. Both orders are put back and the code is built again, so that the pieces, parameters
    // and later text agree with m_serCt.
    atomOrder = bestAtoms;
    order.m_bondOrder = bestBonds;
    build(*this);
}

const std::string& mkCanonicalCode::GetText() {
    // The text is made on the first request and then reused. An empty code returns an empty
    // string, and the returned reference shows new content after another Build.
    if (m_text.empty() && !m_pieces.empty()) BuildText();
    return m_text;
}
