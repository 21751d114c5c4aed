// Member comparison of atoms, bonds, molecules and reactions.
#include "chemcore/objects/mkCompare.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <typeinfo>

#include "chemcore/molutil/mkValueNames.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkStereo.h"
#include "hvutil/TextUtil.h"

namespace {

// Difference kinds.
enum : std::int32_t {
    // These numbers are stored in m_differences together with the slot index. They are written
    // out, with 6 and 34 unused, so adding a kind does not shift the others.
    kAtomKind = 0,
    kType = 1,
    kCoordinates = 2,
    kCharge = 3,
    kRadical = 4,
    kMass = 5,
    kAtomStereo = 7,
    kLabelHCount = 8,
    kValenceOverride = 9,
    kAtomFlags = 10,
    kLabel = 11,
    kQueryMember = 12,
    kSystemBonds = 13,
    kExternalAnchor = 14,
    kLinkCount = 15,
    kExternalConnecting = 16,
    kInternalConnecting = 17,
    kInternalAnchor = 18,
    kAttachmentAtoms = 19,
    kGeomType = 20,
    kGeomAtom0 = 21,
    kGeomAtom1 = 22,
    kGeomValue = 23,
    kGeomMisc = 24,
    kBondKind = 25,
    kBondAtoms = 26,
    kOrder = 27,
    kGStereo = 28,
    kRxnCenter = 29,
    kBondStereo = 30,
    kBondFlags = 31,
    kQueryOrders = 32,
    kTopology = 33,
    kMoleculeKind = 35,
    kCount = 36,
    kCodes = 37,
    kName = 38,
    kMolFlags = 39,
    kRGroupTable = 40,
    kComponents = 41,
    kRoles = 42,
    kAtomMap = 43,
};

// Masks the comparison adds when perceived flags are not kept, or for the structure-only and
// reaction-centre options.
constexpr std::uint32_t kPerceivedMolFlags = 0x2238;
// Covers MstRing, MstDeloc and the bits between them except Highlighted (0x2), which is still
// compared, as is everything from 0x80 up.
constexpr std::uint32_t kPerceivedAtomFlags = 0x7d;
// Drops MstRing, the MstSter field, MstDeloc and the Alkyl and Aliph bits. Highlighted, Colored,
// NonGSter and MstSymIncapable are still compared.
constexpr std::uint32_t kPerceivedBondFlags = 0xf7d;
// Equals kPerceivedMolFlags | kRxnCenterMolFlags, so a structure-only comparison also ignores the
// reaction-centre bits.
constexpr std::uint32_t kStructureOnlyMolFlags = 0x2e38;
constexpr std::uint32_t kRxnCenterMolFlags = 0xc00;

int Sign(long long value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// this minus other, reduced to its sign when it does not fit an int.
int IntDifference(long long a, long long b) {
    // The subtraction is done in 64 bits so that 32-bit members cannot overflow it: 2147483647
    // minus -1 gives 2147483648, which does not fit an int and is returned as 1.
    const long long d = a - b;
    if (d > std::numeric_limits<int>::max() || d < std::numeric_limits<int>::min()) return Sign(d);
    return static_cast<int>(d);
}

// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 to give the same
// value on every platform.
int TextDifference(const std::string& a, const std::string& b) {
    return Sign(std::strcmp(a.c_str(), b.c_str()));
}

// A null object gives an empty text, which sorts before a real type name; a missing object on this
// side against a present one therefore compares as -1.
std::string TypeName(const void* object, const std::type_info& type) {
    if (!object) return std::string();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the free deleter. If demangling
    // fails, the raw type name is used, which still tells types apart.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// For a polymorphic class typeid looks at the object and not at the pointer type, so an mkBond
// pointer to a query bond yields the query bond's name.
template <class T> std::string TypeNameOf(const T* object) {
    return object ? TypeName(object, typeid(*object)) : "";
}

// Sets m_index for the duration of one member comparison and restores it afterwards; tells whether this
// comparison found any difference.
class IndexScope {
public:
    // Notes how many differences the context already holds, so that Result can tell whether this
    // comparison added one.
    IndexScope(mkCompareContext& context, int index)
        : m_context(context), m_saved(context.m_index), m_records(context.m_differences.size()) {
        context.m_index = index;
    }
    // Scopes nest: a query bond opens one, and the mkBond comparison it calls opens another.
    // Restoring the saved index lets the outer comparison go on recording under its own slot.
    ~IndexScope() { m_context.m_index = m_saved; }
    // A copy would restore the index a second time, so copying is ruled out.
    IndexScope(const IndexScope&) = delete;
    IndexScope& operator=(const IndexScope&) = delete;
    // What a comparison that ran to its end returns.
    int Result() const { return m_context.m_differences.size() > m_records ? m_context.m_result : 0; }

private:
    mkCompareContext& m_context;
    int m_saved;
    // Result uses this count only to decide whether anything was added. The value it then returns
    // is m_result, the first difference of the whole context, which may stem from an earlier slot.
    std::size_t m_records;
};

// The kind test: 0 when the run-time types agree, else the strcmp value (recorded and maybe reported).
template <class T>
int KindDifference(const T* self, const T* other, mkCompareContext& context, std::int32_t kind) {
    // Comparing names instead of type_info objects lets either pointer be null and gives the
    // result an order as well as a yes or no.
    const std::string a = TypeNameOf(self);
    const std::string b = TypeNameOf(other);
    if (a == b) return 0;
    const int value = TextDifference(a, b);
    context.Differ(kind, value, "object type", a, b);
    return value;
}

// The kind test of a plain atom or bond comparison: true when the caller must return `value` now (the other
// object is no T at all, or the kinds differ and a report is wanted). Otherwise `other` is the other object
// and the comparison goes on with the common members.
template <class T>
bool PlainKindTest(T* self, mkObject* otherObject, T*& other, mkCompareContext& context, std::int32_t kind,
                   const IndexScope& scope, int& value) {
    // The cast also accepts a class derived from T, so mkBond against mkQueryBond passes here and
    // is caught by the name test below.
    other = dynamic_cast<T*>(otherObject);
    if (!other) {
        const std::string a = TypeNameOf(self);
        const std::string b = otherObject ? TypeName(otherObject, typeid(*otherObject)) : "";
        value = TextDifference(a, b);
        // Without a report Differ returns false, and the value becomes the first difference
        // recorded in the context.
        if (!context.Differ(kind, value, "object type", a, b)) value = scope.Result();
        return true;
    }
    // mkBond against mkQueryBond gives -1, as 'B' sorts before 'Q'. With a report wanted this ends
    // the comparison; otherwise the difference is recorded and the common members are still
    // compared.
    value = KindDifference<T>(self, other, context, kind);
    return value != 0 && context.m_wantReport;
}

// One integer member: true when the caller must return `value`.
bool IntMember(mkCompareContext& context, std::int32_t kind, long long a, long long b, const char* member,
               int& value) {
    // A true return means that a report was written and the caller stops. Without a report the
    // difference is only recorded and false comes back, so chains joined with || run through the
    // remaining members. As each call overwrites `value`, callers that reach their end return the
    // scope's result instead.
    value = IntDifference(a, b);
    return value != 0 && context.Differ(kind, value, member, hv::IntToString(static_cast<int>(a)),
                                        hv::IntToString(static_cast<int>(b)));
}

bool SetMember(mkCompareContext& context, std::int32_t kind, const mkSet& a, const mkSet& b,
               const std::string& member, int& value) {
    // Follows the same contract as IntMember, with the order taken from mkSetCompareMembers.
    value = mkSetCompareMembers(a, b);
    return value != 0 && context.Differ(kind, value, member, a.Format(), b.Format());
}

bool RangeMembers(mkCompareContext& context, const mkRange& a, const mkRange& b, const std::string& name,
                  int& value) {
    // The low bound is tested first, so when both bounds differ the report names ".low".
    return IntMember(context, kQueryMember, a.low, b.low, (name + ".low").c_str(), value) ||
           IntMember(context, kQueryMember, a.high, b.high, (name + ".high").c_str(), value);
}

int StereoDescriptor(mkMolecule& molecule, int index, bool atom) {
    mkStereo* stereo = nullptr;
    // A std::exception from GetStereo counts as unperceived, so two molecules that both fail
    // compare as equal in stereo and the rest of the comparison still runs.
    try {
        stereo = molecule.GetStereo();
    } catch (const std::exception&) {
        stereo = nullptr;
    }
    if (!stereo) return kmkSterUnperceived;
    return atom ? stereo->GetAtomDescriptor(index) : stereo->GetBondDescriptor(index);
}

// The result is dropped on purpose: the call is made for its effect on the molecule, and a
// std::exception from it must not stop the comparison.
void EnsureStereo(mkMolecule& molecule) {
    try {
        molecule.GetStereo();
    } catch (const std::exception&) {
    }
}

// The atom step (bond step with atoms false) of a molecule comparison for slot i.
int CompareSlot(mkMolecule& self, mkMolecule& other, mkCompareContext& context, int i, bool atoms) {
    // Two empty slots are equal. One empty slot is a kind difference against an empty type name,
    // recorded under a scope opened here because no member comparison runs to open one.
    int result = 0;
    if (atoms) {
        mkAtom* a = self.GetAtom(i);
        mkAtom* b = other.GetAtom(i);
        if (a && b) {
            // The left object picks the comparison through virtual dispatch, so a query atom on
            // the left compares query members and a plain atom does not.
            result = a->CompareMembers(b, context, i);
        } else if (a || b) {
            IndexScope scope(context, i);
            result = KindDifference<mkAtom>(a, b, context, kAtomKind);
        }
    } else {
        mkBond* a = self.GetBond(i);
        mkBond* b = other.GetBond(i);
        if (a && b) {
            result = a->CompareMembers(b, context, i);
        } else if (a || b) {
            IndexScope scope(context, i);
            result = KindDifference<mkBond>(a, b, context, kBondKind);
        }
    }
    // Stereo is looked at only after the members, so a member difference is the one reported when
    // both differ.
    if (result != 0 && context.m_wantReport) return result;
    if (context.m_options & kmkCompareSkipStereo) return result;
    const int da = StereoDescriptor(self, i, atoms);
    const int db = StereoDescriptor(other, i, atoms);
    if (da == db) return result;
    const int value = da - db;
    // The member comparison has already restored m_index, so the stereo difference needs a scope
    // of its own to be recorded under slot i.
    IndexScope scope(context, i);
    if (context.Differ(atoms ? kAtomStereo : kBondStereo, value, atoms ? "AtomSter" : "BondSter",
                       StereoDescriptorName(da), StereoDescriptorName(db)))
        return value;
    return result != 0 ? result : context.m_result;
}

// Unsigned lexicographic order of byte strings, a proper prefix first.
int ByteOrder(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Never returns 0: equal strings would give 1, so the caller tests for equality first.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()) ? -1 : 1;
}

// The molecule's canonical code; null when it was refused or could not be built.
std::unique_ptr<mkCanonicalCode> CodeOf(mkMolecule& molecule, std::int32_t modes) {
    // An empty code and a std::exception both end in null, which tells the caller to compare
    // member by member instead.
    try {
        auto code = std::make_unique<mkCanonicalCode>(&molecule, modes, nullptr, nullptr, 0, nullptr, 7);
        if (!code->IsEmpty()) return code;
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Either of the two reaction-centre bits is enough to select the mode. The mask examined is the
// one the caller put in the context, not the one mkMolecule::CompareMembers widens later from the
// options.
std::int32_t CodeModes(const mkCompareContext& context) {
    return (context.m_molFlagMask & kRxnCenterMolFlags) ? 0x20000 : 0;
}

} // namespace

// The difference is recorded whether or not a report is wanted; the return value tells the caller
// to stop. This is what gives the two ways of running: stop at the first difference with a text,
// or collect differences to the end.
bool mkCompareContext::Differ(std::int32_t kind, int value, const std::string& member,
                              const std::string& thisText, const std::string& otherText) {
    m_differences.push_back({kind, m_index});
    // Only the first nonzero value is kept, so later differences cannot change the sign of the
    // overall result.
    if (m_result == 0) m_result = value;
    if (!m_wantReport) return false;
    mkReportDifference(*this, value, member, thisText, otherText);
    return true;
}

mkCompareContext& mkDefaultCompareContext() {
    // One object serves the whole program, so whatever one user changes in it is seen by the next.
    static mkCompareContext context;
    return context;
}

int mkCompareDouble(const double& a, const double& b, const double& scale) {
    // The tolerance is a thousandth of the scale: with scale 1.5, 2.0 and 2.001 are equal
    // (0.00067), while 2.0 and 2.002 differ (0.0013) and give -1. Testing a == b first settles
    // equal values before any division, also for scale 0. A NaN on either side ends as -1.
    if (a == b || std::fabs(a - b) / scale < 0.001) return 0;
    return a > b ? 1 : -1;
}

int mkReportDifference(mkCompareContext& context, int value, const std::string& member,
                       const std::string& thisText, const std::string& otherText) {
    // Both value texts go through the same clean-up as the member name. A result reads like
    // "m_charge: <1> vs. <0>", and `value` is passed through so that a caller can return it
    // directly.
    context.m_report = mkCleanMemberName(member) + ": <" + mkCleanMemberName(thisText) + "> vs. <" +
                       mkCleanMemberName(otherText) + ">";
    return value;
}

std::string mkCleanMemberName(const std::string& text) {
    std::string result = text;
    // The longer prefix has to go first, since removing "Get" alone would leave "XYZ()." in front.
    // "GetXYZ().x" becomes "x", and "GetNA()" becomes "NA" through the two steps that follow.
    if (result.rfind("GetXYZ().", 0) == 0) result.erase(0, 9);
    if (result.rfind("Get", 0) == 0) result.erase(0, 3);
    // The size test leaves a text that is just "()" as it is instead of emptying it.
    if (result.size() > 2 && result.compare(result.size() - 2, 2, "()") == 0)
        result.resize(result.size() - 2);
    return result;
}

std::string mkByteToString(std::uint8_t value) {
    // Prints the byte as a number, so 65 becomes "65" and not a letter.
    return hv::UIntToString(value);
}

int mkCompareRGroupTables(mkMolecule& first, mkMolecule& second, mkCompareContext& context) {
    // Without this option the tables are ignored entirely. With it, two molecules without a cached
    // table are equal, and a table on one side only gives 1 for the first and -1 for the second.
    if (!(context.m_options & kmkCompareRGroupTables)) return 0;
    mkRGroupTable* a = first.CachedRGroupTable();
    mkRGroupTable* b = second.CachedRGroupTable();
    if (!a && !b) return 0;
    if (!a || !b) {
        // Either side alone having a table is a difference (the second alone included).
        const int value = a ? 1 : -1;
        // This text is written even when no report was requested, and the difference is recorded
        // directly, without going through Differ.
        context.m_report =
            a ? "First has R-group table; second does not" : "Second has R-group table; first does not";
        // The table belongs to the whole molecule, so index -1 stands in place of a slot number.
        context.m_index = -1;
        context.m_differences.push_back({kRGroupTable, -1});
        if (context.m_result == 0) context.m_result = value;
        return value;
    }
    const int result = a->CompareMembers(*b, &context);
    // Takes over the table's result only if nothing has been recorded as the first difference yet.
    if (result != 0 && context.m_result == 0) context.m_result = result;
    return result;
}

// ---- atoms

int mkAtom::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    IndexScope scope(context, index);
    mkAtom* other = nullptr;
    if (int value = 0; PlainKindTest(this, otherObject, other, context, kAtomKind, scope, value))
        return value;
    // Used when no bond length was set beforehand. The scale comes from the larger y or z distance
    // of this pair, or is 1.0 if both are nearly zero, which keeps the later division away from
    // zero. It stays in the context, so the following atoms are measured with it too.
    if (context.m_avgBondLength < 1e-10) {
        context.m_avgBondLength =
            std::max(std::fabs(m_xyz.y - other->m_xyz.y), std::fabs(m_xyz.z - other->m_xyz.z));
        if (context.m_avgBondLength < 1e-10) context.m_avgBondLength = 1.0;
    }
    int value = 0;
    // The order of these tests decides which member is named in the report when several differ.
    if (IntMember(context, kType, m_type, other->m_type, "m_type", value) ||
        IntMember(context, kCharge, m_charge, other->m_charge, "m_charge", value) ||
        IntMember(context, kRadical, m_radical, other->m_radical, "m_radical", value))
        return value;
    if (m_mass != other->m_mass) {
        value = IntDifference(m_mass, other->m_mass);
        if (context.Differ(kMass, value, "m_mass", hv::UIntToString(static_cast<std::uint32_t>(m_mass)),
                           hv::UIntToString(static_cast<std::uint32_t>(other->m_mass))))
            return value;
    }
    if (IntMember(context, kValenceOverride, m_valenceOverride, other->m_valenceOverride, "m_valenceOverride",
                  value))
        return value;
    if (m_label != other->m_label) {
        value = TextDifference(m_label, other->m_label);
        if (context.Differ(kLabel, value, "m_label", m_label, other->m_label)) return value;
    }
    // Flags, the hydrogen count of the label and the coordinates are left out of a structure-only
    // comparison.
    if (!(context.m_options & kmkCompareStructureOnly)) {
        // Bits set in the mask are ignored. With 0x7d, flags 0x3 and 0x2 both reduce to 0x2 and
        // are equal.
        const std::uint32_t fa = AtomFlags & ~context.m_atomFlagMask;
        const std::uint32_t fb = other->AtomFlags & ~context.m_atomFlagMask;
        if (fa != fb) {
            value = IntDifference(fa, fb);
            if (context.Differ(kAtomFlags, value, "AtomFlags", AtomFlagsToText(fa), AtomFlagsToText(fb)))
                return value;
        }
        if ((context.m_options & kmkCompareLabelHCount) &&
            IntMember(context, kLabelHCount, m_labelHCount, other->m_labelHCount, "m_labelHCount", value))
            return value;
        if (context.m_options & kmkCompareCoordinates) {
            const double scale = context.m_avgBondLength;
            const double mine[3] = {m_xyz.x, m_xyz.y, m_xyz.z};
            const double theirs[3] = {other->m_xyz.x, other->m_xyz.y, other->m_xyz.z};
            static const char* const kAxis[3] = {"x", "y", "z"};
            for (int k = 0; k < 3; ++k) {
                value = mkCompareDouble(mine[k], theirs[k], scale);
                if (value == 0) continue;
                // Set even when no report is wanted. mkMolecule::CompareMembers reads it to decide
                // whether to look for a difference other than the coordinates.
                context.m_coordsDiffer = true;
                if (context.Differ(kCoordinates, value,
                                   "[avgBndLen=" + hv::DoubleToString(scale) + "]/m_xyz." + kAxis[k],
                                   hv::DoubleToString(mine[k]), hv::DoubleToString(theirs[k])))
                    return value;
            }
        }
    }
    // Reached when the members are equal or when differences were only collected; in the second
    // case the first difference of the context is returned.
    return scope.Result();
}

// The kind test of a kind-specific comparison: the other object as this kind, or null after recording the
// difference (the caller then returns `value`).
template <class T> T* SameKind(T* self, mkObject* otherObject, mkCompareContext& context, int& value) {
    // The cast alone is not enough: a class derived from T would pass it, so the names must agree
    // as well before kind-specific members are read.
    auto* other = dynamic_cast<T*>(otherObject);
    const std::string a = TypeNameOf(self);
    const std::string b = otherObject ? TypeName(otherObject, typeid(*otherObject)) : "";
    if (other && a == b) return other;
    value = TextDifference(a, b);
    if (!context.Differ(kAtomKind, value, "object type", a, b)) value = context.m_result;
    return nullptr;
}

// A kind-specific atom comparison: the kind test, the kind's own members (`members` returns true when the
// comparison must return `value` now), then the members every atom has.
template <class T, class Members>
int CompareAtomKind(T* self, mkObject* otherObject, mkCompareContext& context, int index, Members members) {
    // The kind's own members come first, so their differences are reported ahead of the type,
    // charge and other common atom members.
    IndexScope scope(context, index);
    int value = 0;
    T* other = SameKind(self, otherObject, context, value);
    if (!other) return value;
    if (members(*other, value)) return value;
    // The qualified call bypasses virtual dispatch; a plain call would come back to the kind's own
    // override and recurse without end. The kind test is repeated there but passes, as both types
    // already agree.
    value = self->mkAtom::CompareMembers(otherObject, context, index);
    if (value != 0 && context.m_wantReport) return value;
    return scope.Result();
}

int mkQueryAtom::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    // The structure-only option skips the kind test; an atom of another kind still has no query members
    // to compare and counts as a kind difference.
    return CompareAtomKind(this, otherObject, context, index, [&](mkQueryAtom& other, int& value) {
        // These members all share the kind kQueryMember, so only the name in the report tells
        // which one differed.
        return SetMember(context, kQueryMember, m_qTypes, other.m_qTypes, "m_qTypes", value) ||
               SetMember(context, kQueryMember, m_qCharges, other.m_qCharges, "m_qCharges", value) ||
               RangeMembers(context, m_qHCountRange, other.m_qHCountRange, "m_qHCountRange", value) ||
               RangeMembers(context, m_qSubCountRange, other.m_qSubCountRange, "m_qSubCountRange", value) ||
               IntMember(context, kQueryMember, m_qUnsaturation, other.m_qUnsaturation, "m_qUnsaturation",
                         value) ||
               RangeMembers(context, m_qNumRingBonds, other.m_qNumRingBonds, "m_qNumRingBonds", value) ||
               RangeMembers(context, m_repeatCount, other.m_repeatCount, "m_repeatCount", value);
    });
}

int mkDelocAtom::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    return CompareAtomKind(this, otherObject, context, index, [&](mkDelocAtom& other, int& value) {
        // One set is all this kind adds; the common atom members follow in CompareAtomKind.
        return SetMember(context, kSystemBonds, m_bsBonds, other.m_bsBonds, "m_bsBonds", value);
    });
}

