/*
 * Turns fixed-column atom lines into entries of a ModelFileRecord and derives bonds from atom
 * names, template texts, distances and CONECT lines. ReadPDBAtomLine appends an atom and queues it
 * in state.pending when its residue is a standard one; the first atom of another residue makes
 * FlushResidueTemplates sort the queue and run ApplyBondTemplates over it. The last residue has no
 * successor to trigger this, so the caller must flush once more. Bonds are stored through
 * AddRecordBond, whose bondKeys set lets later steps skip joined pairs. CONECT lines look atoms up
 * by serial number and so must follow the atoms they name.
 */
#include "fileio/filters/PDBLineRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileio/ReadErrors.h"
#include "hvutil/AtomNameElement.h"
#include "hvutil/PeriodicTable.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ResidueTemplate.h"
#include "model/records/ModelFileRecord.h"
#include "platform/ReadReport.h"
#include "platform/TextLineReader.h"

namespace {

using Slot = ResidueBondTemplateState::Slot;

// Residue type indices the templates single out.
constexpr std::int32_t kAsp = 7, kAsn = 9, kGlu = 10, kPro = 11, kArg = 12, kPhe = 13, kGln = 14, kTyr = 15,
                       kHis = 16, kTrp = 19;
// Residue type indices up to and including this one are queued for template bonds in
// ReadPDBAtomLine; atoms of higher types still join the record but get no bonds from
// ApplyBondTemplates.
constexpr std::int32_t kLastStandardResidue = 42;
// The order code stored for bonds shared evenly, such as the two C-O bonds of an Asp or Glu
// carboxylate and the ring bonds of Phe and Tyr.
constexpr std::uint8_t kDelocalized = 4;

// Column k (1-based) of the line, blank past its end.
char Col(const std::string& line, std::size_t k) {
    return k >= 1 && k <= line.size() ? line[k - 1] : ' ';
}

// Columns are 1-based and both ends count; `first` must be at least 1. A short line gives a
// shortened field: columns 47 to 54 of a 53-character line give 7 characters, and a field wholly
// past the end is empty.
std::string Field(const std::string& line, std::size_t first, std::size_t last) {
    if (first > line.size()) return {};
    return line.substr(first - 1, std::min(line.size(), last) - (first - 1));
}

// Strips blanks alone, not tabs. In an all-blank text the first loop runs to the end, so the
// second stops at once and the result is empty.
std::string Trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ')
        ++a;
    while (b > a && text[b - 1] == ' ')
        --b;
    return text.substr(a, b - a);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The smaller index goes into the low half, so the key does not depend on direction: (7, 3) and
// (3, 7) both give 7 * 2^32 + 3.
std::uint64_t BondKey(std::int32_t a, std::int32_t b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b)),
               hi = static_cast<std::uint32_t>(std::max(a, b));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Both indices must be valid positions of the record, as nothing is checked here; callers test for
