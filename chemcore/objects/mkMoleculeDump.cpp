// The molecule table dump: header, counts and flags, one row per atom with its perception columns,
// coordinates and bond list, annotations, per-fragment bond notes, superatoms, and the tautomer and R-group
// trailers. It uses the perception results the molecule already holds and builds none of them but the
// graphical stereo analysis. Texts from the molecule (names, labels, SMILES) are written as they are and
// never used as formats.
#include "chemcore/objects/mkMoleculeDump.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "chemcore/formula/mkFormula.h"
#include "chemcore/molutil/mkValueNames.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkCoreSeams.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkTautomer.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"
#include "hvutil/PushLocale.h"
#include "hvutil/TextUtil.h"

namespace {

bool g_legendPrinted = false;
// True while a dump writes its formula and SMILES line; a dump started from inside that work then
// leaves the line out instead of recursing.
bool g_formulaLineActive = false;

// Every entry brings its own line breaks, since the loop in Dump adds none. Adjacent literals
// without a comma between them join into one entry, so a new entry needs its comma.
const char* const kLegend[] = {
    "Explanation of the following table:\n",
    " - Missing values mean the normal value is present.  A dash represents an undefined value.\n",
    " - The first column reveals the atom's object type: q=query; s=superatom; d=deloc; c=centroid\n",
    " - RDVS... columns refer to atoms.  Columns are omitted if uninteresting or not available:\n",
    "    - R = ring\n",
    "    - D = delocalized/(anti)aromatic\n",
    "    - V = valence (1->0, 2->1 etc.)\n",
    "    - S = assessed stereo (if stereo-perceived) (1=P1; 2=P2; ~=either; blank=incapable)\n",
    "    - X = non-graphical (i.e. externally specified) stereo. (1=P1;2=P2;~=unspecified)\n",
    "    - G = graphical layout stereo, if that differs from S (requires perception).\n",
    "    - H = number of implicit hydrogens (blank=0). Omitted if struct is a fragment.\n",
    "    - I = number of label hydrogens.\n",
    "    - + = charge. W=wild (any)\n",
    "    - * = radical\n",
    "    - Iso = isotope\n",
    "    - Map = the other atom it's mapped to\n",
    " - The attachments lists are in the format\n\t\t<space><bd "
    "order><at#>(<bd#>[:<g-ster>][/<percvd-ster>][!<non-graph ster>])\n",
    "   The *graphical* stereochemistry and can be D or U (down/up),\n   or d or u (stereoorigin on opposite "
    "atom).  Other values:\n",
    "    - U = up         H = rectang hash    - D = down         S = rectang solid\n",
    "    - ~ = either     W = wedge hollow    - L = line dash    _ = schematic dash\n",
    "    / = Wavy cut\n",
    " - The bond orders are '-'=1, '='=2, '#'=3, '@'=4, '<'=dative, D=deloc, F=Flex list, W=wild.\n",
    " - After the bond order may appear :graphical stereo  /perceived stereo  !external stereo\n",
};

// A plain atom gives a blank so that only the special object types stand out in the first column;
// a type without a case shows as '?'.
char TypeChar(const mkAtom& atom) {
    switch (atom.GetObjectType()) {
    case kmkTypeAtom:
        return ' ';
    case kmkTypeQueryAtom:
        return 'q';
    case kmkTypeSuperatom:
        return 's';
    case kmkTypeDelocAtom:
        return 'd';
    case kmkTypeVarAttachAtom:
        return 'v';
    case kmkTypeGeom3d:
        return 'g';
    default:
        return '?';
    }
}

// The count sits in the high four bits and the low four are ignored: 0x43 is 67, and 67 >> 4 = 4
// gives '4'. Values below 16 mean a count of 0 and stay blank, counts 1 to 8 print as digits, and
// 9 to 15 (144 and up) print as '#' to keep the column one character wide.
char HydrogenChar(std::uint8_t valenceByte) {
    if (valenceByte < 16) return ' ';
    if (valenceByte < 144) return static_cast<char>('0' + (valenceByte >> 4));
    return '#';
}

// Here -1 means that no label count is set and prints blank, while a real 0 prints as '0'. Ten or
// more gives '#', and anything below -1 gives '?'.
char LabelHChar(int count) {
    if (count == -1) return ' ';
    if (count >= 0 && count <= 9) return static_cast<char>('0' + count);
    return count >= 10 ? '#' : '?';
}

// What the dump found on the molecule, in the order it looks for it.
struct Gathered {
    // These four pointers are borrowed from the molecule. Each stays null when the molecule holds
    // no such result, so test them before use.
    mkAlf* alf = nullptr;
    mkVal* val = nullptr;
    mkPercep* percep = nullptr;
    mkStereo* stereo = nullptr;
    mkSet ringAtoms;
    bool threeD = false;
    bool map = false;
    // Each flag decides both the header letter and the field in every row. Header and rows must
    // test the flags in the same order, or the columns no longer stand under their titles.
    bool colV = false, colS = false, colX = false, colG = false, colH = false, colI = false;
    bool colCharge = false, colRadical = false, colIso = false;
};

// Values 1 to 3 count as a descriptor; a table holding nothing but other values, or nothing at
// all, gives false.
bool AnyDescriptorFound(const mkStereoTable& table) {
    for (int i = 0; i < table.Size(); ++i) {
        const int value = table.GetValue(i);
        if (value >= 1 && value <= 3) return true;
    }
    return false;
}

} // namespace

