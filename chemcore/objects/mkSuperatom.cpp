/*
 * Keeps a group's inner molecule and the links that tie it to the surrounding molecule in step
 * through copying, renumbering, layout and binding. A link pairs one outer atom number with two
 * inner ones, so the outer renumbering methods and RenumberInnerRefs touch different fields.
 * FitToOuterMolecule first completes missing connection points, then scales, moves and turns the
 * inner molecule. CheckBinding compares the links with the outer adjacency and may call
 * BindToSoleNeighbour to create a missing link, while RootAt rewrites the outer side of the links
 * from that adjacency.
 */
#include "chemcore/objects/mkSuperatom.h"

#include <cmath>
#include <ctime>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkRandom.h"

namespace {

std::uint32_t TimeSeed() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

bool IsOccupied(const mkMolecule& molecule, int i) {
    return i >= 0 && i < molecule.GetNA() && molecule.GetAtom(i) != nullptr;
}

// A number the table does not cover becomes -1, so a stale reference reads as unknown instead of
// naming some other atom. With the table {2, -1, 0}, 0 becomes 2, while 1 and 5 both become -1.
std::int32_t Renumbered(std::int32_t number, const mkNumberTable& table) {
    if (number == -1) return -1;
    if (number < 0 || static_cast<std::size_t>(number) >= table.size()) return -1;
    return table[static_cast<std::size_t>(number)];
}

} // namespace

mkSuperatom::SeedSourceFn mkSuperatom::s_seedSource = &TimeSeed;

mkSuperatom::mkSuperatom() : mkAtom(kmkElemSuperatom) {}

mkSuperatom::mkSuperatom(mkMolecule& molecule, std::int32_t anchor, bool takeOver)
    : mkAtom(kmkElemSuperatom), m_aExternalAnchorAtom(anchor) {
    if (takeOver)
        m_innerMol.Swap(molecule);
    else
        m_innerMol.Assign(molecule);
}

// The base starts as a default atom because CopyFrom copies the atom members itself.
mkSuperatom::mkSuperatom(const mkSuperatom& other) : mkAtom() {
    CopyFrom(other);
}

mkSuperatom& mkSuperatom::operator=(const mkSuperatom& other) {
    CopyFrom(other);
    return *this;
}

mkSuperatom::~mkSuperatom() = default;

mkAtom* mkSuperatom::Clone() const {
    return new mkSuperatom(*this);
}

void mkSuperatom::CopyFrom(const mkSuperatom& other) {
    if (this == &other) return;
    mkAtom::CopyFrom(other);
    m_innerMol.Assign(other.m_innerMol);
    m_aExternalAnchorAtom = other.m_aExternalAnchorAtom;
    m_links = other.m_links;
}

void mkSuperatom::Swap(mkSuperatom& other) {
    if (this == &other) return;
    m_innerMol.Swap(other.m_innerMol);
    std::swap(m_aExternalAnchorAtom, other.m_aExternalAnchorAtom);
    m_links.swap(other.m_links);
}

// A link has room for one outer atom, so it follows the first member of the replacement set: with
// {4, 9}, a link to the replaced atom now names 4. The superatom's own anchor is not touched.
void mkSuperatom::ReplaceAtomRef(int atom, const mkSet& replacement) {
    const int first = replacement.Next(-1);
    for (mkSuperatomLink& link : m_links)
        if (link.aExternalConnectingAtom == atom) link.aExternalConnectingAtom = first;
}

// Numbers that are not in the map stay as they are, unlike in RenumberAtomRefs, where an uncovered
// number is lost to -1.
void mkSuperatom::RenumberAtomRefsByMap(const mkNumberMap& map) {
    auto follow = [&map](std::int32_t& number) {
        const auto found = map.find(number);
        if (found != map.end()) number = found->second;
    };
    follow(m_aExternalAnchorAtom);
    for (mkSuperatomLink& link : m_links)
        follow(link.aExternalConnectingAtom);
}

void mkSuperatom::RenumberAtomRefs(const mkNumberTable& table) {
    m_aExternalAnchorAtom = Renumbered(m_aExternalAnchorAtom, table);
    for (mkSuperatomLink& link : m_links)
        link.aExternalConnectingAtom = Renumbered(link.aExternalConnectingAtom, table);
}

void mkSuperatom::RenumberInnerRefs(const mkNumberTable& table) {
    for (mkSuperatomLink& link : m_links) {
        link.aInternalConnectingAtom = Renumbered(link.aInternalConnectingAtom, table);
        link.aInternalAnchorAtom = Renumbered(link.aInternalAnchorAtom, table);
    }
}