// -1 first.
double RecordAtomDistance(const ModelFileRecord& record, std::int32_t a, std::int32_t b) {
    const Point3D& p = record.positions[static_cast<std::size_t>(a)];
    const Point3D& q = record.positions[static_cast<std::size_t>(b)];
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// A residue's C and the next residue's N farther apart than this are not linked (the PDB reader's limit:
// low-resolution structures have stretched peptide bonds).
constexpr double kLongestPeptideBond = 2.2;

// The place of an atom in the order the bond templates take a residue's atoms in: N, CA, C, O, the side
// chain outwards (B, G, D, E, Z, H, each branch in turn), OXT, the terminal oxygens that end the residue's
// bonding (O1, OT1, OT2) last; hydrogens and unknown names after them.
int TemplateRank(const PendingTemplateAtom& a, const ModelFileRecord& record) {
    const std::string& symbol = record.symbols[static_cast<std::size_t>(a.atom)];
    const char element = symbol.empty() ? ' ' : symbol[0];
    // The length test keeps two-letter symbols that begin with H, such as Hg, from being ranked as
    // hydrogen.
    if (element == 'H' && symbol.size() == 1) return 100;
    // A blank branch counts as the first one. CD1 thus ranks 30 + 0 and CD2 30 + 1 = 31, both
    // ahead of any E atom at 40 or more.
    const int branch = a.branch == ' ' || a.branch == '1' ? 0 : a.branch == '2' ? 1 : a.branch == '3' ? 2 : 3;
    switch (a.remoteness) {
    case ' ':
        // These ranks leave 1 free for CA, so the backbone comes as N 0, CA 1, C 2, O 3.
        return element == 'N' ? 0 : element == 'C' ? 2 : element == 'O' ? 3 : 100;
    case 'A':
        return element == 'C' ? 1 : 100;
    case 'B':
        return 10;
    case 'G':
        return 20 + branch;
    case 'D':
        return 30 + branch;
    case 'E':
        return 40 + branch;
    case 'Z':
        return 50 + branch;
    case 'H':
        return 60 + branch;
    case 'X':
        return 90;
    case '1':
        return 91;
    case 'T':
        return 92;
    default:
        return 100;
    }
}

// The bonds a standard residue's atom gets from its name, and the slots of `t` it fills; the residue's
// atoms come in TemplateRank order. Where `only` is given, a bond is made only when one of its atoms is in
// it (a later alternate location's atoms).
void ApplyBondTemplates(const PendingTemplateAtom& a, ModelFileRecord& record, PDBLineReadState& state,
                        ResidueBondTemplateState& t, bool backbone, const std::vector<std::int32_t>* only) {
    auto& slots = t.slots;
    const std::int32_t n = a.atom, residueType = a.residueType;
    // A reference, because an ambiguous symbol "A" is replaced in the record further down. It
    // stays valid while bonds are added, since AddRecordBond does not touch the symbols.
    std::string& symbol = record.symbols[static_cast<std::size_t>(n)];
    const char element = symbol.empty() ? ' ' : symbol[0];
    const bool hydrogen = element == 'H';
    const bool lonePair = symbol == "Lp";
    const char c15 = a.remoteness, c16 = a.branch, chain = a.chain;
    // An empty slot holds -1 and is ignored here, so the cases below can ask for a bond without
    // testing whether the partner exists. A pair already joined keeps its first order.
    auto bondTo = [&](std::int32_t other, std::uint8_t order) {
        if (other < 0 || other == n || state.bondKeys.count(BondKey(n, other))) return;
        if (only && std::find(only->begin(), only->end(), n) == only->end() &&
            std::find(only->begin(), only->end(), other) == only->end())
            return;
        AddRecordBond(record, state, n, other, order, true);
    };
    auto bond = [&](Slot s, std::uint8_t order) { bondTo(slots[s], order); };
    // Picks the slot filled last by comparing stamps. If one is empty the other is returned; if
    // both are, the result is an empty slot and bondTo drops it.
    auto later = [&](Slot x, Slot y) {
        if (slots[x] < 0) return y;
        if (slots[y] < 0) return x;
        return t.stamps[x] >= t.stamps[y] ? x : y;
    };
    auto is = [&](std::initializer_list<std::int32_t> types) {
        return std::find(types.begin(), types.end(), residueType) != types.end();
    };
    const bool first = c16 == ' ' || c16 == '1';
    switch (c15) {
    case ' ':
        if (element == 'C') {
            // In TemplateRank order CA is stamped after N, so C joins CA; with no CA in the
            // residue it joins the N.
            bond(later(Slot::N, Slot::CA), 1);
            // A chain listed from its end: this C links to the N of the residue read before.
            if (!t.linked && t.previousN >= 0 && t.previousChain == chain &&
                RecordAtomDistance(record, n, t.previousN) < kLongestPeptideBond) {
                // N ranks before C, so by now `linked` tells whether this residue's own N has
                // found the previous C. The reverse link is tried just when it has not, which
                // keeps a residue from being linked at both ends to the same neighbour.
                bondTo(t.previousN, 1);
                t.linked = true;
            }
            t.Set(Slot::C, n);
            t.chain = chain;
            if (backbone) t.backbone.push_back(n);
        } else if (element == 'N') {
            // The peptide link to the residue before, as the PDB reader makes it.
            if (t.previousC >= 0 && t.previousChain == chain &&
                RecordAtomDistance(record, n, t.previousC) < kLongestPeptideBond) {
                // previousC is the C of the residue flushed before; it is -1 at the first residue
                // and after a Reset by a terminal oxygen.
                bondTo(t.previousC, 1);
                t.linked = true;
            }
            if (backbone) t.backbone.push_back(n);
            t.Set(Slot::N, n);
            t.chain = chain;
        } else if (element == 'O') {
            bond(Slot::C, 2);
            t.Set(Slot::O, n);
        }
        return;
    case '1':
        if (element == 'O') {
            bond(Slot::C, 1);
            // Clearing the slots also removes this residue's C and N, so the next flush reads
            // previousC and previousN as -1 and makes no peptide link across the chain's end. The
            // bond to C has to come first, because it needs the slot.
            t.Reset();
            t.Set(Slot::O, n);
        }
        return;
    case 'A':
        if (element == 'C') {
            // C ranks after CA, so its slot is still empty here and the bond goes to N; C then
            // joins this CA when its own turn comes.
            bond(later(Slot::N, Slot::C), 1);
            t.Set(Slot::CA, n);
            if (backbone) t.backbone.push_back(n);
        }
        return;
    case 'B':
        if (element == 'C') {
            bond(Slot::CA, 1);
            t.Set(Slot::CB, n);
        }
        return;
    case 'T':
        // OT1, OT2: a terminal carboxyl's oxygens. A hydrogen named HT1 (an N-terminal one) bonds to no C.
        if (hydrogen) return;
        bond(Slot::C, 1);
        t.Reset();
        return;
    case 'X':
        // OXT, the second oxygen of a chain's last carboxyl group, as the PDB reader bonds it.
        if (element == 'O' && c16 == 'T') bond(Slot::C, 1);
        return;
    default:
        break;
    }
    // Side-chain hydrogens such as HG1 or HD2 carry the same letters in columns 15 and 16 as heavy
    // atoms. Without this return they would overwrite the slots that the next atoms bond to.
    if (hydrogen) return;
    switch (c15) {
    case 'G':
        if (!first && c16 != '2') return;
        // A lone pair joins the atom already in the slot of its own remoteness and takes no slot,
        // so the following atoms still find the real one.
        if (lonePair) return bond(Slot::CG, 1);
        bond(Slot::CB, 1);
        // Slots stand for positions, not elements: the OG of Ser and the SG of Cys land in CG,
        // just as ND1 of His lands in CD.
        t.Set(first ? Slot::CG : Slot::CG2, n);
        return;
    case 'D':
        if (!first && c16 != '2') return;
        if (lonePair) return bond(Slot::CD, 1);
        if (first) {
            // A symbol "A" leaves oxygen or nitrogen open. In Asn the branch settles it: the first
            // becomes O with a double bond to CG, the second N with a single one. Gln is treated
            // alike at the E position.
            if (residueType == kAsn && symbol == "A") symbol = "O";
            bond(Slot::CG, is({kAsp, kPhe, kTyr}) ? kDelocalized : is({kAsn, kTrp}) ? 2 : 1);
            // Closes the proline ring; N ranks first, so its slot is filled by now.
            if (residueType == kPro) bond(Slot::N, 1);
            t.Set(Slot::CD, n);
        } else {
            if (residueType == kAsn && symbol == "A") symbol = "N";
            // With the E cases below, His gets alternating ring bonds: CG-ND1 single, CG-CD2
            // double, ND1-CE1 single, CE1-NE2 double, CD2-NE2 single.
            bond(Slot::CG, is({kAsp, kPhe, kTyr}) ? kDelocalized : residueType == kHis ? 2 : 1);
            bond(Slot::CE2, is({kPhe, kTyr}) ? kDelocalized : 1);
            t.Set(Slot::CD2, n);
        }
        return;
    case 'E':
        if (first) {
            // The CD slot holds whatever atom sits there: CD of Glu and Gln, CD1 of Phe and Tyr,
            // ND1 of His, SD of Met. Only Gln's OE1 gets a double bond here.
            std::uint8_t order = is({kGlu, kPhe, kTyr}) ? kDelocalized : 1;
            if (residueType == kGln) {
                if (symbol == "A") symbol = "O";
                order = 2;
            }
            bond(Slot::CD, order);
            t.Set(Slot::CE, n);
        } else if (c16 == '2') {
            if (is({kPhe, kTyr})) {
                bond(Slot::CD2, kDelocalized);
                bond(Slot::CZ, kDelocalized);
            } else if (residueType == kHis) {
                bond(Slot::CD2, 1);
                bond(Slot::CE, 2);
            } else if (residueType == kTrp) {
                // In Trp the CE slot holds NE1, so CE2 closes the five-membered ring with a single
                // bond to it and shares a delocalized bond with CD2.
                bond(Slot::CD2, kDelocalized);
                bond(Slot::CE, 1);
            } else {
                if (residueType == kGln && symbol == "A") symbol = "N";
                bond(Slot::CD, residueType == kGlu ? kDelocalized : 1);
            }
            t.Set(Slot::CE2, n);
        } else if (c16 == '3') {
            bond(Slot::CD2, kDelocalized);
            t.Set(Slot::CE3, n);
        }
        return;
    case 'Z':
        if (first) {
            if (element == 'O') return bond(Slot::CZ, 1);
            if (is({kPhe, kTyr})) {
                // CZ closes the six-membered ring from both sides; CE1 and CE2 rank 40 and 41, so
                // both slots are ready when CZ comes at 50.
                bond(Slot::CE, kDelocalized);
                bond(Slot::CE2, kDelocalized);
            } else {
                bond(Slot::CE, 1);
            }
            t.Set(Slot::CZ, n);
        } else if (c16 == '2') {
            if (residueType == kTrp)
                bond(Slot::CE2, kDelocalized);
            else
                bond(Slot::CE, 1);
            t.Set(Slot::CZ2, n);
        } else if (c16 == '3') {
            bond(Slot::CE3, kDelocalized);
            t.Set(Slot::CZ3, n);
        }
        return;
    case 'H':
        if (first) {
            bond(Slot::CZ, 1);
            t.Set(Slot::CH, n);
        } else if (c16 == '2') {
            if (residueType == kTrp) {
                // The last atom of Trp's six-membered ring, joined to both Z atoms, which rank 51
                // and 52 against its 61.
                bond(Slot::CZ2, kDelocalized);
                bond(Slot::CZ3, kDelocalized);
            } else {
                // Arg's NH2 takes the double bond to CZ, while NH1 got a single one in the first
                // branch.
                bond(Slot::CZ, residueType == kArg ? 2 : 1);
            }
            t.Set(Slot::CH2, n);
        }
        return;
    default:
        return;
    }
}

// A whole-field integer: blanks around it allowed, nothing else. A scanner code on failure.
int ParseIntField(const std::string& field, std::int32_t& value) {
    const std::string text = Trimmed(field);
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    if (int code = ReadIntToken(cursor, end, value)) return code;
    // Characters left over after the number make the field fail, so a number followed by a letter
    // is not taken as the number alone.
    return cursor == end ? 0 : kScanNoDigit;
}

// The atom keys of a residue (name columns 14-16 of its heavy atoms, the first atom of a key keeping it),
// sorted for look-up.
using ResidueKeys = std::vector<std::pair<std::string, std::int32_t>>;

// Both lists are emptied first, so the caller can reuse its buffers. Hydrogens are set apart
// because their names do not occur as template keys here; HydrogenParent places them afterwards. A
// name " C1'" gives the key "C1'".
void MapResidueKeys(const ModelFileRecord& record, const ModelFileResidue& residue, ResidueKeys& keys,
                    std::vector<std::int32_t>& hydrogens) {
    keys.clear();
    hydrogens.clear();
    for (std::int32_t atom : residue.atoms) {
        const auto i = static_cast<std::size_t>(atom);
        if (atom < 0 || i >= record.atomNames.size() || i >= record.symbols.size()) continue;
        if (record.symbols[i] == "H") {
            hydrogens.push_back(atom);
            continue;
        }
        std::string key = record.atomNames[i].size() > 1 ? record.atomNames[i].substr(1, 3) : std::string();
        key.resize(3, ' ');
        keys.emplace_back(std::move(key), atom);
    }
    // The sort must be stable: std::unique keeps the first of equal keys, which is then the atom
    // listed first in the residue, for example the first of two alternate locations.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               keys.end());
}

std::int32_t FindKey(const ResidueKeys& keys, std::string_view key) {
    // Needs the keys sorted as MapResidueKeys leaves them, and a key of exactly three characters
    // with its blanks, such as "P  ".
    const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                     [](const auto& e, std::string_view k) { return e.first < k; });
    return it != keys.end() && it->first == key ? it->second : -1;
}