int mkVarAttachAtom::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    return CompareAtomKind(this, otherObject, context, index, [&](mkVarAttachAtom& other, int& value) {
        // The attachment set has its own difference kind, which also appears when a centroid
        // compares its m_varAttach.
        return SetMember(context, kAttachmentAtoms, m_asAtoms, other.m_asAtoms, "m_asAtoms", value);
    });
}

int mkSuperatom::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    return CompareAtomKind(this, otherObject, context, index, [&](mkSuperatom& other, int& value) {
        // The inner molecules are compared in full before the anchor and the links. With a report
        // wanted, a difference inside ends the comparison here and the text written by the
        // molecule comparison stands.
        value = m_innerMol.CompareMembers(&other.m_innerMol, context);
        if (value != 0 && context.m_wantReport) return true;
        if (IntMember(context, kExternalAnchor, m_aExternalAnchorAtom, other.m_aExternalAnchorAtom,
                      "m_aExternalAnchorAtom", value) ||
            IntMember(context, kLinkCount, NumLinks(), other.NumLinks(), "NumLinks()", value))
            return true;
        // A differing number of links has been recorded above. Without a report the loop still
        // runs, so it stops at the shorter list to stay within both.
        const int common = std::min(NumLinks(), other.NumLinks());
        for (int k = 0; k < common; ++k) {
            const mkSuperatomLink& a = GetLink(k);
            const mkSuperatomLink& b = other.GetLink(k);
            if (IntMember(context, kExternalConnecting, a.aExternalConnectingAtom, b.aExternalConnectingAtom,
                          "aExternalConnectingAtom", value) ||
                IntMember(context, kInternalConnecting, a.aInternalConnectingAtom, b.aInternalConnectingAtom,
                          "aInternalConnectingAtom", value) ||
                IntMember(context, kInternalAnchor, a.aInternalAnchorAtom, b.aInternalAnchorAtom,
                          "aInternalAnchorAtom", value))
                return true;
        }
        return false;
    });
}

