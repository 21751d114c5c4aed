/*
 * Counts the atoms of a molecule into one signed number per element and turns the counts into text
 * and mass. CountMolecule walks the atoms, sending residues to AddResidue and the others to
 * AddAtom, and corrects the totals after the walk. A D or T atom is booked as itself, as hydrogen
 * and as extra neutrons, so BuildText and GetMolecularMass have to take the overlap off again; a
 * change to the booking must be matched in both. The text is cached in m_text, where an empty
 * string means that it must be built anew.
 */
#include "chemcore/formula/mkFormula.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "chemcore/formula/mkProteinAnalyzer.h"
#include "chemcore/formula/mkReactionFormula.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"
#include "hvutil/TextUtil.h"

namespace {

constexpr std::int32_t kFirstResidue = 128;
constexpr std::int32_t kLastResidue = 218;
constexpr std::int32_t kDelocSystem = 230;

// Symbols and masses come from the element table, which is filled on first use.
const hv::hvPeriodicTable& Elements() {
    hv::gPeriodicTable->EnsureLoaded();
    return *hv::gPeriodicTable;
}

// The highest element number in use. The lower bound of 245 keeps residues, D, T and Neu countable
// even with a short table; the upper one, 254, keeps the index inside the 255 slots.
std::int32_t MaxElement() {
    const auto records = static_cast<std::int64_t>(Elements().GetTableSize()) - 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(records, 245, kmkFormulaSlots - 1));
}

// The free amino acids that residue atoms stand for, by residue element number: (element, count) pairs.
using ResidueTable = std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>;

// Parsed once, on the first call, by the formula query itself. The parsing must not lead back
// here, because a static may not be entered again while it is being initialised.
const ResidueTable& Residues() {
    static const ResidueTable table = [] {
        static const std::pair<const char*, const char*> kRows[] = {
            {"Gly", "C2H5NO2"},     {"Ala", "C3H7NO2"},    {"Val", "C5H11NO2"},    {"Leu", "C6H13NO2"},
            {"Ile", "C6H13NO2"},    {"Ser", "C3H7NO3"},    {"Thr", "C4H9NO3"},     {"Asp", "C4H7NO4"},
            {"Asn", "C4H8N2O3"},    {"Glu", "C5H9NO4"},    {"Gln", "C5H10N2O3"},   {"Lys", "C6H14N2O2"},
            {"Hyl", "C6H14N2O3"},   {"His", "C6H9N3O2"},   {"Arg", "C6H14N4O2"},   {"Phe", "C9H11NO2"},
            {"Tyr", "C9H11NO3"},    {"Trp", "C11H12N2O2"}, {"Thy", "C15H11I4NO4"}, {"Cys", "C3H7NO2S"},
            {"Cst", "C6H12N2O4S2"}, {"Met", "C5H11NO2S"},  {"Pro", "C5H9NO2"},     {"Hyp", "C5H9NO3"},
        };
        ResidueTable rows;
        for (const auto& [name, text] : kRows) {
            mkFormulaQuery query;
            query.ParseQuery(text, true, true, kmkErrDest_Report);
            auto& pairs = rows[mkPseudoElements().GetNumber(name)];
            // The query's widening also gives ranges to D, T and Neu; stopping at 111 leaves these
            // out, so Gly yields just H 5, C 2, N 1 and O 2.
            for (std::int32_t e = 1; e <= 111; ++e)
                if (query.IsCited(e)) pairs.emplace_back(e, query.GetMinCount(e));
        }
        return rows;
    }();
    return table;
}

const std::string& Symbol(std::int32_t element) {
    Elements();
    return mkPseudoElements().GetSymbol(static_cast<std::uint32_t>(element));
}

} // namespace

// ---- construction

mkFormula::mkFormula() {
    Reset();
}

// A shared molecule must outlive the formula's use of it, because GetText looks at it again; a
// private copy is deleted by ReleaseMolecule.
mkFormula::mkFormula(mkMolecule& molecule, bool share) {
    Reset();
    if (share) {
        m_molecule = &molecule;
    } else {
        m_molecule = molecule.Clone(0);
        m_ownsMolecule = true;
    }
    CountMolecule(*m_molecule);
}