// The atom of a template key, or of the name current files give it.
std::int32_t FindNucleotideAtom(const ResidueKeys& keys, std::string_view key) {
    const std::int32_t atom = FindKey(keys, key);
    char alias[3];
    // The alias buffer has no terminating null, which is why its length is given when the view is
    // made.
    if (atom >= 0 || !NucleotideAtomAlias(key, alias)) return atom;
    return FindKey(keys, std::string_view(alias, 3));
}

// The nucleotide template of a residue name as the record keeps it (blanks removed), or null.
const ResidueTemplate* NucleotideTemplateOf(const std::string& name) {
    if (name.empty() || name.size() > 3) return nullptr;
    // Template codes are right-aligned in three columns, so "DA" is looked up as " DA". A row
    // counts as a nucleotide when its code starts with a blank.
    const ResidueTemplate* row = FindResidueTemplate(std::string(3 - name.size(), ' ') + name);
    return row && row->code[0] == ' ' ? row : nullptr;
}

// The heavy atom of a nucleotide's hydrogen, as the PDB reader finds it: "2HO*" belongs to O2'; otherwise the
// atoms whose keys end in the name's columns 15-16 ("T" there read as a prime) are the candidates, the
// nearest one taken; for a name this does not read (H61, H5'', H2'1), the nearest heavy atom. None farther
// than 1.5 A.
std::int32_t HydrogenParent(const ModelFileRecord& record, const ResidueKeys& keys, std::int32_t hydrogen) {
    constexpr double kLongest = 1.5;
    std::string name = record.atomNames[static_cast<std::size_t>(hydrogen)];
    name.resize(4, ' ');
    std::int32_t parent = name == "2HO*" || name == "2HO'" ? FindNucleotideAtom(keys, "O2*") : -1;
    double nearest = 0;
    const auto consider = [&](std::int32_t atom) {
        const double d = RecordAtomDistance(record, hydrogen, atom);
        if (parent < 0 || d < nearest) parent = atom, nearest = d;
    };
    if (parent < 0) {
        // For "1H5*" the suffix is '5' and '*', which matches C5* and O5* or their primed forms,
        // and the nearer one wins. " H5T" gives the same suffix through the replaced 'T'.
        const char suffix[2] = {name[2], name[3] == 'T' ? '*' : name[3]};
        for (const auto& [key, atom] : keys)
            if (key[1] == suffix[0] && (key[2] == suffix[1] || (suffix[1] == '*' && key[2] == '\'')))
                consider(atom);
    }
    if (parent < 0)
        for (const auto& entry : keys)
            consider(entry.second);
    // The length limit applies to a parent found by name as well, so a misplaced hydrogen stays
    // without a bond.
    return parent >= 0 && RecordAtomDistance(record, hydrogen, parent) <= kLongest ? parent : -1;
}