std::string mkFormatReal(double value) {
    const double magnitude = std::fabs(value);
    // The 1e-10 test comes first and keeps log10 from being called on zero. For example 12.5 has a
    // logarithm of about 1.1 and stays in fixed notation, while 20000 has about 4.3 and becomes
    // 2.000000E+04.
    const bool exponent = magnitude > 1e-10 && (std::log10(magnitude) < -4.0 || std::log10(magnitude) > 4.0);
    std::string text = hv::DoubleToString(value, exponent ? "%lE" : "%lf");
    if (!exponent) {
        // Only zeros are removed, not the point: 12.500000 becomes "12.5" and 3.000000 becomes
        // "3.". Exponent texts skip this step because their last zeros belong to the exponent.
        std::size_t end = text.size();
        while (end > 2 && text[end - 1] == '0')
            --end;
        text.resize(end);
    }
    return text;
}

bool mkHasExternalAtomStereo(const mkMolecule& molecule) {
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (const mkAtom* atom = molecule.GetAtom(i); atom && atom->GetNonGSter() != 0) return true;
    return false;
}

// Decides both whether column G exists and what a row puts in it. The molecule is non-const
// because asking for the graphical stereo may build it; without a perception the question is not
// even asked.
bool mkGraphicalStereoShown(mkMolecule& molecule, const mkAtom& atom, mkPercep* percep, mkStereo* stereo,
                            int number) {
    if (!percep) return false;
    mkGraphicalStereo* graphical = nullptr;
    try {
        graphical = molecule.GetGraphicalStereo();
    } catch (const std::exception&) {
        graphical = nullptr;
    }
    if (!graphical) return false;
    const int kind = graphical->GetAtomValue(number);
    // Kind 3 is never shown, whatever the other columns say.
    if (kind == 3) return false;
    const int external = atom.GetNonGSter();
    // The value is redundant only if S shows the same and X is either unset or the same. With a
    // graphical 1, S = 1 and no external code nothing is shown; with an external 2 it is. Without
    // a stereo object there is no S to agree with, so every kind but 3 is shown.
    if (stereo && stereo->GetAtomDescriptor(number) == kind && (external == 0 || external == kind))
        return false;
    return true;
}

mkCoordinateNormalizer::mkCoordinateNormalizer(const mkMolecule& molecule, double bondUnits) {
    double low[3] = {0.0, 0.0, 0.0};
    bool any = false;
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom* atom = molecule.GetAtom(i);
        if (!atom) continue;
        const double xyz[3] = {atom->GetXYZ().x, atom->GetXYZ().y, atom->GetXYZ().z};
        // The first atom seeds the minimum; starting from 0 would be wrong when all coordinates
        // are positive. fmin returns the other operand when one is NaN, so a NaN coordinate does
        // not spoil the minimum as long as another atom has a number there.
        for (int k = 0; k < 3; ++k)
            low[k] = any ? std::fmin(low[k], xyz[k]) : xyz[k];
        any = true;
    }
    double length = molecule.GetNB() > 0 ? molecule.GetAverageBondLength(nullptr) : 0.0;
    // Written as a negated comparison so that NaN is caught too. Falling back to bondUnits makes
    // the scale exactly 1, which also covers a molecule without bonds or with all atoms on one
    // point.
    if (!(length > 1e-9) || !std::isfinite(length)) length = bondUnits;
    for (int k = 0; k < 3; ++k) {
        // A zero minimum is handled apart because negating it would give -0.0, which prints with a
        // minus sign. A minimum that is not finite leaves the axis unmoved.
        offset[k] = std::isfinite(low[k]) && low[k] != 0.0 ? -low[k] : 0.0;
        scale[k] = bondUnits / length;
    }
}

