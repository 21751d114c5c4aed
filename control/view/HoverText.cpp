/*
 * Builds the popup text for an atom or a bond and, where the selection allows one, a measurement
 * taken together with the selected atoms. The two Build functions read the preferences, add their
 * lines through AddHoverLine and raise the caller's `widest` as they go. The number of selected
 * atoms picks distance, angle or dihedral; bonds and the output order then decide which atom
 * stands where. The Format functions write the atoms exactly in the order given, so that choice
 * has to be made before they are called.
 */
#include "control/view/HoverText.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "parameters/AtomTypeEntry.h"
#include "platform/PreferenceSettings.h"

namespace {

constexpr double kHoverDegrees = 57.29577951308232;
// Both symbols are spelled as UTF-8 bytes, so they do not depend on the encoding of the source
// file.
const char* const kAngstrom = "\xC3\x85";
const char* const kDegree = "\xC2\xB0";

std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

bool Bonded(const Atom* a, const Atom* b) {
    return FindBondBetween(a, b) != nullptr;
}

const char* Joint(const Atom& a, const Atom& b) {
    return Bonded(&a, &b) ? "-" : ",";
}

double Angle(const Atom& a, const Atom& vertex, const Atom& c) {
    // Both vectors start at the vertex, so three atoms in a straight line with the vertex between
    // the ends give 180.
    return AngleBetweenVectors(a.GetXYZ() - vertex.GetXYZ(), c.GetXYZ() - vertex.GetXYZ()) * kHoverDegrees;
}

// a comes after b in output order.
bool After(const Atom* a, const Atom* b) {
    return CompareAtomsForOutput(a, b) > 0;
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The atoms in selection order, which the measurements rely on. Null entries are skipped, so the
// result can be shorter than the model's count.
std::vector<Atom*> SelectedAtoms(ViewableModel& model) {
    std::vector<Atom*> atoms;
    const std::int32_t n = model.GetSelectionOrderCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (Atom* a = model.GetSelectedAtom(i)) atoms.push_back(a);
    return atoms;
}

// The angle of three atoms: the atom in both bonded pairs when exactly two pairs are bonded, else `fallback`;
// the ends in their given order reversed.
std::string ThreeAtomAngle(Atom* a, Atom* b, Atom* c, Atom* fallback) {
    const bool ab = Bonded(a, b), bc = Bonded(b, c), ca = Bonded(c, a);
    Atom* vertex = fallback;
    // With exactly two bonds, the vertex is the atom outside the unbonded pair: if a-b and b-c are
    // bonded, `ca` is false and b is taken. A ring of three, or fewer than two bonds, singles out
    // no atom and keeps the fallback.
    if (ab + bc + ca == 2) vertex = !bc ? a : !ca ? b : c;
    if (vertex == a) return FormatAngleText(*c, *a, *b);
    if (vertex == b) return FormatAngleText(*c, *b, *a);
    return FormatAngleText(*b, *c, *a);
}

// The breadth-first bond distance from the start atom of every atom reached (the start itself counts only
// when it is reached again through a neighbour).
std::unordered_map<const Atom*, int> NumberByBondDistance(Atom* start) {
    std::unordered_map<const Atom*, int> level;
    std::vector<Atom*> current{start};
    for (int d = 1; !current.empty(); ++d) {
        std::vector<Atom*> next;
        for (Atom* a : current)
            for (int i = 0; i < a->GetNumBonds(); ++i) {
                Bond* b = a->GetBond(i);
                Atom* o = b ? b->GetOtherAtom(a) : nullptr;
                // emplace refuses an atom that already has a number, which keeps the shortest
                // distance and ends the search in rings. In a chain A-B-C started at A, B gets 1,
                // then A and C get 2.
                if (o && level.emplace(o, d).second) next.push_back(o);
            }
        current.swap(next);
    }
    return level;
}

} // namespace

void AddHoverLine(std::string& text, const std::string& line, std::int32_t& widest,
                  const HoverTextMeasure& measure) {
    if (!text.empty()) text += "\r\n";
    text += line;
    // Without a measure function the width is estimated at 7 per byte, not per character: "C-O:
    // 1.234Å" has 12 bytes, as the last letter takes two, and counts as 84.
    const std::int32_t w = measure ? measure(line) : static_cast<std::int32_t>(line.size()) * 7;
    if (w > widest) widest = w;
}

std::string FormatDistanceText(const Atom& a, const Atom& b) {
    return a.GetSymbol() + Joint(a, b) + b.GetSymbol() + ": " + Fixed(a.GetXYZ().DistanceTo(b.GetXYZ()), 3) +
           kAngstrom;
}

std::string FormatAngleText(const Atom& a, const Atom& vertex, const Atom& c) {
    return a.GetSymbol() + Joint(a, vertex) + vertex.GetSymbol() + Joint(vertex, c) + c.GetSymbol() + ": " +
           Fixed(Angle(a, vertex, c), 1) + kDegree;
}

std::string FormatDihedralText(const Atom& a, const Atom& b, const Atom& c, const Atom& d) {
    const double angle = DihedralAngle(a.GetXYZ(), b.GetXYZ(), c.GetXYZ(), d.GetXYZ()) * kHoverDegrees;
    // Each neighbouring pair gets its own joint, so a comma can stand inside the chain where two
    // atoms are not bonded.
    return a.GetNameWithSerial() + Joint(a, b) + b.GetNameWithSerial() + Joint(b, c) + c.GetNameWithSerial() +
           Joint(c, d) + d.GetNameWithSerial() + ": " + Fixed(angle, 1) + kDegree;
}

std::string BuildAtomHoverText(ViewableModel& model, Atom& atom, std::int32_t& widest,
                               const HoverTextMeasure& measure) {
    const PreferenceSettings& p = *GetPreferenceSettings();
    std::string text;
    if (!p.popupShow) return text;
    // Serial 12, name " CA " and group "ALA" on a carbon give "C(12 [CA], ALA)". A name of blanks
    // alone is left out with its brackets.
    std::string first = atom.GetSymbol() + "(" + std::to_string(atom.GetSerialNumber());
    if (const std::string name = Trim(atom.nameText); !name.empty()) first += " [" + name + "]";
    if (p.popupGroupName && atom.GetParent()) first += ", " + atom.GetParent()->GetName();
    first += ")";
    if (p.popupCartesian) {
        const Point3D& x = atom.GetXYZ();
        first += " (" + Fixed(x.x, 3) + ", " + Fixed(x.y, 3) + ", " + Fixed(x.z, 3) + ")";
    }
    AddHoverLine(text, first, widest, measure);
    if (p.popupAtomType)
        AddHoverLine(text, atom.GetAtomType() ? atom.GetAtomType()->Name : "(no atom type)", widest, measure);
    const std::int32_t formal = atom.GetFormalCharge();
    const double partial = atom.GetPartialCharge();
    // The formal charge is also shown when it is 0 but the partial charge differs: 0 and 0.33 give
    // "Formal charge: 0" and "Delocalized charge: +0.33". Equal charges give at most the formal
    // line. Only the plus needs adding, as negative numbers bring their own sign.
    if (formal != 0 || partial != formal)
        AddHoverLine(text, std::string("Formal charge: ") + (formal > 0 ? "+" : "") + std::to_string(formal),
                     widest, measure);
    if (partial != formal)
        AddHoverLine(text, std::string("Delocalized charge: ") + (partial > 0 ? "+" : "") + Fixed(partial, 2),
                     widest, measure);
    if (p.popupMeasurement) {
        const std::vector<Atom*> s = SelectedAtoms(model);
        Atom* h = &atom;
        // Indexes `s` without a bounds check, so the size test must stand before it in each
        // condition.
        auto among = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                if (s[i] == h) return true;
            return false;
        };
        // Stays empty when nothing fits, as when the only selected atom is the hovered one, or
        // when five atoms are selected; then no line is added.
        std::string line;
        if (s.size() == 1 && s[0] != h) {
            line = FormatDistanceText(*s[0], *h);
        } else if (s.size() == 2 && among(2)) {
            line = FormatDistanceText(*s[1], *s[0]);
        } else if (s.size() == 2) {
            // The hovered atom acts as the third atom, and as the vertex when the bonds do not
            // settle it.
            line = ThreeAtomAngle(s[0], s[1], h, h);
        } else if (s.size() == 3 && among(3)) {
            line = ThreeAtomAngle(s[0], s[1], s[2], h);
        } else if (s.size() == 3) {
            // The hovered atom ends the chain, next to the last selected atom if bonded to it,
            // else next to the second if bonded to that, else next to the first. In the second
            // case the first atom precedes the second if those two are bonded; otherwise the third
            // does.
            if (Bonded(s[2], h))
                line = FormatDihedralText(*s[0], *s[1], *s[2], *h);
            else if (Bonded(s[1], h))
                line = Bonded(s[1], s[0]) ? FormatDihedralText(*s[2], *s[0], *s[1], *h)
                                          : FormatDihedralText(*s[0], *s[2], *s[1], *h);
            else
                line = FormatDihedralText(*s[2], *s[1], *s[0], *h);
        } else if (s.size() == 4 && among(4)) {
            line = FormatDihedralText(*s[3], *s[2], *s[1], *s[0]);
        }
        if (!line.empty()) AddHoverLine(text, line, widest, measure);
    }
    return text;
}