int mkGeom3d::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    return CompareAtomKind(this, otherObject, context, index, [&](mkGeom3d& other, int& value) {
        if (IntMember(context, kGeomType, m_type, other.m_type, "m_type", value) ||
            IntMember(context, kGeomAtom0, m_a_0, other.m_a_0, "m_a_0", value) ||
            IntMember(context, kGeomAtom1, m_a_1, other.m_a_1, "m_a_1", value))
            return true;
        // Compared exactly, without the tolerance used for coordinates: 1.5 and 1.5000001 differ.
        if (m_val != other.m_val) {
            value = m_val > other.m_val ? 1 : -1;
            if (context.Differ(kGeomValue, value, "m_val", hv::DoubleToString(m_val),
                               hv::DoubleToString(other.m_val)))
                return true;
        }
        if (SetMember(context, kGeomMisc, m_asMisc, other.m_asMisc, "m_asMisc", value)) return true;
        // The type is taken from this object. When a report is wanted both types are equal by now,
        // because a difference would have returned above.
        if (m_type == kmkGeomCentroid) {
            value = m_varAttach.CompareMembers(&other.m_varAttach, context, index);
            if (value != 0 && context.m_wantReport) return true;
        }
        return false;
    });
}

// ---- bonds

int mkBond::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    IndexScope scope(context, index);
    mkBond* other = nullptr;
    if (int value = 0; PlainKindTest(this, otherObject, other, context, kBondKind, scope, value))
        return value;
    int value = 0;
    // The ends are compared by position, so a bond 3-7 against 7-3 is a difference, with value 3 -
    // 7 = -4, even though it joins the same atoms.
    if (!(context.m_options & kmkCompareSkipAtomNumbers) &&
        (IntMember(context, kBondAtoms, m_iatm1, other->m_iatm1, "m_iatm1", value) ||
         IntMember(context, kBondAtoms, m_iatm2, other->m_iatm2, "m_iatm2", value)))
        return value;
    if (IntMember(context, kOrder, m_order, other->m_order, "m_order", value)) return value;
    // Wedge codes have their own skip option, so drawings can differ in wedges while the order is
    // still compared.
    if (!(context.m_options & kmkCompareSkipGStereo) &&
        IntMember(context, kGStereo, m_gstereo, other->m_gstereo, "m_gstereo", value))
        return value;
    if (!(context.m_options & kmkCompareStructureOnly)) {
        // With the perceived mask 0xf7d the default flags value 16 reduces to 0, so a bond with
        // unperceived stereo equals one whose MstSter field has been filled in.
        const std::uint32_t fa = BondFlags & ~context.m_bondFlagMask;
        const std::uint32_t fb = other->BondFlags & ~context.m_bondFlagMask;
        if (fa != fb) {
            value = IntDifference(fa, fb);
            if (context.Differ(kBondFlags, value, "BondFlags", BondFlagsToText(fa), BondFlagsToText(fb)))
                return value;
        }
        // The marks are skipped by their own option and also by structure-only, since this test
        // lies inside that block.
        if (!(context.m_options & kmkCompareSkipRxnCenters) && rxnCtrStatus != other->rxnCtrStatus) {
            value = IntDifference(rxnCtrStatus, other->rxnCtrStatus);
            if (context.Differ(kRxnCenter, value, "rxnCtrStatus", RxnCenterMarkName(rxnCtrStatus),
                               RxnCenterMarkName(other->rxnCtrStatus)))
                return value;
        }
    }
    return scope.Result();
}