// Atoms beyond the end of atomMolecules count as model 0, so a record that lists no models is
// treated as a single one.
std::int32_t ModelOf(const ModelFileRecord& record, std::int32_t atom) {
    const auto i = static_cast<std::size_t>(atom);
    return i < record.atomMolecules.size() ? record.atomMolecules[i] : 0;
}

} // namespace

// Walks the residues in record order, carrying the O3' of the one before for the phosphate link.
// It must run when the residues' atom lists, names, symbols and positions are complete, as it
// reads them all.
void BondNucleotideResidues(ModelFileRecord& record, PDBLineReadState& state, std::size_t firstResidue) {
    ResidueKeys keys;
    std::vector<std::int32_t> hydrogens;
    std::int32_t previousO3 = -1; // the O3' of the residue before, when it is a nucleotide
    const ModelFileResidue* previous = nullptr;
    auto bond = [&](std::int32_t a, std::int32_t b, std::uint8_t order) {
        if (a != b && !state.bondKeys.count(BondKey(a, b))) AddRecordBond(record, state, a, b, order, true);
    };
    for (std::size_t r = firstResidue; r < record.residues.size(); ++r) {
        const ModelFileResidue& residue = record.residues[r];
        const ResidueTemplate* row = NucleotideTemplateOf(residue.residueName);
        if (!row) {
            // Any residue without a nucleotide template breaks the run, so the nucleotide after it
            // gets no link to the one before it.
            previous = nullptr;
            previousO3 = -1;
            continue;
        }
        MapResidueKeys(record, residue, keys, hydrogens);
        std::string text = kNucleotideBackboneTopology;
        // The walk below moves in steps of four characters, so the backbone text has to end with a
        // full three-character key for the added comma to fall on an operator's place.
        if (row->topology[0]) (text += ',') += row->topology;
        std::int32_t current = -1;
        for (std::size_t at = 0; at < text.size(); at += 4) {
            char key[3];
            for (std::size_t k = 0; k < 3; ++k)
                key[k] = at + k < text.size() ? text[at + k] : ' ';
            // Each key is followed by one operator. In a text like "P  -O5*-C5*" the keys start at
            // 0, 4 and 8, and the character at 3 joins the first two. A comma starts a new path
            // without a bond.
            const char op = at == 0 ? ',' : text[at - 1];
            const std::int32_t next = FindNucleotideAtom(keys, std::string_view(key, 3));
            if (op != ',' && current >= 0 && next >= 0) bond(current, next, op == '=' ? 2 : 1);
            // A missing atom makes this -1, so neither the bond to it nor the one from it is made,
            // and the walk does not bridge the gap.
            current = next;
        }
        for (std::int32_t h : hydrogens)
            if (const std::int32_t parent = HydrogenParent(record, keys, h); parent >= 0) bond(parent, h, 1);
        const std::int32_t p = FindNucleotideAtom(keys, "P  ");
        if (previous && previousO3 >= 0 && p >= 0 && previous->chainId == residue.chainId &&
            ModelOf(record, previousO3) == ModelOf(record, p) &&
            RecordAtomDistance(record, previousO3, p) < 2.5)
            bond(previousO3, p, 1);
        // The pointer stays valid because this loop adds bonds but no residues.
        previous = &residue;
        previousO3 = FindNucleotideAtom(keys, "O3*");
    }
}