std::string BuildBondHoverText(ViewableModel& model, Bond& bond, std::int32_t& widest,
                               const HoverTextMeasure& measure) {
    const PreferenceSettings& p = *GetPreferenceSettings();
    std::string text;
    if (!p.popupShow) return text;
    Atom* A = bond.GetAtom1();
    Atom* B = bond.GetAtom2();
    if (!A || !B) return text;
    // Only the title uses this order; a tie keeps atom 1 first.
    const bool aFirst = CompareAtomsForOutput(A, B) <= 0;
    AddHoverLine(text, (aFirst ? A : B)->GetNameWithSerial() + "-" + (aFirst ? B : A)->GetNameWithSerial(),
                 widest, measure);
    if (p.popupBondLength)
        AddHoverLine(text, "Length: " + Fixed(A->GetXYZ().DistanceTo(B->GetXYZ()), 3) + kAngstrom, widest,
                     measure);
    // Order 0 suppresses the "Delocalized" line as well, since that test is nested here.
    if (p.popupBondOrder && bond.GetOrder() != 0) {
        static const char* const names[] = {"Single", "Double", "Triple", "Quadruple"};
        const int order = bond.GetOrder();
        AddHoverLine(text, std::string("Order: ") + (order >= 1 && order <= 4 ? names[order - 1] : "Unknown"),
                     widest, measure);
        if (bond.IsDelocalized()) AddHoverLine(text, "Delocalized", widest, measure);
    }
    if (p.popupMeasurement) {
        std::vector<Atom*> extra;
        // The bond's own ends do not count as extra atoms, so selecting them changes nothing. One
        // extra atom gives an angle, two a dihedral, any other number no measurement.
        for (Atom* a : SelectedAtoms(model))
            if (a != A && a != B) extra.push_back(a);
        std::string line;
        if (extra.size() == 1) {
            Atom* M = extra[0];
            // The vertex is an end of the bond, never M. If M is bonded to neither end, the bond's
            // atoms stay together in output order, and M goes in front only if it precedes both:
            // with the bond at places 3 and 5 and M at 4, the text runs 3, 5, 4.
            auto inOrder = [](Atom* x, Atom* y) { return CompareAtomsForOutput(x, y) <= 0; };
            if (Bonded(M, A))
                line = inOrder(M, B) ? FormatAngleText(*M, *A, *B) : FormatAngleText(*B, *A, *M);
            else if (Bonded(M, B))
                line = inOrder(M, A) ? FormatAngleText(*M, *B, *A) : FormatAngleText(*A, *B, *M);
            else if (After(A, B))
                line = After(B, M) ? FormatAngleText(*M, *B, *A) : FormatAngleText(*B, *A, *M);
            else
                line = After(A, M) ? FormatAngleText(*M, *A, *B) : FormatAngleText(*A, *B, *M);
        } else if (extra.size() == 2) {
            Atom* X = extra[0];
            Atom* Y = extra[1];
            // The order of the tests matters, as an extra atom may be bonded to both ends. With Y
            // on A and X on B the bond is the middle pair, X-B-A-Y; with Y on A alone the chain is
            // B-A-Y-X, whether or not X is bonded to Y. Of the two middle atoms, the earlier in
            // output order is written first.
            const bool yA = Bonded(Y, A), yB = Bonded(Y, B), xA = Bonded(X, A), xB = Bonded(X, B);
            if (yA && xB)
                line = After(A, B) ? FormatDihedralText(*X, *B, *A, *Y) : FormatDihedralText(*Y, *A, *B, *X);
            else if (yA)
                line = After(Y, A) ? FormatDihedralText(*B, *A, *Y, *X) : FormatDihedralText(*X, *Y, *A, *B);
            else if (yB && xA)
                line = After(B, A) ? FormatDihedralText(*X, *A, *B, *Y) : FormatDihedralText(*Y, *B, *A, *X);
            else if (yB)
                line = After(Y, B) ? FormatDihedralText(*A, *B, *Y, *X) : FormatDihedralText(*X, *Y, *B, *A);
            else if (xA)
                line = After(X, A) ? FormatDihedralText(*B, *A, *X, *Y) : FormatDihedralText(*Y, *X, *A, *B);
            else if (xB)
                line = After(X, B) ? FormatDihedralText(*A, *B, *X, *Y) : FormatDihedralText(*Y, *X, *B, *A);
            else {
                // Neither extra atom touches the bond, so the nearer one by bond count from B is
                // put next to B. The search does not stop at A, so atoms beyond A are found too.
                const std::unordered_map<const Atom*, int> level = NumberByBondDistance(B);
                const auto xi = level.find(X), yi = level.find(Y);
                const bool xr = xi != level.end(), yr = yi != level.end();
                if (xr || yr) {
                    // An unreached atom counts as farther than a reached one, and at equal
                    // distance Y is taken.
                    Atom* P = !xr ? Y : !yr ? X : (xi->second < yi->second ? X : Y);
                    Atom* Q = P == X ? Y : X;
                    line = FormatDihedralText(*A, *B, *P, *Q);
                } else {
                    // E holds the later extra atom first, K the earlier bond atom first, so the
                    // earlier atom of each pair lands in the middle. Extra atoms at places 2 and 7
                    // with a bond at 4 and 5 give 7, 2, 4, 5.
                    Atom* E[2] = {After(X, Y) ? X : Y, After(X, Y) ? Y : X};
                    Atom* K[2] = {After(A, B) ? B : A, After(A, B) ? A : B};
                    line = After(K[0], E[1]) ? FormatDihedralText(*E[0], *E[1], *K[0], *K[1])
                                             : FormatDihedralText(*K[1], *K[0], *E[1], *E[0]);
                }
            }
        }
        if (!line.empty()) AddHoverLine(text, line, widest, measure);
    }
    return text;
}