mkFormula::mkFormula(const mkFormula& other) {
    CopyFrom(other);
}

// Without the self check the release would delete the very molecule that CopyFrom is about to
// clone. The release has to come first, since CopyFrom sets the pointer only when the source has a
// molecule and would otherwise leave the old one in place.
mkFormula& mkFormula::operator=(const mkFormula& other) {
    if (this == &other) return *this;
    ReleaseMolecule();
    CopyFrom(other);
    return *this;
}

void mkFormula::CopyFrom(const mkFormula& other) {
    m_counts = other.m_counts;
    m_charge = other.m_charge;
    m_radical = other.m_radical;
    m_text = other.m_text;
    m_textFlags = other.m_textFlags;
    m_maxElement = other.m_maxElement;
    // A shared molecule stays shared; a private copy is copied again.
    if (other.m_molecule) {
        m_ownsMolecule = other.m_ownsMolecule;
        m_molecule = m_ownsMolecule ? other.m_molecule->Clone(0) : other.m_molecule;
    }
    m_protein = other.m_protein ? std::make_unique<mkProteinAnalyzer>(*other.m_protein) : nullptr;
}

mkFormula::~mkFormula() {
    ReleaseMolecule();
}

void mkFormula::ReleaseMolecule() {
    if (m_ownsMolecule) delete m_molecule;
    m_molecule = nullptr;
    m_ownsMolecule = false;
}

void mkFormula::Reset() {
    m_counts.fill(0);
    m_charge = 0;
    m_radical = 0;
    m_text.clear();
    m_textFlags = 0;
    ReleaseMolecule();
    m_protein.reset();
    m_maxElement = MaxElement();
}

// ---- counting

std::int32_t mkFormula::GetCount(std::int32_t element) const {
    if (element < 0 || element > m_maxElement) return 0;
    return m_counts[static_cast<std::size_t>(element)];
}

// A number out of range is ignored without notice.
void mkFormula::SetCount(std::int32_t element, std::int32_t count) {
    if (element < 0 || element > m_maxElement) return;
    m_counts[static_cast<std::size_t>(element)] = count;
    m_text.clear();
}

// A private copy of the molecule is dropped because the sum no longer describes it; a shared
// pointer is kept. Counts may turn negative: CH4 minus C2H6 leaves C -1 and H -2.
void mkFormula::Add(const mkFormula& other, bool subtract) {
    if (m_ownsMolecule) ReleaseMolecule();
    for (std::int32_t e = 0; e <= m_maxElement; ++e) {
        const std::int32_t n = other.GetCount(e);
        m_counts[static_cast<std::size_t>(e)] += subtract ? -n : n;
    }
    m_charge += subtract ? -other.m_charge : other.m_charge;
    m_radical += subtract ? -other.m_radical : other.m_radical;
    m_text.clear();
}

bool mkFormula::IsEmpty() const {
    for (std::int32_t e = 0; e <= m_maxElement; ++e)
        if (m_counts[static_cast<std::size_t>(e)] != 0) return false;
    return true;
}

// Books one atom with its hydrogens, charge and radical. A D atom, or hydrogen of mass 2, adds 1
// each to H, D and Neu; a T atom, or mass 3, adds 1 to H, 1 to T and 2 to Neu.
void mkFormula::AddAtom(std::int32_t element, std::int32_t charge, std::int32_t radical,
                        std::int32_t isotopeMass, std::int32_t hydrogens) {
    auto grow = [this](std::int32_t e, std::int32_t by) {
        if (e >= 0 && e <= m_maxElement) m_counts[static_cast<std::size_t>(e)] += by;
    };
    // A kDelocSystem atom adds neither an element nor hydrogens, but its charge and radical still
    // count below.
    if (element != kDelocSystem) {
        if (element == kmkElemDeuterium || element == kmkElemTritium) {
            isotopeMass = element - 223;
            element = 1;
        }
        if (isotopeMass != 0 && element >= 1 && element <= 111) {
            // The standard mass is cut to an integer before it is subtracted: carbon 13 gives 13 -
            // 12 = 1 extra neutron, chlorine 37 gives 37 - 35 = 2. For an isotope lighter than
            // that integer the number is negative.
            const double standard = Elements().GetMass(static_cast<std::uint32_t>(element)).GetValue();
            grow(kmkElemNeutron, isotopeMass - static_cast<std::int32_t>(standard));
            if (element == 1 && (isotopeMass == 2 || isotopeMass == 3))
                grow(isotopeMass == 2 ? kmkElemDeuterium : kmkElemTritium, 1);
        }
        grow(element, 1);
        grow(1, hydrogens);
    }
    // The values 4094 and 4095 are kept out of the total charge. A radical value of 1 adds one,
    // any other value except 0 adds two.
    if (charge != 0 && charge != 4094 && charge != 4095) m_charge += charge;
    if (radical != 0) m_radical += radical == 1 ? 1 : 2;
    m_text.clear();
}