long long mkCoordinateNormalizer::Apply(int axis, double value) const {
    const double scaled = (value + offset[axis]) * scale[axis];
    // llround has no defined result for NaN, infinity or values beyond the range of long long, so
    // those are printed as 0.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15) return 0;
    return std::llround(scaled);
}

// An offset of 1e-10 or less counts as no move; mkFormatReal would print it in fixed notation as
// plain zero anyway.
bool mkCoordinateNormalizer::MovesAnything() const {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(offset[k]) > 1e-10 || shift[k] != 0) return true;
    return false;
}

// Words are put together byte by byte, so the data needs no alignment and the result does not
// depend on the host reading words in little-endian order. No data gives 0. The bytes 01 00 00 00
// 02 give h = 1 after the whole word, then (1 << 13) ^ 2 = 0x2002 after the remaining byte.
std::uint32_t mkByteHash(const void* data, std::size_t count, std::uint32_t modulus) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t h = 0;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const std::uint32_t w =
            static_cast<std::uint32_t>(bytes[k]) | static_cast<std::uint32_t>(bytes[k + 1]) << 8 |
            static_cast<std::uint32_t>(bytes[k + 2]) << 16 | static_cast<std::uint32_t>(bytes[k + 3]) << 24;
        // The two shifts together rotate h left by 5 bits, as those for the remaining bytes rotate
        // it by 13, so no earlier bit falls out before new data is mixed in.
        h = (h >> 27) ^ (h << 5) ^ w;
    }
    for (; k < count; ++k)
        h = (h >> 19) ^ (h << 13) ^ bytes[k];
    return modulus ? h % modulus : h;
}

