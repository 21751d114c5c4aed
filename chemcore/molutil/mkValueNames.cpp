/*
 * Turns numeric codes, packed flag words and query conditions into short text for display. Most
 * single codes index a fixed name list, with a fallback for values outside it. Flag words are
 * split: independent bits are named through shared tables, while small numbers packed into the
 * same word are cut out first and appended as separate fields. The query texts string together
 * bracketed conditions and come out empty when nothing is set.
 */
#include "chemcore/molutil/mkValueNames.h"

#include <cctype>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCodeNames.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "hvutil/TextUtil.h"

namespace {

// The bound comes from the array itself, so adding a name widens the accepted range. With five
// names, 4 gives the last one, while 5 and -1 give the fallback.
template <std::size_t N> std::string Pick(const char* const (&names)[N], int value, const char* other) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : other;
}

void AppendField(std::string& text, const std::string& field) {
    if (!text.empty()) text += ",";
    text += field;
}

std::string RangeText(const mkRange& range) {
    return hv::IntToString(range.low) + "-" + hv::IntToString(range.high);
}

} // namespace

std::string StereoDescriptorName(int value) {
    static const char* const names[] = {"<incapable>", "P1", "P2", "<unspecified>", "<unperceived>"};
    return Pick(names, value, "?");
}

// Positions must match the name list above: 3 is "~" here and "<unspecified>" there.
char StereoDescriptorChar(int value) {
    static const char* const chars[] = {" ", "1", "2", "~", "X"};
    return Pick(chars, value, "?")[0];
}

std::string ExternalStereoName(int value) {
    static const char* const names[] = {"<no value>", "P1", "P2", "<unspecified>"};
    return Pick(names, value, "?");
}

char ExternalStereoChar(int value) {
    static const char* const chars[] = {" ", "1", "2", "~"};
    return Pick(chars, value, "?")[0];
}

// Values outside 0 to 3, negative ones included, come out as "3", not as a question mark.
char RadicalChar(int radical) {
    static const char* const chars[] = {" ", "*", "1", "3"};
    return Pick(chars, radical, "3")[0];
}

// 4094 and 4095 are special codes, not real charges, and are caught before the number is printed.
// Higher positive charges carry no sign: 2 gives "2" and -2 gives "-2".
std::string ChargeText(int charge) {
    switch (charge) {
    case 0:
        return " ";
    case 1:
        return "+";
    case -1:
        return "-";
    case 4094:
        return "F";
    case 4095:
        return "W";
    default:
        return hv::IntToString(charge, "%d");
    }
}

// Only the dative order has a direction, so it is settled before the table lookup and the reversed
// argument is ignored for the others.
char BondOrderSymbol(int order, bool reversed) {
    if (order == kmkOrderDative) return reversed ? '<' : '>';
    static const char* const chars[] = {"W", "-", "=", "#", "@", ">", "~", "F"};
    return Pick(chars, order, "?")[0];
}

std::string BondOrderName(int order, bool reversed) {
    if (order == kmkOrderDative) return reversed ? "Dative<" : "Dative>";
    static const char* const names[] = {"Any", "-", "=", "#", "@", "Dative>", "Deloc", "List"};
    return Pick(names, order, "?");
}

std::string IsotopeKindName(int kind, bool abbreviate) {
    static const char* const names[] = {"Unspecified", "Any",       "Natural",
                                        "Enriched",    "Deficient", "Nonnatural"};
    const std::string name = Pick(names, kind, "?");
    if (!abbreviate) return name;
    // Kind 5 needs two letters because its first letter is also that of "Natural".
    return kind == 5 ? "NN" : name.substr(0, 1);
}

char IsotopeKindChar(int kind) {
    // A single character has no room for "NN", so kind 5 gets a letter that no other kind uses.
    return kind == 5 ? 'T' : IsotopeKindName(kind, false)[0];
}

std::string SubstituentCountKindName(int kind) {
    static const char* const names[] = {"Undefined", "Exact", "Free Sites", "Up To"};
    return Pick(names, kind, "?");
}

std::string ReactionCenterOriginText(const mkReaction& reaction) {
    return mkRxnCenterOriginText(reaction);
}

std::string ReactionStereoName(int value) {
    static const char* const names[] = {"", "Inversion", "Retention"};
    return Pick(names, value, "?");
}

// Codes missing from the symbol table give "?". Lower case marks a reversed bond, but only for
// codes 1, 2 and 6.
char GStereoChar(int code, bool reversed) {
    const auto& letters = mkGStereoSymbols();
    if (letters.find(code) == letters.end()) return '?';
    const char c = letters.GetName(code)[0];
    if (reversed && (code == 1 || code == 2 || code == 6))
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c;
}

std::string RxnCenterMarkName(int mark) {
    return mkRxnCenterTypesTable().GetName(mark);
}

// The reaction-centre origin is a number, not a set of bits, so it is masked out before the flags
// are named. Origin 0 has a name too, so "RC_Extern" appears even for a zero word; origins from 3
// up add nothing.
std::string MolFlagsToText(std::uint32_t flags) {
    std::string text = mkMolFlagsTable().FlagsToNames(flags & ~kmkMolRxnCenterMask);
    static const char* const origins[] = {"RC_Extern", "RC_Hvk", "RC_Synth"};
    const std::uint32_t origin = (flags & kmkMolRxnCenterMask) >> kmkMolRxnCenterShift;
    if (origin < 3) AppendField(text, origins[origin]);
    return text;
}