// The lookup comes first so that an unknown residue changes nothing. The elements in the table lie
// between 1 and 111, so their slots need no range check.
bool mkFormula::AddResidue(std::int32_t element, std::int32_t multiplicity) {
    const ResidueTable& table = Residues();
    auto found = table.find(element);
    if (found == table.end()) return false;
    if (element >= 0 && element <= m_maxElement) m_counts[static_cast<std::size_t>(element)] += multiplicity;
    // The free amino acid is counted once whatever the multiplicity.
    for (const auto& [e, n] : found->second)
        m_counts[static_cast<std::size_t>(e)] += n;
    m_text.clear();
    return true;
}

// Without an adjacency there is no valence object either: hydrogens then come from the labels, a
// negative label counting as none, and residue atoms go to AddAtom like other atoms.
void mkFormula::CountMolecule(mkMolecule& molecule) {
    mkAdj* adj = molecule.GetAdj(kmkErrDest_Discard, kmkErrDest_Discard);
    mkVal* val = adj ? molecule.GetVal() : nullptr;
    const int count = molecule.GetNA();
    mkSet residues(count);
    bool everyResidueKnown = true;
    std::int64_t attachmentOrders = 0;
    for (int d = 0; d < count; ++d) {
        const mkAtom* atom = molecule.GetAtom(d);
        if (!atom) continue;
        // An optional link node adds nothing.
        if (atom->IsQuery()) {
            const mkRange& repeat = static_cast<const mkQueryAtom*>(atom)->m_repeatCount;
            if (repeat.IsDefined() && repeat.low <= 0) continue;
        }
        const std::int32_t e = atom->m_type;
        if (e == kmkElemVarAttach && val) {
            // The bonds of a variable attachment take hydrogens from one of its atoms, unless the atoms'
            // hydrogens are given by their labels.
            const auto* attach = dynamic_cast<const mkVarAttachAtom*>(atom);
            bool labelled = false;
            if (attach)
                for (int a = attach->m_asAtoms.Next(-1); a >= 0 && !labelled; a = attach->m_asAtoms.Next(a))
                    labelled = a < count && molecule.GetAtom(a) && val->UsesLabelHCount(a);
            if (!labelled)
                for (int i = 0; i < adj->GetNumNeighbors(d); ++i) {
                    // Each bond costs as many hydrogens as its order, so a single bond to a ring
                    // counted as C6H6 leaves C6H5. Orders outside 1 to 4 cost nothing.
                    const std::int32_t order = molecule.GetBond(adj->GetNeighborBond(d, i))->m_order;
                    if (order >= 1 && order <= 4) attachmentOrders += order;
                }
        }
        if (e >= kFirstResidue && e <= kLastResidue && adj) {
            residues.SetMember(d);
            // One unknown residue switches the correction off for the whole molecule, though it
            // stays in the set given to the analyzer.
            if (!AddResidue(e, 1)) everyResidueKnown = false;
            continue;
        }
        const std::int32_t hydrogens = val ? val->GetImplicitHCount(d) : std::max(atom->m_labelHCount, 0);
        AddAtom(e, atom->m_charge, atom->m_radical, atom->m_mass & 0xFFFF, hydrogens);
    }
    // Done after the walk, when the hydrogens of all atoms have been counted; in the middle of it
    // the limit at 0 could cut off too much.
    if (attachmentOrders != 0)
        m_counts[1] = static_cast<std::int32_t>(std::max<std::int64_t>(0, m_counts[1] - attachmentOrders));
    if (!residues.IsEmpty()) {
        m_protein = std::make_unique<mkProteinAnalyzer>(molecule, &residues);
        // A residue of unknown composition leaves the joinings nothing sound to be subtracted from.
        if (everyResidueKnown) {
            // The four entries belong to H, C, N and O in this order and are added with their own
            // sign.
            const std::array<std::int32_t, 4>& c = m_protein->GetFormulaCorrection();
            const std::int32_t elements[4] = {1, 6, 7, 8};
            for (int k = 0; k < 4; ++k)
                m_counts[static_cast<std::size_t>(elements[k])] += c[static_cast<std::size_t>(k)];
        }
    }
}

