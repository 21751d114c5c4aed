// The working object that a label expansion, a rebuild or a compound insertion shares: it takes over the
// atoms that go with the replaced ones, renumbers the new atoms, remembers where every atom was before
// building started, gives each new atom its internal-coordinate values (from the substructure it came from,
// the remembered positions or standard values) and orders and places the new atoms with the label builders.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/building/CalcSortBuilder.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;
class ICompound;

// The label builders' order key for an atom at list position `index`: (65535 - index) x 8192, held at 0
// for positions from 65535 on (and at the top for a negative position) so that it never wraps.
std::uint32_t LabelOrderKey(std::int32_t index);

// The ordering of atoms made by a label expansion: atoms that stay come before atoms being replaced,
// new atoms follow the order of the atoms they stand for (or, with labelOrder, their own list order),
// and an atom of the same label unit as the atom proposing it is preferred, more so when that atom
// already has placed neighbours of the unit. References are taken from one unit's stored geometry where
// they can be, and only a unit's atoms are tested for lying on a line (the others have provisional places).
class CalcSortExpandLabelBuilder : public CalcSortBuilder {
public:
    using CalcSortBuilder::CalcSortBuilder;
    std::uint32_t GetPriority(Atom* atom, Atom* from) override;
    bool IsCollinearReference(Atom* candidate, Atom* a, Atom* b) override;
    bool CompareReferenceBonds(Atom* candidate, Atom* current, Atom* atom, std::int32_t kind,
                               bool& tie) override;
};

// The builder of the first atom of a placement: no reference of its is tested for lying on a line.
class CalcSortExpandLabelFirstAtomBuilder : public CalcSortExpandLabelBuilder {
public:
    using CalcSortExpandLabelBuilder::CalcSortExpandLabelBuilder;
    bool IsCollinearReference(Atom*, Atom*, Atom*) override { return false; }
};

class LabelExpansionContext : public InternalCoordinateBuilder {
public:
    static constexpr double kUnset = 181.0;

    // Bound to the model; keeps the model's automatic-rectification byte as it was.
    explicit LabelExpansionContext(ConnectionTable& model);

    ConnectionTable& Model() const { return *GetModel(); }
    std::int32_t GetMode() const { return m_mode; }

    // Passes over the leading entries of `attachTo` whose atoms still have bonds; from the first entry
    // whose atom has none, every remaining entry is appended to `replaced` and its atom marked for
    // deletion, and `attachTo` is cut back to the entries passed over. Atoms that hung only on the replaced
    // atoms (a hydrogen on a replaced carbon) so go with them. Every call starts at the list's head.
    // Indices outside the model are dropped.
    void MarkReplacedAtoms(std::vector<std::int32_t>& replaced, std::vector<std::int32_t>& attachTo);
    // Gives the atoms from `firstNew` on that have no serial number the free numbers from `start` on: first
    // the ordinary atoms, then hydrogens, dummies and lone pairs, each class in model order. A number held
    // by an atom that stays (its replaced mark clear) is not given again.
    void RenumberNewAtoms(std::int32_t firstNew, std::int32_t start);
    // The force-field types the compound names for its atoms, looked up in the building atom-type table,
    // on the atoms from `firstNew` on; a name the table lacks leaves its atom untyped.
    ErrCode ApplyStoredAtomTypes(const ICompound& compound, std::int32_t firstNew);

    // Places and orders the new atoms from `firstNew` on: the selection bytes go to them, the positions
    // are recorded, and (when `needsPlacing`) PlaceExpandedAtoms runs from list position `start`; then the
    // replaced atoms are removed (with `remove`) and, unless `keepStructure`, the fragment starts rebuilt.
    ErrCode BuildNewAtoms(std::int32_t firstNew, std::int32_t start, bool remove, bool keepStructure,
                          bool needsPlacing, bool onlyWhenAttached, bool labelOrder);