void AddRecordBond(ModelFileRecord& record, PDBLineReadState& state, std::int32_t atom1, std::int32_t atom2,
                   std::uint8_t order, bool storeOrder) {
    // Does not look for duplicates; callers test bondKeys first. The three lists must grow
    // together with bondCount, as one index describes one bond. Without storeOrder the order is
    // kept as 0.
    record.bondAtoms1.push_back(atom1);
    record.bondAtoms2.push_back(atom2);
    record.bondOrders.push_back(storeOrder ? order : 0);
    ++record.bondCount;
    state.bondKeys.insert(BondKey(atom1, atom2));
}

void AddAtomToFileResidue(ModelFileRecord& record, const std::string& line, std::int32_t atomIndex,
                          bool newResidue) {
    const std::string name = Trimmed(Field(line, 18, 20));
    // An atom with a blank residue name stays in the record but belongs to no residue.
    if (name.empty()) return;
    std::string number = Field(line, 23, 27); // the insertion code of column 27 included
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    const char chain = Col(line, 22);
    const std::string chainText = chain == ' ' ? std::string() : std::string(1, chain);
    // Equal names and numbers in different chains (a ligand bound to each chain) are different residues.
    if (newResidue || record.residues.empty() || record.residues.back().residueNumber != number ||
        record.residues.back().residueName != name || record.residues.back().chainId != chainText)
        record.residues.push_back({name, {}, number, chainText});
    // The comparison above looks at the last residue alone, so atoms that return to an earlier
    // residue start a second entry for it.
    record.residues.back().atoms.push_back(atomIndex);
}