// ---- text

std::string mkFormula::ChargeSuffix(std::int32_t charge, bool inverted) {
    if (charge == 0) return {};
    const bool positive = (charge > 0) != inverted;
    std::string text = positive ? "+" : "-";
    // Taken in 64 bits because the lowest 32-bit value has no positive counterpart. A charge of 1
    // gives "+", -2 gives "-2", and -2 inverted gives "+2".
    const std::int64_t size = std::abs(static_cast<std::int64_t>(charge));
    if (size != 1) text += hv::Int64ToString(size);
    return text;
}

// Flags of 0 become 7 before the cache is checked, so both share one cached text. The returned
// reference is to m_text and shows whatever a later call or change puts there.
const std::string& mkFormula::GetText(int flags) {
    if (flags == 0) flags = kmkFormulaPositive | kmkFormulaNegative | kmkFormulaCharge;
    if (!m_text.empty() && m_textFlags == flags) return m_text;
    if (m_molecule && m_molecule->IsReaction()) {
        m_text = mkReactionFormulaText(static_cast<mkReaction&>(*m_molecule));
        return m_text;
    }
    m_textFlags = flags;
    m_text = BuildText(flags);
    return m_text;
}

std::string mkFormula::BuildText(int flags) const {
    // One element with its count, or nothing when the flags rule it out. Hydrogen is printed
    // without the D and T it includes, and neutrons are not printed. With C -1 and H -4, the
    // negative flag alone gives "CH4", both sign flags give "C-1H-4".
    auto token = [&](std::int32_t e) -> std::string {
        if (e == kmkElemNeutron) return {};
        std::int64_t n = GetCount(e);
        if (e == 1) n -= static_cast<std::int64_t>(GetCount(kmkElemDeuterium)) + GetCount(kmkElemTritium);
        if (n == 0) return {};
        if (n > 0 && !(flags & kmkFormulaPositive)) return {};
        if (n < 0) {
            if (!(flags & kmkFormulaNegative)) return {};
            if (!(flags & kmkFormulaPositive)) n = -n;
        }
        return n == 1 ? Symbol(e) : Symbol(e) + hv::Int64ToString(n);
    };
    // The members of a group with a count, in the order of their symbols without regard to case.
    auto sorted = [&](std::vector<std::int32_t> elements) {
        std::stable_sort(elements.begin(), elements.end(), [](std::int32_t a, std::int32_t b) {
            return hv::CompareNoCase(Symbol(a), Symbol(b)) < 0;
        });
        std::string text;
        for (std::int32_t e : elements)
            text += token(e);
        return text;
    };
    auto counted = [&](std::int32_t first, std::int32_t last, std::vector<std::int32_t>& out) {
        for (std::int32_t e = first; e <= last; ++e)
            if (GetCount(e) != 0) out.push_back(e);
    };

    std::string text;
    std::vector<std::int32_t> hill;
    // Hill order: with carbon present C and H lead and the rest follow by symbol; without it
    // hydrogen is sorted among the others, as in "H2O4S" or "ClNa". A negative carbon count also
    // selects the first form, since only 0 means absent.
    const bool carbon = GetCount(6) != 0;
    counted(carbon ? 2 : 1, 111, hill);
    if (carbon) {
        hill.erase(std::remove(hill.begin(), hill.end(), 6), hill.end());
        text = token(6) + token(1);
    }
    // D and T are sorted with the real elements. Heavy water has H 2, D 2 and O 1; its hydrogen
    // comes to 2 - 2 = 0 and vanishes, which leaves "D2O".
    counted(kmkElemDeuterium, kmkElemTritium, hill);
    text += sorted(hill);

    std::vector<std::int32_t> residues, pseudo;
    counted(kFirstResidue, kLastResidue, residues);
    for (std::int32_t e = 220; e <= 229; ++e)
        if (e != kmkElemDeuterium && e != kmkElemTritium && GetCount(e) != 0) pseudo.push_back(e);
    for (const auto* group : {&residues, &pseudo}) {
        // Neu may be in the second group but yields no text, so an empty part must not leave a
        // stray space behind.
        const std::string part = sorted(*group);
        if (!part.empty()) text += " " + part;
    }

    if ((flags & kmkFormulaPositive) && (flags & kmkFormulaNegative) && m_radical != 0) {
        const std::int64_t r = std::abs(static_cast<std::int64_t>(m_radical));
        text += r == 1 ? " *" : (r == 2 ? " **" : " " + hv::Int64ToString(r) + "*");
    }
    if (flags & kmkFormulaCharge) text += ChargeSuffix(m_charge, false);
    return text;
}