// Bit 1 of the flags leaves out the coordinates, 2 prints them unscaled, 4 asks for the legend and
// 8 adds a hash per atom. The dump first gathers what the molecule holds, because the header must
// know which columns any atom will need; then it prints header and rows from the same flags.
// rgroupArg is only handed on to the R-group dump.
void mkMolecule::Dump(int flags, int rgroupArg) const {
    // Keeps the decimal point a '.' in the reals printed below, whatever numeric locale the
    // program runs in.
    hv::hvPushNumericLocale locale("C");
    mkMolecule& self = const_cast<mkMolecule&>(*this);
    mkOutput& out = mkCoreOutput();
    const bool coordinates = (flags & 1) == 0;
    const bool raw = (flags & 2) != 0;
    const bool hashes = (flags & 8) != 0;

    // The latch is set by the first dump whatever its flags, so the legend appears at most once
    // per process, and only if that first dump asks for it.
    if (!g_legendPrinted) {
        g_legendPrinted = true;
        if (flags & 4) {
            for (const char* line : kLegend)
                out.WriteText(line);
            out.NewLine();
        }
    }

    Gathered g;
    // Only done when an adjacency object already exists. Its result is not used here, and an
    // exception is dropped so that the dump can go on.
    if (m_adj) {
        try {
            self.GetAdj(kmkErrDest_Discard);
        } catch (const std::exception&) {
        }
    }
    // Each Has test stands before its getter, so the getter is called only when there is something
    // stored to return.
    if (HasAlf()) g.alf = self.GetAlf();
    g.val = m_val;
    if (g.val && g.val->HasPercep()) g.percep = g.val->GetPercep();
    // Without ring information this set stays empty. A blank in column R therefore means either
    // "not in a ring" or "rings not known".
    g.ringAtoms.ResetSize(GetNA());
    if (HasRingInfo()) {
        mkRingInfo* rings = self.GetRingInfo();
        for (int r = 0; rings && r < rings->GetRingCount(); ++r)
            g.ringAtoms.UniteWith(rings->GetRingAtoms(r));
    }
    g.stereo = m_stereo.get();
    // Column Z needs stored fragments with the 3D flag. One such fragment switches it on for the
    // whole table, and without fragment information the dump stays two-dimensional.
    if (coordinates && g.alf) {
        for (int f = 0; f < g.alf->GetNumFragments(); ++f)
            if (g.alf->GetFragmentFlags(f) & kmkFrag3D) g.threeD = true;
    }
    g.map = HasAtomMap();
    // S and H depend on the object being there, even if every row stays blank; the columns set in
    // the loop below need at least one atom with an unusual value.
    g.colS = g.stereo != nullptr;
    g.colH = g.val != nullptr;
    g.colX = mkHasExternalAtomStereo(*this);
    for (int i = 0; i < GetNA(); ++i) {
        const mkAtom* atom = GetAtom(i);
        if (!atom) continue;
        g.colV |= atom->m_valenceOverride != 0;
        g.colI |= atom->m_labelHCount != -1;
        g.colCharge |= atom->m_charge != 0;
        g.colRadical |= atom->m_radical != 0;
        g.colIso |= (atom->m_mass & 0xFFFF) != 0;
        // Once one atom needs the column the test is skipped for the rest.
        if (!g.colG) g.colG = mkGraphicalStereoShown(self, *atom, g.percep, g.stereo, i);
    }

    out.WriteText("$Start_Structure_Dump");
    out.Printf(" (version %d)", 2);
    out.NewLine();

    if (g.stereo && !g_formulaLineActive) {
        // The restorer puts the old value back when the block is left, also when the formula or
        // the SMILES writer throws; otherwise later dumps would lose this line for good.
        ValueRestorer<bool> active(g_formulaLineActive, true);
        const auto writeSmiles = mkGetCoreSeams().moleculeToSmiles;
        // The writer is a function pointer from the core seams and is checked before any text of
        // the line goes out.
        mkRequireSeam(writeSmiles != nullptr, "moleculeToSmiles");
        out.Printf("{MF= %s }", mkFormula(self, true).GetText(7).c_str());
        const std::string smiles = writeSmiles(self, 16);
        if (!smiles.empty()) out.Printf("{smiles= %s }", smiles.c_str());
        out.NewLine();
    }

    out.Printf("%3d atoms,%3d bonds.", GetNA(), GetNB());
    if (MolFlags & kmkMolHasOpenValences) out.WriteText(" <IsFragment>");
    if (MolFlags & kmkMolInUseAsQuery) out.WriteText(" <IsInUseAsQuery>");
    if (g.map) out.Printf(" AutoGenMap=%c", (MolFlags & kmkMolAutoAaMap) ? 'T' : 'F');
    if (g.stereo)
        out.Printf(" HasStereo={A:%c/B:%c}", AnyDescriptorFound(g.stereo->m_atoms) ? 'T' : 'F',
                   AnyDescriptorFound(g.stereo->m_bonds) ? 'T' : 'F');
    out.NewLine();
    if (MolFlags & kmkMolDontNormalize) {
        out.WriteText("**** Normalization suppressed ****");
        out.NewLine();
    }
    if (!m_name.empty()) out.Printf("Name = \"%s\"\n", m_name.c_str());

    const mkCoordinateNormalizer normal(*this);
    // The line lets a reader get the real coordinates back as X = X' / scale - offset: with offset
    // 2.0 and scale 6.667, X' = 20 gives 3.0 - 2.0 = 1.0. Raw output needs no such line.
    if (coordinates && !raw && normal.MovesAnything()) {
        out.Printf("Coords: X' = (X + %s) * %s; Y' = (Y + %s) * %s", mkFormatReal(normal.offset[0]).c_str(),
                   mkFormatReal(normal.scale[0]).c_str(), mkFormatReal(normal.offset[1]).c_str(),
                   mkFormatReal(normal.scale[1]).c_str());
        if (g.threeD)
            out.Printf("; Z' = (Z + %s) * %s", mkFormatReal(normal.offset[2]).c_str(),
                       mkFormatReal(normal.scale[2]).c_str());
        out.NewLine();
    }

    // From 100 atoms on the numbers take three places instead of two, and the extra blank moves
    // the header along. A narrow row has 1 type character, 2 digits, 4 for the symbol and 2
    // blanks, which is the 9 characters of "Atm Type " before the R column.
    const bool wide = GetNA() >= 100;
    std::string header = wide ? " " : "";
    header += "Atm Type RD";
    if (g.colV) header += "V";
    if (g.colS) header += "S";
    if (g.colX) header += "X";
    if (g.colG) header += "G";
    if (g.colH) header += "H";
    if (g.colI) header += "I";
    // These titles are as wide as their fields: three characters for charge, isotope and map, two
    // for the radical. Change a title and its row field together.
    if (g.colCharge) header += "  +";
    if (g.colRadical) header += " *";
    if (g.colIso) header += "Iso";
    if (g.map) header += "Map";
    if (coordinates) {
        header += raw ? "     X         Y    " : "   X'   Y'";
        if (g.threeD) header += raw ? "     Z    " : "   Z'";
        if (hashes) header += " Hash ";
    }
    header += "  Attachments";
    out.WriteText(header.c_str());
    out.NewLine();

    const char* const numberFormat = wide ? "%3d" : "%2d";
    // Holds the atoms still to be printed. Empty slots are reported here and never enter the set,
    // which is why the row code below can dereference GetAtom(i) without a test.
    mkSet remaining(GetNA());
    for (int i = 0; i < GetNA(); ++i) {
        if (GetAtom(i)) {
            remaining.SetMember(i);
        } else {
            out.WriteText(" ");
            out.Printf(numberFormat, i);
            out.WriteText("  NULL\n");
        }
    }

    hv::gPeriodicTable->EnsureLoaded();
    const hvPseudoElementTable& elements = mkPseudoElements();
    bool firstFragment = true;
    while (!remaining.IsEmpty()) {
        // Without fragment information all remaining atoms form one block, and the loop runs once.
        mkSet fragment = remaining;
        if (g.alf) {
            const int lowest = remaining.Next(-1);
            // The intersection drops empty slots and atoms that were printed already, in case the
            // stored fragments do not match the atom list.
            fragment = g.alf->GetFragmentOfAtom(lowest).Intersection(remaining);
            // Makes sure that every pass removes at least one atom; if the fragment came back
            // empty, the loop would never end.
            fragment.SetMember(lowest);
        }
        remaining.RemoveAll(fragment);
        if (!firstFragment) {
            out.WriteText(std::string(25, '-').c_str());
            out.NewLine();
        }
        firstFragment = false;

        for (int i = fragment.Next(-1); i >= 0; i = fragment.Next(i)) {
            const mkAtom& atom = *GetAtom(i);
            std::string row(1, TypeChar(atom));
            out.WriteText(row.c_str());
            out.Printf(numberFormat, i);
            // Carbon (6) is left blank, following the legend's rule that a missing value is the
            // normal one.
            if (atom.m_type == 6)
                out.WriteText("    ");
            else
                out.Printf("%4s", elements.GetSymbol(static_cast<std::uint32_t>(atom.m_type)).c_str());
            out.WriteText("  ");
            std::string columns;
            columns += g.ringAtoms.IsMember(i) ? 'R' : ' ';
            // D covers delocalized and antiaromatic atoms alike, and stays blank when there is no
            // perception.
            columns += g.percep && (g.percep->m_asDelocalized.IsMember(i) || g.percep->IsAntiaromaticAtom(i))
                           ? 'D'
                           : ' ';
            if (g.colV)
                columns += atom.m_valenceOverride != 0 ? hv::IntToString(atom.m_valenceOverride, "%1d")
                                                       : std::string(" ");
            if (g.colS) columns += StereoDescriptorChar(g.stereo->GetAtomDescriptor(i));
            if (g.colX) columns += atom.GetNonGSter() == 0 ? ' ' : ExternalStereoChar(atom.GetNonGSter());
            if (g.colG) {
                // The column may exist because of another atom, so each atom is tested again. When
                // the answer is true, the graphical stereo was found non-null inside that test and
                // can be dereferenced.
                const bool shown = mkGraphicalStereoShown(self, atom, g.percep, g.stereo, i);
                columns += shown ? StereoDescriptorChar(self.GetGraphicalStereo()->GetAtomValue(i)) : ' ';
            }
            // The count list can be shorter than the atom list; atoms beyond its end get a blank.
            if (g.colH)
                columns += i < static_cast<int>(g.val->m_hCounts.size())
                               ? HydrogenChar(g.val->m_hCounts[static_cast<std::size_t>(i)])
                               : ' ';
            if (g.colI) columns += LabelHChar(atom.m_labelHCount);
            if (g.colCharge) {
                const std::string charge = atom.m_charge == 0 ? "" : ChargeText(atom.m_charge);
                // Pads on the left to three characters. The size test is needed because 3 - size
                // is unsigned and would wrap to a huge count for a longer text.
                columns += std::string(charge.size() < 3 ? 3 - charge.size() : 0, ' ') + charge;
            }
            if (g.colRadical) {
                columns += ' ';
                columns += RadicalChar(atom.m_radical);
            }
            if (g.colIso)
                columns += (atom.m_mass & 0xFFFF) != 0 ? hv::IntToString(atom.m_mass & 0xFFFF, "%3d") : "   ";
            if (g.map) {
                const mkSet& partners = GetMappedAtoms(i);
                if (partners.IsEmpty()) {
                    columns += "   ";
                } else {
                    // Shows one partner, the next one after this atom, wrapping round to the
                    // lowest. In a mapped group {2, 7} atom 2 shows 7, and atom 7 finds nothing
                    // higher and shows 2.
                    int partner = partners.Next(i);
                    if (partner < 0) partner = partners.Next(-1);
                    columns += hv::IntToString(partner, "%3d");
                }
            }
            out.WriteText(columns.c_str());

            if (coordinates) {
                const Point3D& p = atom.GetXYZ();
                if (raw) {
                    out.Printf("%9.2lf%10.2lf", p.x, p.y);
                    if (g.threeD) out.Printf("%8.2lf", p.z);
                } else {
                    out.Printf("%5lld%5lld", normal.Apply(0, p.x), normal.Apply(1, p.y));
                    if (g.threeD) out.Printf("%5lld", normal.Apply(2, p.z));
                }
                if (hashes) {
                    // The hash covers the exact bytes of all three coordinates, z included even
                    // when it has no column, so atoms whose rounded coordinates look alike can
                    // still be told apart. The modulus 0x10000 keeps it to four hex digits.
                    const double values[3] = {p.x, p.y, p.z};
                    out.Printf(" %04X ", mkByteHash(values, sizeof values, 0x10000));
                }
            }

            // Scans the whole bond list for each atom, so a bond appears in the rows of both its
            // ends.
            for (int b = 0; b < GetNB(); ++b) {
                const mkBond* bond = GetBond(b);
                if (!bond || (bond->m_iatm1 != i && bond->m_iatm2 != i)) continue;
                // True when this atom is the bond's second end. It is passed on so that
                // direction-dependent symbols can be written as seen from this atom.
                const bool reversed = bond->m_iatm1 != i;
                std::string text = " ";
                text += BondOrderSymbol(bond->m_order, reversed);
                // The IsQuery test guards the cast, since only a query bond carries the list of
                // allowed orders.
                if (bond->m_order == kmkOrderList && bond->IsQuery()) {
                    text += ':';
                    const mkSet& orders = static_cast<const mkQueryBond*>(bond)->m_qOrders;
                    for (int o = orders.Next(-1); o >= 0; o = orders.Next(o))
                        text += BondOrderSymbol(o, reversed);
                }
                // The number before the bracket is the other end, the one inside is the bond:
                // double bond 4 between atoms 2 and 5 reads " =5(4)" in row 2 and " =2(4)" in row
                // 5.
                text += hv::IntToString(reversed ? bond->m_iatm1 : bond->m_iatm2) + "(" + hv::IntToString(b);
                if (bond->m_gstereo != 0) {
                    text += ':';
                    text += GStereoChar(bond->m_gstereo, reversed);
                }
                if (g.stereo) {
                    const int descriptor = g.stereo->GetBondDescriptor(b);
                    if (descriptor != 0) {
                        text += '/';
                        text += StereoDescriptorChar(descriptor);
                    }
                }
                if (bond->GetNonGSter() != 0) {
                    text += '!';
                    text += ExternalStereoChar(bond->GetNonGSter());
                }
                text += ')';
                out.WriteText(text.c_str());
            }

            std::string notes;
            if (!atom.m_label.empty()) notes += " {Label=\"" + atom.m_label + "\"}";
            // The mass field holds two values: the low 16 bits are the number in the Iso column,
            // the high 16 bits the isotope kind noted here. 0x0002000D gives 13 and kind 2. The
            // unsigned cast keeps a sign bit from being spread by the shift.
            if ((static_cast<std::uint32_t>(atom.m_mass) >> 16) != 0)
                notes += std::string(" {Iso=") +
                         IsotopeKindChar(static_cast<int>(static_cast<std::uint32_t>(atom.m_mass) >> 16)) +
                         "}";
            if (atom.GetRxnStereo() != 0)
                notes += " {RxnSter=" + ReactionStereoName(atom.GetRxnStereo()) + "}";
            // At most one of these notes is written, and each cast relies on the test just before
            // it.
            if (atom.IsQuery())
                notes +=
                    " {Query props: " + QueryAtomText(static_cast<const mkQueryAtom&>(atom), false, true) +
                    "}";
            else if (atom.GetObjectType() == kmkTypeDelocAtom)
                notes += "  {bonds= " + static_cast<const mkDelocAtom&>(atom).m_bsBonds.Format() + "}";
            else if (atom.GetObjectType() == kmkTypeVarAttachAtom)
                notes += "  {atoms= " + static_cast<const mkVarAttachAtom&>(atom).m_asAtoms.Format() + "}";
            else if (atom.GetObjectType() == kmkTypeGeom3d)
                notes += "\n     ...";
            out.WriteText(notes.c_str());
            out.NewLine();
        }

        // Bond notes of the fragment.
        mkSet queryBonds(GetNB()), coloredBonds(GetNB());
        mkSet superatoms(GetNA());
        for (int b = 0; b < GetNB(); ++b) {
            const mkBond* bond = GetBond(b);
            if (!bond) continue;
            // The ends are checked against the range first, because an end can be -1 after
            // renumbering. One end in the fragment is enough, so a bond that joins two printed
            // blocks is noted under both.
            const bool touches =
                (bond->m_iatm1 >= 0 && bond->m_iatm1 < GetNA() && fragment.IsMember(bond->m_iatm1)) ||
                (bond->m_iatm2 >= 0 && bond->m_iatm2 < GetNA() && fragment.IsMember(bond->m_iatm2));
            if (!touches) continue;
            if (bond->rxnCtrStatus != 0) {
                out.Printf("Bond%3d has RxnCtrStatus %s", b, RxnCenterMarkName(bond->rxnCtrStatus).c_str());
                out.NewLine();
            }
            if (bond->IsQuery()) {
                out.Printf("QBond%3d is %s", b,
                           QueryBondText(static_cast<const mkQueryBond&>(*bond), false).c_str());
                out.NewLine();
                queryBonds.SetMember(b);
            }
            if (bond->BondFlags & kmkBondColored) coloredBonds.SetMember(b);
        }
        if (!queryBonds.IsEmpty()) queryBonds.PrintLabelled("Query bonds", 0);
        if (!coloredBonds.IsEmpty()) coloredBonds.PrintLabelled("Colored bonds", 0);
        // Superatom contents come after the rows of their fragment so that they do not break up
        // the table.
        for (int i = fragment.Next(-1); i >= 0; i = fragment.Next(i)) {
            const mkAtom& atom = *GetAtom(i);
            if (!atom.IsSuperatom()) continue;
            out.Printf("Superatom %d:", i);
            out.NewLine();
            mkIndenter indent(3, out);
            // Only the bit that leaves out coordinates is handed down; raw output and hashes stay
            // with the outer table.
            static_cast<const mkSuperatom&>(atom).Dump(flags & 1, 5);
        }
    }

    out.WriteText("$End_Structure_Dump");
    out.NewLine();
    // Both trailers stand after the end marker, so a reader that stops at the marker does not see
    // them.
    if (m_tautomers) {
        out.WriteText("Tautomeric Analysis:");
        out.NewLine();
        mkIndenter indent(3, out);
        m_tautomers->Dump(3);
    }
    if (m_rgroups) m_rgroups->Dump(rgroupArg);
}