bool mkSuperatom::IsConnectionPointsOnly() const {
    for (int i = 0; i < m_innerMol.GetNA(); ++i) {
        const mkAtom* atom = m_innerMol.GetAtom(i);
        // Empty atom slots are passed over, so a molecule with nothing but empty slots also counts
        // as points only.
        if (atom != nullptr && atom->m_type != kmkElemConnectionPoint) return false;
    }
    return true;
}

bool mkSuperatom::IsInternallyValid(mkErrDest errors) const {
    // A group of connection points alone has no real atom to anchor to, so its links are accepted
    // without being looked at.
    if (IsConnectionPointsOnly()) return true;
    for (const mkSuperatomLink& link : m_links) {
        if (!IsOccupied(m_innerMol, link.aInternalAnchorAtom))
            return mkDeliverError(errors, new mkErr(kmkErrNicknameBadAtom, link.aInternalAnchorAtom));
        if (!IsOccupied(m_innerMol, link.aInternalConnectingAtom))
            return mkDeliverError(errors, new mkErr(kmkErrNicknameBadAtom, link.aInternalConnectingAtom));
        // This read relies on the occupancy test just before it, so the order of the checks
        // matters.
        const std::int32_t element = m_innerMol.GetAtom(link.aInternalConnectingAtom)->m_type;
        if (element != kmkElemConnectionPoint)
            return mkDeliverError(errors, new mkErr("Internal connecting atom [%d] not typed correctly [%d]",
                                                    link.aInternalConnectingAtom, element));
    }
    return true;
}

bool mkSuperatom::EnsureConnectionPoints() {
    if (IsConnectionPointsOnly()) {
        // A group that already has atom slots is left alone even if it has fewer points than
        // links. Otherwise each link gets its own point at the origin, without a bond, since there
        // is no anchor atom to bond to.
        if (m_innerMol.GetNA() > 0 || m_links.empty()) return false;
        for (std::size_t i = 0; i < m_links.size(); ++i)
            m_links[i].aInternalConnectingAtom =
                m_innerMol.AppendAtom(mkNewAtom(kmkElemConnectionPoint, 0, 0, 0));
        m_innerMol.InvalidatePerception();
        return true;
    }
    bool added = false;
    for (mkSuperatomLink& link : m_links) {
        // Only -1 counts as missing. A link that holds a wrong number is skipped here and is left
        // for IsInternallyValid to report.
        if (link.aInternalConnectingAtom != -1) continue;
        // A connection point can only be placed next to an existing anchor.
        if (!IsOccupied(m_innerMol, link.aInternalAnchorAtom)) continue;
        const Point3D position = mkFreeNeighborPosition(m_innerMol, link.aInternalAnchorAtom);
        const int point =
            m_innerMol.AppendAtom(mkNewAtom(kmkElemConnectionPoint, position.x, position.y, 0.0));
        link.aInternalConnectingAtom = point;
        // The bond to the anchor is what later lets BindToSoleNeighbour find the internal anchor
        // as the point's one neighbour.
        mkBond* bond = mkNewBond(point, link.aInternalAnchorAtom, kmkOrderSingle);
        bond->SetGStereo(kmkGStereoWavyCut);
        m_innerMol.AppendBond(bond);
        added = true;
    }
    if (added) m_innerMol.InvalidatePerception();
    return added;
}