void FlushResidueTemplates(ModelFileRecord& record, PDBLineReadState& state) {
    // With nothing waiting, the slots keep the C and N of the last standard residue. A following
    // one can still link to them if chain and distance agree, even when a non-standard residue
    // stood between.
    if (state.pending.empty()) return;
    std::vector<PendingTemplateAtom> atoms;
    atoms.swap(state.pending);
    std::vector<int> ranks(atoms.size());
    std::vector<std::size_t> order(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        ranks[i] = TemplateRank(atoms[i], record);
        order[i] = i;
    }
    // A stable sort, so atoms of equal rank keep their order in the file.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    ResidueBondTemplateState& t = state.templates;
    // The residue before: its C and N for the peptide link, unless a chain's end or a terminal oxygen reset
    // them.
    const std::int32_t previousC = t.slots[Slot::C], previousN = t.slots[Slot::N];
    const char previousChain = t.chain;
    auto begin = [&](ResidueBondTemplateState& s) {
        s.Reset();
        s.previousC = previousC;
        s.previousN = previousN;
        s.previousChain = previousChain;
    };
    begin(t);
    std::vector<char> later; // the residue's later alternate locations
    for (std::size_t i : order) {
        if (atoms[i].firstOfSites)
            ApplyBondTemplates(atoms[i], record, state, t, true, nullptr);
        else if (std::find(later.begin(), later.end(), atoms[i].location) == later.end())
            later.push_back(atoms[i].location);
    }
    // Each later location gets fresh slots but the same previous C and N, so its own N can link
    // back too. `t` is left with the first location's atoms, and those are what the next residue
    // links to.
    for (char location : later) {
        ResidueBondTemplateState sites;
        begin(sites);
        std::vector<std::int32_t> own;
        for (const PendingTemplateAtom& a : atoms)
            if (!a.firstOfSites && a.location == location) own.push_back(a.atom);
        // Atoms of no location run again to fill the slots, while `own` stops bonds among them.
        // With CB shared and OG at A and B, the first pass joins CB to the A oxygen and this one
        // joins CB to the B oxygen.
        for (std::size_t i : order)
            if (atoms[i].location == ' ' || (!atoms[i].firstOfSites && atoms[i].location == location))
                ApplyBondTemplates(atoms[i], record, state, sites, false, &own);
    }
}