    // --- recorded geometry: every atom's position when RecordAtomPositions ran; 181.0 when unset ---
    void RecordAtomPositions();
    bool HasRecordedPositions() const { return !m_recorded.empty(); }
    // The position the atom was recorded at; false (and `at` unchanged) when it was not.
    bool RecordedPosition(const Atom* atom, Point3D& at) const;
    double RecordedDistance(const Atom* a, const Atom* b) const;
    double RecordedAngle(const Atom* a, const Atom* b, const Atom* c) const;
    // Unset as well when three consecutive positions lie on a line (the dihedral is not defined there).
    double RecordedDihedral(const Atom* a, const Atom* b, const Atom* c, const Atom* d) const;
    // +1 or -1: the side of the plane b, c, d (in the order of a second-angle definition: a's distance,
    // angle and third reference) on which a lies; 3 when a position is missing.
    std::int32_t RecordedSide(const Atom* a, const Atom* b, const Atom* c, const Atom* d) const;
    // The distance of a pair of label atoms from the recorded positions of their unit (through their
    // origin atoms where needed); unset when the pair shares no unit.
    double LabelDistance(const Atom* a, const Atom* b) const;

    // --- values stored with the substructure an atom came from; unset (or 3 for a side) without one ---
    double StoredSubstructureAngle(const Atom* a, const Atom* b, const Atom* c) const;
    double StoredSubstructureDihedral(const Atom* a, const Atom* b, const Atom* c, const Atom* d) const;
    std::int32_t StoredSubstructureSide(const Atom* a, const Atom* b, const Atom* c, const Atom* d) const;

    // Gives a new atom whose references are chosen the values of its definition. Without `sideFallback` an
    // undecided side stays 3 for the placement to resolve.
    void AssignLabelValues(Atom* atom, bool sideFallback);

    // --- the placement run ---
    // Orders the whole model with a plain building order and measures every atom's values. Null.
    Atom* OrderAllAtoms();
    // Orders, defines and places the atoms from list position `first` on (see the .cpp). Null.
    Atom* PlaceExpandedAtoms(std::int32_t first, bool onlyWhenAttached, bool labelOrder);
    // Turns the new atoms (from `firstNew`) about their free single bonds where the placement left them
    // crowding other atoms: each dihedral was chosen without looking at the rest of the molecule.
    void RelieveCrowding(std::int32_t firstNew);
    // Opens the angle between the two heavy atoms of every new CH2 carbon (the new atoms carry the selection
    // mark) outside rings where the groups on it crowd each other: the side of only new atoms turns in the
    // angle's plane to the opening at which the force field's bending of the C-C-C and H-C-H angles and the
    // van der Waals energy of the atoms about the centre are lowest, and the hydrogens follow at the
    // tetrahedral angle to both heavy atoms.
    void OpenCrowdedCentres();
    // Measures again the parts of the atom's definition whose atom pairs fail `keep` (by default: the two
    // atoms are joined by a shown bond).
    using PairTest = std::function<bool(const Atom*, const Atom*)>;
    void RemeasureChangedValues(Atom* atom, const PairTest& keep = {});
    // The dihedral of a new atom that no recorded or stored value gives (ChooseDihedral, with this build's
    // alternation of arbitrary signs).
    void ChooseLabelDihedral(Atom* atom);

private:
    // The standard angle at `vertex` of a new definition, or the stored substructure angle.
    double LabelAngle(Atom* atom, Atom* vertex, Atom* end, bool fromRecorded, bool& recorded);
    std::unordered_map<const Atom*, Point3D> m_recorded;
    std::int32_t m_mode = 0;
    // The alternation of the arbitrary dihedrals' signs over this build (ChooseDihedral).
    bool m_flipNextArbitrary = false;
};

// Clears every replacement atom's origin link and removes the atoms that carry the replaced mark; nothing
// without `remove`.
void RemoveMarkedAtoms(ConnectionTable& model, bool remove);
// When the new atoms (from `firstNew` on) are not bonded to the old ones, moves them beside the old ones:
// their smallest x 4.0 beyond the old atoms' largest x, their mean y and z 0. A new atom built from an old
// one loses its references.
void PlaceBesideExisting(ConnectionTable& model, std::int32_t firstNew);
// The same for the given new atoms (wherever the building order put them).
void PlaceBesideExisting(ConnectionTable& model, const std::vector<Atom*>& added);