bool mkSuperatom::FitToOuterMolecule(mkMolecule& outer) {
    const bool ensured = EnsureConnectionPoints();
    // With nothing but connection points there is no group to lay out, so the result only tells
    // whether points were added.
    if (IsConnectionPointsOnly()) return ensured;
    // Everything below places the group onto the superatom's own position: without a valid anchor there
    // is no place to fit it to.
    if (!IsOccupied(outer, m_aExternalAnchorAtom)) return false;
    const Point3D anchorPosition = outer.GetAtom(m_aExternalAnchorAtom)->GetXYZ();

    // A single atom has neither a bond length nor a direction, so it is simply put on the
    // superatom's position.
    if (m_innerMol.GetNA() == 1) {
        if (m_innerMol.GetAtom(0) == nullptr) return false;
        m_innerMol.AtomXYZ(0) = anchorPosition;
        return true;
    }

    const double d = outer.MeanBondLength(nullptr);
    double e = m_innerMol.MeanBondLength(nullptr);
    bool result = false;
    // A mean bond length of practically zero cannot be scaled, so the atoms first get scattered
    // coordinates.
    if (e <= 2e-50) {
        mkRandom random{s_seedSource(), 0, 20};
        for (int i = 0; i < m_innerMol.GetNA(); ++i) {
            if (m_innerMol.GetAtom(i) == nullptr) continue;
            const int r = random.Draw();
            const int r2 = random.Draw();
            // The sign alternates so that the atoms do not fall on one line: atom 3 lands near
            // (300, 300) and atom 4 near (400, -400), each shifted by its random draws. The length
            // 100 set afterwards is nominal, not measured.
            const double sign = (i % 2 == 1) ? 1.0 : -1.0;
            Point3D& p = m_innerMol.AtomXYZ(i);
            p.x = r + 100.0 * i;
            p.y = r2 + sign * 100.0 * i;
        }
        e = 100.0;
        result = true;
    }
    // Without a usable length on both sides no factor exists, so the group is neither scaled nor
    // moved; true then means only that it was scattered.
    if (d <= 1e-50 || e <= 1e-50) return result;
    // An outer length of 30 and an inner length of 15 give the factor 2. Scaling works from the
    // origin and shifts the whole group, so the move onto the anchor has to come after it.
    const double factor = d / e;
    for (int i = 0; i < m_innerMol.GetNA(); ++i)
        if (m_innerMol.GetAtom(i) != nullptr) m_innerMol.AtomXYZ(i) *= factor;

    // The first link alone decides place and direction; further links have no influence on the
    // layout.
    if (!m_links.empty()) {
        const mkSuperatomLink& link = m_links.front();
        if (IsOccupied(m_innerMol, link.aInternalAnchorAtom)) {
            mkTranslateAtoms(
                m_innerMol, anchorPosition - m_innerMol.GetAtom(link.aInternalAnchorAtom)->GetXYZ(), nullptr);
            if (IsOccupied(m_innerMol, link.aInternalConnectingAtom) &&
                IsOccupied(outer, link.aExternalConnectingAtom)) {
                // The group turns about its internal anchor, which stays where the move has put
                // it, until its connection point lies in the direction of the outer neighbour.
                const double inner = mkNormalizeAngle(
                    DirectionAngle2D(m_innerMol, link.aInternalAnchorAtom, link.aInternalConnectingAtom));
                const double outerAngle = mkNormalizeAngle(
                    DirectionAngle2D(outer, m_aExternalAnchorAtom, link.aExternalConnectingAtom));
                mkRotateAtoms2D(m_innerMol, m_innerMol.GetAtom(link.aInternalAnchorAtom)->GetXYZ(),
                                mkAngleDifference(outerAngle, inner), nullptr);
            }
        }
    }
    m_innerMol.InvalidatePerception();
    return true;
}

bool mkSuperatom::BindToSoleNeighbour(mkMolecule& outer, int number) {
    // Existing links are a reason to refuse, so a repeated call cannot add a second link.
    if (!m_links.empty() || !IsOccupied(outer, number)) return false;
    mkAdj* adj = outer.GetAdj();
    if (adj == nullptr || number >= adj->GetNumAtoms() || adj->GetNumNeighbors(number) != 1) return false;
    mkAdj* inner = m_innerMol.GetAdj();
    if (inner == nullptr) return false;
    int point = -1;
    for (int i = 0; i < m_innerMol.GetNA() && i < inner->GetNumAtoms(); ++i) {
        const mkAtom* atom = m_innerMol.GetAtom(i);
        if (atom == nullptr || atom->m_type != kmkElemConnectionPoint) continue;
        if (point != -1) return false; // more than one connection point: ambiguous
        point = i;
    }
    if (point == -1 || inner->GetNumNeighbors(point) != 1) return false;
    // If outer atom 5 is bonded only to atom 3, and inner point 4 only to inner atom 0, the link
    // becomes external 3, connecting 4, anchor 0. The superatom's own anchor number is not set
    // here.
    mkSuperatomLink link;
    link.aExternalConnectingAtom = adj->GetNeighbor(number, 0);
    link.aInternalConnectingAtom = point;
    link.aInternalAnchorAtom = inner->GetNeighbor(point, 0);
    m_links.push_back(link);
    return true;
}