ErrCode ReadPDBAtomLine(const std::string& line, ModelFileRecord& record, PDBLineReadState& state,
                        const ReadPlace& place, char location, bool firstOfSites) {
    const std::int32_t n = record.atomCount;
    // A field of the atom that does not read, named at the caller's place, else quoting the line.
    const bool placed = place.line > 0 || place.text;
    const auto fail = [&](int fieldNoun, int code) {
        const char* text = !placed ? line.c_str() : place.text ? place.text->c_str() : nullptr;
        return ReportAtomReadError(n + 1, fieldNoun, code, text, placed ? place.line : 0);
    };
    // The third coordinate fills columns 47 to 54, so an accepted line lacks at most its last
    // column. Noun 20 is the one the loop below gives that axis (18 + 2).
    if (line.size() < 53) return fail(20, 5);
    if (Col(line, 17) != ' ' && Col(line, 17) != 'A') return 0;

    // A blank serial field falls back to the atom's 1-based position but is not entered in
    // serialToIndex, so no CONECT line can reach the atom by it.
    std::int32_t serial = n + 1;
    bool mapped = false;
    const std::string serialField = Field(line, 7, 11);
    if (!Trimmed(serialField).empty()) {
        if (int code = ParseIntField(serialField, serial)) return fail(17, code);
        mapped = true;
    }
    Point3D p;
    double* axes[3] = {&p.x, &p.y, &p.z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::string field = Field(line, 31 + 8 * axis, 38 + 8 * axis);
        const char* cursor = field.c_str();
        if (int code = ReadRealToken(cursor, cursor + field.size(), *axes[axis]))
            return fail(18 + static_cast<int>(axis), code);
    }

    // The name is kept with its blanks, because columns matter: " CA " is an alpha carbon, "CA  "
    // calcium, and the templates read columns 15 and 16 by position.
    const std::string stored = Field(line, 13, 16);
    const int element = hv::ElementOfAtomRecord(line.size() > 76 ? Field(line, 77, 78) : std::string(),
                                                stored, Field(line, 18, 20));
    std::string symbol;
    if (element > 0) {
        hv::gPeriodicTable->EnsureLoaded();
        symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(element));
    }

    double charge = 0;
    // Accepts a digit followed by a sign, so "2-" gives -2; other forms leave the charge at 0.
    if (line.size() >= 80 && IsDigit(Col(line, 79)) && (Col(line, 80) == '+' || Col(line, 80) == '-'))
        charge = (Col(line, 80) == '-' ? -1 : 1) * (Col(line, 79) - '0');

    // From here on nothing can fail, so the parallel lists grow together and a rejected line
    // leaves no half-added atom.
    record.positions.push_back(p);
    record.symbols.push_back(symbol);
    record.atomNames.push_back(stored);
    record.serialNumbers.push_back(serial);
    record.charges.push_back(charge);
    // When a serial number repeats, the later atom replaces the earlier one for CONECT look-ups.
    if (mapped) record.serialToIndex[serial] = n;
    ++record.atomCount;

    // An atom of another residue ends the one read before; a standard residue's atoms wait for its end.
    const std::string residue = Field(line, 18, 27);
    // The flush must come before this atom is queued, or it would be bonded as part of the residue
    // that just ended.
    if (state.newResidue || residue != state.pendingResidue) {
        FlushResidueTemplates(record, state);
        state.pendingResidue = residue;
    }
    const std::int32_t type = GetResidueTypeIndex(Field(line, 18, 20));
    if (type <= kLastStandardResidue && state.bondTemplates)
        state.pending.push_back(
            {n, type, Col(line, 15), Col(line, 16), Col(line, 22), location, firstOfSites});
    AddAtomToFileResidue(record, line, n, state.newResidue);
    // Cleared once an atom has been added, so a skipped or failing line leaves the mark for the
    // next one.
    state.newResidue = false;
    return 0;
}