// ---- masses

hvRealNum mkFormula::GetElementMass(std::int32_t element) {
    if (element < 0) return hvRealNum(0.0);
    if (element < 220) return Elements().GetMass(static_cast<std::uint32_t>(element));
    switch (element) {
    case kmkElemDeuterium:
        return hvRealNum(2.014101778);
    case kmkElemTritium:
        return hvRealNum(3.0160492675);
    case kmkElemNeutron:
        return hvRealNum(1.009);
    default:
        return hvRealNum(0.0);
    }
}

// Undoes the multiple booking before weighing. Heavy water has H 2, D 2, Neu 2 and O 1: H and Neu
// both come to 0, and two D masses and one oxygen remain. For a carbon 13 atom Neu keeps its 1, so
// it weighs standard carbon plus 1.009. With neither flag 1 nor flag 2 the result is 0.
hvRealNum mkFormula::GetMolecularMass(int flags) const {
    hvRealNum mass(0.0, 0.0);
    const bool positive = flags & 1, negative = flags & 2;
    for (std::int32_t e = 0; e <= m_maxElement; ++e) {
        // The atoms of a residue's amino acid are already in the element counts; weighing the
        // residue as well would count it twice.
        if (e >= kFirstResidue && e <= kLastResidue) continue;
        std::int64_t n = GetCount(e);
        if (e == 1) n -= static_cast<std::int64_t>(GetCount(kmkElemDeuterium)) + GetCount(kmkElemTritium);
        if (e == kmkElemNeutron)
            n -= static_cast<std::int64_t>(GetCount(kmkElemDeuterium)) +
                 2 * static_cast<std::int64_t>(GetCount(kmkElemTritium));
        if (n == 0) continue;
        if (!(positive && negative)) {
            if (positive && n < 0) continue;
            if (negative && n > 0) continue;
            if (!positive && !negative) continue;
            if (negative) n = -n;
        }
        mass.Add(hvRealNum(static_cast<double>(n)).Times(GetElementMass(e)));
    }
    return mass;
}

void mkFormula::Dump() const {
    mkOutput& out = mkCoreOutput();
    out.PutText("mkFormula = ");
    for (std::int32_t e = 0; e <= m_maxElement; ++e) {
        if (m_counts[static_cast<std::size_t>(e)] == 0) continue;
        out.Printf("%s(%d)", Symbol(e).c_str(), m_counts[static_cast<std::size_t>(e)]);
    }
    if (m_charge != 0) out.Printf("(chrg = %d)", m_charge);
    if (m_radical != 0) out.Printf("(rad = %d)", m_radical);
    if (!out.m_atLineStart) out.NewLine();
}