bool mkSuperatom::CheckBinding(mkMolecule& outer, bool allowFix, mkErrDest errors, bool* fixed) {
    if (fixed != nullptr) *fixed = false;
    if (m_aExternalAnchorAtom == -1) return mkDeliverErrorText(errors, "Nickname not rooted in external mol");
    if (m_aExternalAnchorAtom < 0 || m_aExternalAnchorAtom >= outer.GetNA())
        return mkDeliverError(errors, new mkErr(kmkErrNicknameBadAtom, m_aExternalAnchorAtom));
    const mkAtom* self = outer.GetAtom(m_aExternalAnchorAtom);
    if (self == nullptr || !self->IsSuperatom()) return mkDeliverErrorText(errors, "Nickname lost");

    mkAdj* adj = outer.GetAdj();
    if (adj == nullptr || m_aExternalAnchorAtom >= adj->GetNumAtoms())
        return mkDeliverErrorText(errors, "Nickname has wrong number of connections");
    const int neighbours = adj->GetNumNeighbors(m_aExternalAnchorAtom);
    // Link count and neighbour count must agree before the loop below may use one index for both.
    // The repair works only for a superatom with no links and one neighbour, because
    // BindToSoleNeighbour refuses the rest.
    if (neighbours != NumLinks()) {
        if (!allowFix || !BindToSoleNeighbour(outer, m_aExternalAnchorAtom))
            return mkDeliverErrorText(errors, "Nickname has wrong number of connections");
        if (fixed != nullptr) *fixed = true;
    }

    // Comparing sets makes the order of the links irrelevant: links to 3 and 7 match neighbours 7
    // and 3. Two links to the same atom collapse into one member and fail against two different
    // neighbours.
    mkSet external(outer.GetNA());
    mkSet bonded(outer.GetNA());
    for (int i = 0; i < NumLinks(); ++i) {
        mkSuperatomLink& link = m_links[static_cast<std::size_t>(i)];
        if (!IsOccupied(outer, link.aExternalConnectingAtom)) {
            // Only with one link and one neighbour is it certain which atom the lost reference
            // meant.
            if (!allowFix || NumLinks() != 1 || neighbours != 1)
                return mkDeliverErrorText(errors, "Nickname lacks external connection point");
            link.aExternalConnectingAtom = adj->GetNeighbor(m_aExternalAnchorAtom, 0);
            if (fixed != nullptr) *fixed = true;
        }
        external.SetMember(link.aExternalConnectingAtom);
        bonded.SetMember(adj->GetNeighbor(m_aExternalAnchorAtom, i));
    }
    if (external.IsEqual(bonded)) return true;
    return mkDeliverError(errors, new mkErr(kmkErrNicknameBinding));
}

bool mkSuperatom::RootAt(mkMolecule& outer, int number) {
    if (!IsOccupied(outer, number)) return false;
    mkAdj* adj = outer.GetAdj();
    if (adj == nullptr || number >= adj->GetNumAtoms()) return false;
    // This comes before the count check so that a link created here also gets its external atom in
    // the loop below.
    if (m_links.empty()) BindToSoleNeighbour(outer, number);
    const int neighbours = adj->GetNumNeighbors(number);
    // Surplus neighbours are accepted: two links on an atom with three neighbours take the first
    // two, in adjacency order.
    if (neighbours < NumLinks()) return false;
    m_aExternalAnchorAtom = number;
    for (int i = 0; i < NumLinks(); ++i)
        m_links[static_cast<std::size_t>(i)].aExternalConnectingAtom = adj->GetNeighbor(number, i);
    return true;
}

void mkSuperatom::Dump(int flags, int rgroupArg) const {
    mkOutput& out = mkCoreOutput();
    // The discard destination keeps a dump of a faulty group from raising error reports; it just
    // prints F.
    out.PutText("IsInternallyValid = ").PutChar(IsInternallyValid(kmkErrDest_Discard) ? 'T' : 'F');
    out.PutText(";  External anchor atom = ").PutInt(m_aExternalAnchorAtom).PutChar('\n');
    if (m_links.empty()) {
        out.PutText("(No links)\n");
    } else {
        out.PutText("Link#  Intern_Anchor  External_Conn  (Internal_Conn)\n");
        for (int i = 0; i < NumLinks(); ++i) {
            const mkSuperatomLink& link = GetLink(i);
            out.Printf("%4d  %12d  %12d  %13d", i, link.aInternalAnchorAtom, link.aExternalConnectingAtom,
                       link.aInternalConnectingAtom);
            out.PutChar('\n');
        }
    }
    m_innerMol.Dump(flags, rgroupArg);
}