ErrCode ReadPDBConectLine(const std::string& line, ModelFileRecord& record, PDBLineReadState& state,
                          std::int32_t fileLine) {
    std::int32_t serial = 0;
    if (ErrCode err = ReadColumnInt(line.c_str(), 6, 5, serial)) return err;
    const auto atomOf = [&](std::int32_t s) -> std::int32_t {
        const auto found = record.serialToIndex.find(s);
        return found == record.serialToIndex.end() || found->second >= record.atomCount ? -1 : found->second;
    };
    const std::int32_t first = atomOf(serial);
    // These are 1-based starts of four fields of five columns, 12-16 to 27-31; ReadColumnInt takes
    // an offset from 0, hence the minus one.
    for (std::size_t start : {12u, 17u, 22u, 27u}) {
        if (Trimmed(Field(line, start, start + 4)).empty()) continue;
        std::int32_t partner = 0;
        // An unreadable partner ends the line without an error, and the bonds made from earlier
        // fields stay.
        if (ReadColumnInt(line.c_str(), static_cast<std::int32_t>(start - 1), 5, partner)) return 0;
        if (partner <= 0) continue;
        const std::int32_t other = atomOf(partner);
        if (first < 0 || other < 0) {
            const std::string pair = std::to_string(serial) + "-" + std::to_string(partner);
            record.notes.push_back(
                ReadNote(fileLine, LeftOutBondText("bond " + pair, "serial",
                                                   std::to_string(first < 0 ? serial : partner))));
            continue;
        }
        // CONECT lines often name a bond from both ends, or repeat a partner; the pair is added
        // once, and a bond made by a template keeps its order.
        if (other == first || state.bondKeys.count(BondKey(first, other))) continue;
        // A new bond from CONECT is stored with order 0, since the line does not state one.
        AddRecordBond(record, state, first, other, 1, false);
    }
    return 0;
}