int mkQueryBond::CompareMembers(mkObject* otherObject, mkCompareContext& context, int index) {
    IndexScope scope(context, index);
    auto* other = dynamic_cast<mkQueryBond*>(otherObject);
    const std::string a = TypeNameOf(this);
    const std::string b = otherObject ? TypeName(otherObject, typeid(*otherObject)) : "";
    int value = 0;
    // Stricter than the plain bond test: another kind ends the comparison even without a report,
    // because there are no query members to read on the other side. A plain bond on the left would
    // go on with the common members.
    if (!other || a != b) {
        value = TextDifference(a, b);
        if (context.Differ(kBondKind, value, "object type", a, b)) return value;
        return context.m_result;
    }
    if (SetMember(context, kQueryOrders, m_qOrders, other->m_qOrders, "m_qOrders", value) ||
        IntMember(context, kTopology, m_qBondTopology, other->m_qBondTopology, "m_qBondTopology", value))
        return value;
    // Calls the base version by name to avoid dispatching back here, and adds atoms, order, wedge,
    // flags and marks after the query members.
    value = mkBond::CompareMembers(otherObject, context, index);
    if (value != 0 && context.m_wantReport) return value;
    return scope.Result();
}

// ---- molecules

int mkMolecule::CompareMembers(mkMolecule* other, mkCompareContext& context) {
    // An empty molecule sorts before one with atoms. The difference is recorded as a count without
    // a report text, and names and flags are not looked at.
    if (m_atoms.empty() != other->m_atoms.empty()) {
        const int value = m_atoms.empty() ? -1 : 1;
        context.m_differences.push_back({kCount, -1});
        if (context.m_result == 0) context.m_result = value;
        return value;
    }
    KindDifference<mkMolecule>(this, other, context, kMoleculeKind);
    // Any result already in the context ends the comparison here, including one that
    // mkReaction::CompareMembers has just collected. A context that is used again needs m_result
    // set back to 0 to get past this line.
    if (context.m_result != 0) return context.m_result;
    // Two molecules without atoms are equal here, whatever their names and flags.
    if (m_atoms.empty()) return 0;

    if (context.m_options & kmkCompareCanonicalCodes) {
        // A code that was refused (empty) identifies nothing: such molecules are compared member by member.
        const std::unique_ptr<mkCanonicalCode> first = CodeOf(*this, CodeModes(context));
        // The second code is built only if the first one exists, as both are needed for a verdict.
        const std::unique_ptr<mkCanonicalCode> second = first ? CodeOf(*other, CodeModes(context)) : nullptr;
        if (first && second) {
            // Equal codes settle atoms and bonds without a slot comparison, so only the R-group
            // tables can still make a difference.
            if (first->m_serCt == second->m_serCt) {
                mkCompareRGroupTables(*this, *other, context);
                return context.m_result;
            }
            context.m_report = "Canonical mols differ: " + first->GetText() + " vs " + second->GetText();
            context.m_differences.push_back({kCodes, -1});
            context.m_result = ByteOrder(first->m_serCt, second->m_serCt);
            return context.m_result;
        }
    }

    // Options and mask are adjusted in local copies, so the caller's context keeps its own
    // settings.
    std::uint32_t options = context.m_options;
    std::uint32_t molMask = context.m_molFlagMask;
    if (options & kmkCompareStructureOnly) molMask |= kStructureOnlyMolFlags;
    if (!(options & kmkCompareKeepPerceivedFlags)) {
        molMask |= kPerceivedMolFlags;
        // When perceived flags are not kept, coordinates of a reaction are not compared even if
        // the option asks for them.
        if (IsReaction()) options &= ~kmkCompareCoordinates;
    }
    if (options & kmkCompareSkipRxnCenters) molMask |= kRxnCenterMolFlags;
    // Stereo is left alone only when it is to be skipped and the mask hides at least one of the
    // flags MstHasAStereo and MstHasBStereo. In other cases it is requested for both molecules
    // before their MolFlags are read below.
    if (!((molMask & 0x30) && (options & kmkCompareSkipStereo))) {
        EnsureStereo(*this);
        EnsureStereo(*other);
    }

    int value = 0;
    {
        if (!(options & kmkCompareSkipName) && m_name != other->m_name) {
            value = TextDifference(m_name, other->m_name);
            if (context.Differ(kName, value, "m_name", m_name, other->m_name)) return value;
        }
        const std::uint32_t fa = MolFlags & ~molMask;
        const std::uint32_t fb = other->MolFlags & ~molMask;
        if (fa != fb) {
            value = IntDifference(fa, fb);
            if (context.Differ(kMolFlags, value, "MolFlags", MolFlagsToText(fa), MolFlagsToText(fb)))
                return value;
        }
        // Without a report differing counts are only recorded, and the loops below run over the
        // slots both molecules have.
        if (IntMember(context, kCount, GetNA(), other->GetNA(), "GetNA()", value) ||
            IntMember(context, kCount, GetNB(), other->GetNB(), "GetNB()", value))
            return value;
    }

    // The slots are compared with a copy, so the changed options, masks and bond length do not
    // leak into the caller's context. Only m_result and m_report are carried back.
    mkCompareContext sub = context;
    sub.m_options = options;
    if (options & kmkCompareCoordinates) {
        // The length sets the coordinate tolerance and comes from this molecule alone. Without
        // bonds it is 0.1, a tolerance of 0.0001. A nearly zero average becomes 1.0, and one below
        // 0.01 is multiplied by ten, so 0.005 becomes 0.05.
        double length = 0.1;
        if (GetNB() > 0) {
            length = GetAverageBondLength(nullptr);
            if (length < 1e-9) length = 1.0;
            if (length < 0.01) length *= 10.0;
        }
        sub.m_avgBondLength = length;
    }
    if (!(options & kmkCompareKeepPerceivedFlags)) {
        sub.m_atomFlagMask |= kPerceivedAtomFlags;
        sub.m_bondFlagMask |= kPerceivedBondFlags;
    }

    const int atoms = std::min(GetNA(), other->GetNA());
    for (int i = 0; i < atoms; ++i) {
        if (CompareSlot(*this, *other, sub, i, true) == 0) continue;
        // Only the first differing slot sets the result and the text, which reads like "atom 3:
        // m_charge: <1> vs. <0>".
        if (context.m_result == 0) {
            context.m_result = sub.m_result;
            context.m_report = "atom " + hv::IntToString(i) + ": " + sub.m_report;
        }
        // If atom 0 has moved and atom 5 has another charge, the loop stops at atom 0; the second
        // run without coordinates finds the charge and reports that instead. If it finds nothing,
        // the coordinate report stands.
        if (sub.m_coordsDiffer && context.m_wantReport && (options & kmkCompareCoordinates)) {
            // A difference other than the coordinates takes precedence.
            mkCompareContext again = sub;
            // Removing the option also bounds the recursion, as the second run cannot enter this
            // block again.
            again.m_options &= ~kmkCompareCoordinates;
            // Without this reset the second run would return the coordinate result at its early
            // test of m_result.
            again.m_result = 0;
            if (CompareMembers(other, again) != 0) {
                context.m_report = again.m_report;
                context.m_result = again.m_result;
                return context.m_result;
            }
        }
        if (context.m_wantReport) return context.m_result;
    }
    const int bonds = std::min(GetNB(), other->GetNB());
    // Bonds are reached with a report wanted only if all common atoms agree, so atom differences
    // take precedence in the text.
    for (int i = 0; i < bonds; ++i) {
        if (CompareSlot(*this, *other, sub, i, false) == 0) continue;
        if (context.m_result == 0) {
            context.m_result = sub.m_result;
            context.m_report = "bond " + hv::IntToString(i) + ": " + sub.m_report;
        }
        if (context.m_wantReport) return context.m_result;
    }
    mkCompareRGroupTables(*this, *other, context);
    return context.m_result;
}