std::string AtomFlagsToText(std::uint32_t flags) {
    // The masked bits hold the packed stereo numbers read below; left in, they would be looked up
    // as separate flags.
    std::string text = mkAtomFlagsTable().FlagsToNames(flags & ~(0x3Cu | 0xF800u));
    const int d = static_cast<int>((flags & kmkAtomMstSterMask) >> kmkAtomMstSterShift);
    // 0 and 4, the incapable and unperceived states, are left out as carrying no descriptor.
    if (d != 0 && d != 4) AppendField(text, "MstSter=" + StereoDescriptorName(d));
    const int e = static_cast<int>((flags & kmkAtomNonGSterMask) >> kmkAtomNonGSterShift);
    if (e != 0) AppendField(text, "NonGSter=" + ExternalStereoName(e));
    const int r = static_cast<int>((flags & kmkAtomRxnStereoMask) >> kmkAtomRxnStereoShift);
    if (r != 0) AppendField(text, std::string("RxnSter=") + (r == 1 ? "Inv" : "Ret"));
    return text;
}

std::string BondFlagsToText(std::uint32_t flags) {
    std::string text = mkBondFlagsTable().FlagsToNames(flags & ~(0x3Cu | kmkBondNonGSterMask));
    const int d = static_cast<int>((flags & kmkBondMstSterMask) >> kmkBondMstSterShift);
    if (d != 0 && d != 4) AppendField(text, "MstSter=" + StereoDescriptorName(d));
    const int e = static_cast<int>((flags & kmkBondNonGSterMask) >> kmkBondNonGSterShift);
    if (e != 0) AppendField(text, "NonGSter=" + ExternalStereoName(e));
    return text;
}

// A bond that allows orders 1 and 2 and must lie in a ring gives "{-=} <Ring>" in compact form and
// "{-=} <topology = Ring>" otherwise. A bond with a single ordinary order and no topology gives an
// empty text.
std::string QueryBondText(const mkQueryBond& bond, bool compact) {
    std::string text;
    if (bond.m_order == kmkOrderList) {
        text += "{";
        for (int o = bond.m_qOrders.Next(-1); o >= 0; o = bond.m_qOrders.Next(o))
            text += compact ? std::string(1, BondOrderSymbol(o, false)) : BondOrderName(o, false);
        text += "}";
    } else if (bond.m_order == kmkOrderAny) {
        text += compact ? "{W}" : "{Any}";
    }
    if (bond.m_qBondTopology != 0) {
        if (!text.empty()) text += " ";
        text += compact ? "<" : "<topology = ";
        text += bond.m_qBondTopology == 1 ? "Ring" : bond.m_qBondTopology == 2 ? "Chain" : "??";
        text += ">";
    }
    return text;
}

// Both forms share their opening letters, and the long form completes the word: "<R" grows into
// "<Ring bond count = ". Each condition is written only when defined, and link node ranges only on
// request.
std::string QueryAtomText(const mkQueryAtom& atom, bool compact, bool withLinkNode) {
    std::string text;
    if (atom.m_type == kmkElemList) {
        mkSet list(atom.m_qTypes);
        text += "<E";
        if (!compact) text += "lms =";
        text += " " + mkElementListText(list, true, true) + ">";
    }
    if (atom.m_qNumRingBonds.IsDefined()) {
        text += "<R";
        if (!compact) text += "ing bond count = ";
        text += RangeText(atom.m_qNumRingBonds);
        const int v = atom.m_qNumRingBonds.low;
        static const char* const remarks[] = {"(not in ring)", "(?1?)", "(simple ring)", "(fusion)",
                                              "(spiro)"};
        // A remark fits only an exact count, so 2-2 reads "2-2(simple ring)" while 2-3 gets none.
        // The range check also keeps the index inside the array.
        if (!compact && v == atom.m_qNumRingBonds.high && v >= 0 && v <= 4) text += remarks[v];
        text += ">";
    }
    if (atom.m_repeatCount.IsDefined() && withLinkNode)
        text +=
            std::string("<L") + (compact ? "N" : "ink node range = ") + RangeText(atom.m_repeatCount) + ">";
    if (atom.m_qUnsaturation != 0) {
        static const char* const kinds[] = {"", "sat", "Not arom", "Unsat", "Arom"};
        text += "<Unsat ";
        if (!compact) text += "= ";
        text += atom.m_qUnsaturation >= 1 && atom.m_qUnsaturation <= 4 ? kinds[atom.m_qUnsaturation] : "???";
        text += ">";
    }
    if (atom.m_qHCountRange.IsDefined())
        text += std::string("<Impl_H ") + (compact ? "" : "range = ") + RangeText(atom.m_qHCountRange) + ">";
    if (atom.m_qSubCountRange.IsDefined()) {
        text += compact ? "<#Sub=" : "<Substit count =";
        text += " " + RangeText(atom.m_qSubCountRange);
        // Kind 0 is undefined and adds no suffix. A range of 1 to 3 with kind 3 gives "<#Sub=
        // 1-3/Up To>" in compact form.
        if (atom.m_subCountKind != 0) text += "/" + SubstituentCountKindName(atom.m_subCountKind);
        text += ">";
    }
    return text;
}