int mkReaction::CompareMembers(mkMolecule* otherMolecule, mkCompareContext& context) {
    auto* other = dynamic_cast<mkReaction*>(otherMolecule);
    const std::string a = TypeNameOf(static_cast<mkMolecule*>(this));
    const std::string b = TypeNameOf(otherMolecule);
    int value = 0;
    // A reaction against a plain molecule, or against a class derived from mkReaction, ends here
    // even without a report.
    if (!other || a != b) {
        value = TextDifference(a, b);
        if (context.Differ(kMoleculeKind, value, "object type", a, b)) return value;
        return context.m_result;
    }
    if (IntMember(context, kComponents, NComponents(), other->NComponents(), "NComponents()", value))
        return value;
    // Canonical codes take the place of the checks on roles, components and atom maps; only the
    // number of components has been compared by now.
    if (context.m_options & kmkCompareCanonicalCodes) return mkMolecule::CompareMembers(other, context);

    const std::size_t roles = m_involvedAs.size();
    const std::size_t otherRoles = other->m_involvedAs.size();
    if (roles != otherRoles) {
        value = IntDifference(static_cast<long long>(roles), static_cast<long long>(otherRoles));
        if (context.Differ(kRoles, value, "m_involvedAs.size()",
                           hv::UIntToString(static_cast<std::uint32_t>(roles)),
                           hv::UIntToString(static_cast<std::uint32_t>(otherRoles))))
            return value;
    }
    // Runs from the last common role down, so the highest differing index is reported first.
    // Testing before the decrement keeps the unsigned counter from wrapping: for sizes 3 and 2 it
    // visits 1 and then 0.
    for (std::size_t k = std::min(roles, otherRoles); k-- > 0;) {
        const std::uint8_t ra = m_involvedAs[k];
        const std::uint8_t rb = other->m_involvedAs[k];
        if (ra == rb) continue;
        value = static_cast<int>(ra) - static_cast<int>(rb);
        if (context.Differ(kRoles, value,
                           "m_involvedAs [" + hv::UIntToString(static_cast<std::uint32_t>(k)) + "]",
                           mkByteToString(ra), mkByteToString(rb)))
            return value;
    }
    // Components are matched by number, not by content, so the same atom sets in another order
    // count as different.
    for (int j = std::min(NComponents(), other->NComponents()); j-- > 0;) {
        if (SetMember(context, kComponents, GetComponentAtoms(j), other->GetComponentAtoms(j),
                      "m_frags [" + hv::IntToString(j) + "]", value))
            return value;
    }
    if (context.m_options & kmkCompareAtomMaps) {
        // Atom u is compared with atom u of the other reaction, so equal maps require the same
        // atom numbering.
        for (int u = 0; u < GetNA(); ++u) {
            if (IntMember(context, kAtomMap, GetMappedAtom(u), other->GetMappedAtom(u), "Amap", value))
                return value;
        }
    }
    // Names, flags, atoms and bonds follow here. If differences were only collected above, the
    // base version returns the first of them without visiting the slots.
    return mkMolecule::CompareMembers(other, context);
}
