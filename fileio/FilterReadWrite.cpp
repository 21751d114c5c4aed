/*
 * Moves molecular structures between streams, file records and the model, in both directions. On
 * reading, OpenFile hands its stream to OpenStream, ReadModel has the filter's ReadRecord fill a
 * ModelFileRecord, and BuildModelFromRecord turns that record into atoms, bonds, types and residue
 * groups; text for the chemistry core goes through an mkMolecule instead. On writing, WriteModel
 * calls BeginWrite, FillRecord and WriteRecord in that order, each only if the one before gave 0.
 * ReadModel and WriteModel switch a shared decimal separator to '.' and put it back. Failure texts
 * sit in a shared stored error, so a text still needed must be copied before the next error is
 * stored.
 */
#include "fileio/FilterReadWrite.h"

#include "model/geometry/InternalCoordinateBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "chemcore/objects/mkMolecule.h"
#include "compat/text/Text.h"
#include "fileio/AtomTyping.h"
#include "fileio/HVWFilter.h"
#include "fileio/ModelBuildGuard.h"
#include "fileio/ReadErrors.h"
#include "fileio/VrtFilter.h"
#include "fileio/coreio/vrtMkmolRead.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/building/ElementCharges.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "model/standins/ModelConvertor.h"
#include "parameters/ParameterSet.h"
#include "platform/DecimalSeparator.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"
#include "platform/TextLineReader.h"

namespace {

// Degrees per radian: cell angles are kept in degrees and divided by this before each sine or
// cosine.
constexpr double kRadiansToDegrees = 57.29577951308232;

// The stored code of an error raised by the reader of the core road.
constexpr ErrCode kCoreReadError = 6537;
// The stored code of a structure that was read but could not be taken into the model (its 3D build ran out
// of time or failed): the file's format is not in question.
constexpr ErrCode kModelImportError = 6538;

// Sets '.' as the decimal separator for one read or write and restores the previous one.
class DecimalSeparatorScope {
public:
    // The old separator is saved before '.' is set, and the destructor puts it back on every way
    // out, early error returns included.
    DecimalSeparatorScope() : saved_(GetDecimalSeparator()) { SetDecimalSeparator('.'); }
    ~DecimalSeparatorScope() { SetDecimalSeparator(saved_); }

private:
    char saved_;
};

// Asks the element records first and the periodic table second. The table is loaded on first need,
// and without one an unrecorded symbol counts as unknown.
bool IsKnownElement(const std::string& symbol) {
    if (FindElementRecord(symbol)) return true;
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(symbol) > 0;
}

// "CA" is not an element but "C" is: a two-letter text that is no symbol becomes its first letter's element.
std::string ElementSymbolOf(const std::string& text) {
    if (text.size() == 2 && !IsKnownElement(text)) {
        const std::string first = text.substr(0, 1);
        if (IsKnownElement(first)) return first;
    }
    // A known two-letter symbol, a text of another length, and a two-letter text whose first
    // letter is no element either all come back unchanged.
    return text;
}

std::int32_t LeadingInteger(const std::string& text) {
    return StringToInt(text);
}

// Record bond atoms and z-matrix references must name record atoms; negative values name none.
ErrCode CheckRecordReferences(const ModelFileRecord& record) {
    const std::int32_t n = record.atomCount;
    // The list may be shorter or longer than the atom count; only entries that belong to an atom
    // are checked.
    for (std::size_t i = 0; i < record.zMatrix.size() && i < static_cast<std::size_t>(n); ++i) {
        const ZMatrixEntry& z = record.zMatrix[i];
        const std::int32_t refs[3] = {z.distanceAtom, z.angleAtom, z.thirdAtom};
        // Parallel to refs: fields[k] is the field number reported when refs[k] is out of range,
        // with the atom counted from 1.
        const int fields[3] = {8, 10, 12};
        for (int k = 0; k < 3; ++k)
            if (refs[k] >= n) return ReportAtomReadError(static_cast<std::int32_t>(i) + 1, fields[k], 9);
    }
    // An empty first list means the record lists no bonds, whatever bondCount says;
    // BuildModelFromRecord uses the same test before it walks the bonds.
    if (record.bondAtoms1.empty()) return 0;
    // Both lists must cover bondCount, because the loop below and the bond loop of
    // BuildModelFromRecord index them without a bounds check.
    if (record.bondAtoms1.size() < static_cast<std::size_t>(record.bondCount) ||
        record.bondAtoms2.size() < static_cast<std::size_t>(record.bondCount))
        return ReportReadError(34, 7, 4);
    for (std::int32_t j = 0; j < record.bondCount; ++j) {
        if (record.bondAtoms1[static_cast<std::size_t>(j)] >= n) return ReportBondReadError(j + 1, 15, 9);
        if (record.bondAtoms2[static_cast<std::size_t>(j)] >= n) return ReportBondReadError(j + 1, 16, 9);
    }
    return 0;
}

// An index past the end is ignored, so the bond loop can call this for optional per-bond lists
// that are empty or shorter than the atom lists.
void EraseAt(std::vector<std::int32_t>& list, std::size_t k) {
    if (k < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
}
void EraseAt(std::vector<std::uint8_t>& list, std::size_t k) {
    if (k < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
}

// Whether the atom's bonds reach the neutral valence of its element (in half-bond units). The charge is left
// out: a reader derives it from the bonds, so an O of one bond without its H would count as a full O-.
bool HasFullValence(const Atom& atom) {
    // Each real bond adds twice its order, so a bond of order 1 counts 2 and one of order 2 counts
    // 4, in the units GetValenceUnits answers in.
    int units = 0;
    for (int b = 0; b < atom.GetNumBonds(); ++b)
        if (atom.GetBond(b)->IsRealBond()) units += 2 * atom.GetBond(b)->GetOrder();
    // An atom without real bonds is never full, even if its element's neutral valence is zero.
    return units > 0 && units >= GetValenceUnits(atom.GetSymbol(), 0);
}

} // namespace

// --- crystal cells ---

ErrCode InitUnitCell(UnitCell& cell) {
    // The range is tested in negated form so that an angle that is not a number fails too; a plain
    // "<= 0 or >= 180" would let it through.
    if (!(cell.alpha > 0 && cell.alpha < 180)) return SetErrorTextFromList(kErrCodeCustomMessage, 7492, 0);
    if (!(cell.beta > 0 && cell.beta < 180)) return SetErrorTextFromList(kErrCodeCustomMessage, 7493, 0);
    if (!(cell.gamma > 0 && cell.gamma < 180)) return SetErrorTextFromList(kErrCodeCustomMessage, 7494, 0);
    cell.present = 1;
    cell.cosAlpha = std::cos(cell.alpha / kRadiansToDegrees);
    cell.cosBeta = std::cos(cell.beta / kRadiansToDegrees);
    cell.cosGamma = std::cos(cell.gamma / kRadiansToDegrees);
    cell.sinGamma = std::sin(cell.gamma / kRadiansToDegrees);
    // The sine divides both terms below, so it must not be zero.
    if (cell.sinGamma == 0) return SetErrorTextFromList(kErrCodeCustomMessage, 7494, 0);
    // The y share of the c axis, with a laid along x and b in the xy plane. For three right angles
    // this term is about 0 and zzTerm about 1, which leaves plain scaling by a, b and c.
    cell.yzTerm = (cell.cosAlpha - cell.cosBeta * cell.cosGamma) / cell.sinGamma;
    // The squared volume of a cell with these angles and edges of length 1. It is negative when
    // the angles cannot meet in one corner: 30, 30 and 120 degrees give 1 - 0.75 - 0.75 - 0.25 -
    // 0.75 = -1.5, and the square root below would have no real value.
    const double radicand = 1 - cell.cosAlpha * cell.cosAlpha - cell.cosBeta * cell.cosBeta -
                            cell.cosGamma * cell.cosGamma + 2 * cell.cosAlpha * cell.cosBeta * cell.cosGamma;
    if (radicand < 0) return SetErrorTextFromList(kErrCodeCustomMessage, 7494, 0);
    cell.zzTerm = std::sqrt(radicand) / cell.sinGamma;
    return 0;
}

// Needs the terms InitUnitCell derives, so that must have succeeded for the cell first. In a
// right-angled cell with a = 10, a fractional x of 0.5 lands at 5.
void FractionalToCartesian(const Point3D& f, Point3D& p, const UnitCell& cell) {
    p.x = cell.a * f.x + cell.b * f.y * cell.cosGamma + cell.c * f.z * cell.cosBeta;
    p.y = cell.b * f.y * cell.sinGamma + cell.c * f.z * cell.yzTerm;
    p.z = cell.c * f.z * cell.zzTerm;
}

ErrCode CheckAtomPosition(const UnitCell& cell, Atom& atom) {
    // The converted position replaces the fractional one in the atom, so an atom must pass here
    // only once with a present cell; a second call would convert Cartesian values again.
    if (cell.present) {
        Point3D p;
        FractionalToCartesian(atom.GetXYZ(), p, cell);
        atom.SetXYZ(p);
    }
    const Point3D p = atom.GetXYZ();
    // As far as the record formats' coordinate fields hold them (ten characters with four decimals, as
    // the writers write them): what one format writes, every reader takes back.
    const double axes[3] = {p.x, p.y, p.z};
    // The negated comparison also rejects coordinates that are not numbers. The bound is
    // exclusive: 99999.9999 passes and 100000 does not. The reported field is 18, 19 or 20 for x,
    // y or z.
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(axes[k]) < 100000.0)) return ReportAtomReadError(atom.GetIndex() + 1, 18 + k, 11);
    return 0;
}

ErrCode PlaceZMatrixAtoms(ConnectionTable& model, std::int32_t first, std::int32_t count,
                          std::int32_t* beyond) {
    // Both placing steps finish for one atom before the next is touched, so an atom can build on
    // the positions of references that come earlier in the range.
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = model.GetAtom(first + i);
        atom->PlaceNearReferences();
        atom->PlaceFromInternalCoordinates();
    }
    // Positions built from internal coordinates keep to the bounds of listed ones, so that a hostile
    // z-matrix ends in an error naming the atom rather than atoms at infinity or nowhere.
    const UnitCell none;
    // The check starts once all atoms are placed and stops at the lowest index out of range. The
    // cell passed is a default one, since these positions are Cartesian already. `beyond` is
    // written only on failure.
    for (std::int32_t i = 0; i < count; ++i)
        if (ErrCode err = CheckAtomPosition(none, *model.GetAtom(first + i))) {
            if (beyond) *beyond = first + i;
            return err;
        }
    return 0;
}

// --- building from a record ---

ErrCode BondByProximity(ConnectionTable& model, std::int32_t tolerancePercent) {
    // The tolerance widens the sum of two covalent radii: 20 percent gives a factor of 1.2, so two
    // atoms of radius 0.7 are bonded below a distance of 1.68.
    const double f = tolerancePercent / 100.0 + 1.0;
    const std::vector<Atom*>& atoms = model.GetAtoms();
    std::vector<double> radius(atoms.size());
    double largest = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        radius[i] = ElementCovalentRadius(atoms[i]->GetSymbol());
        largest = std::max(largest, radius[i]);
    }
    // A cell is at least as wide as the longest bond the radii allow, so a partner always lies in
    // the same or a neighbouring cell. The lower bound keeps the division in cellOf away from zero
    // when no atom has a radius.
    const double edge = std::max(2 * f * largest, 1e-3);
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        // Different cells may share a hash; the map then compares the keys themselves, so a
        // collision costs time but mixes no cells.
        std::size_t operator()(const Key& k) const {
            // With cells clamped to 1e9, the largest product is about 8.3e16, well inside the
            // 64-bit range of about 9.2e18.
            return static_cast<std::size_t>(k.x * 73856093 ^ k.y * 19349663 ^ k.z * 83492791);
        }
    };
    // Maps a cell to the indices of the atoms already handled. An atom therefore meets only those
    // before it, and each pair is tested once.
    std::unordered_map<Key, std::vector<std::size_t>, Hash> grid;
    // Cells are clamped to a range whose numbers and hashes cannot overflow: atoms beyond it (positions built
    // from a hostile z-matrix) share the edge cells, and the distance test below still decides every bond.
    auto cellOf = [&](const Point3D& p) {
        auto cell = [&](double v) {
            // Rounds down, so with an edge of 2 a coordinate of -0.5 falls into cell -1.
            const double c = std::floor(v / edge);
            // The test c == c fails only for a value that is not a number; such a coordinate goes
            // to cell 0, because casting it to an integer is undefined.
            return static_cast<std::int64_t>(c > 1e9 ? 1e9 : c < -1e9 ? -1e9 : c == c ? c : 0.0);
        };
        return Key{cell(p.x), cell(p.y), cell(p.z)};
    };
    for (std::size_t d = 0; d < atoms.size(); ++d) {
        Atom* atom = atoms[d];
        // Dummy atoms are skipped before the insertion at the end of the loop, so they neither
        // look for partners nor are found as one.
        if (atom->IsDummy()) continue;
        const Point3D pd = atom->GetXYZ();
        // The farthest this atom could bond to any partner. Comparing single axes with it drops
        // most distant candidates before the bond lookup and the exact distance test.
        const double w = (radius[d] + largest) * f;
        const Key c = cellOf(pd);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find(Key{c.x + dx, c.y + dy, c.z + dz});
                    if (it == grid.end()) continue;
                    for (std::size_t t : it->second) {
                        Atom* other = atoms[t];
                        const Point3D pt = other->GetXYZ();
                        if (std::abs(pt.x - pd.x) > w || std::abs(pt.y - pd.y) > w ||
                            std::abs(pt.z - pd.z) > w)
                            continue;
                        // A bond that is already there stays as it is, so listed bonds can be
                        // combined with proximity. An atom with 12 bonds takes no more, which
                        // means the order of visiting, not the distance, decides which are made.
                        if (FindBondBetween(atom, other) || atom->GetNumBonds() >= 12 ||
                            other->GetNumBonds() >= 12)
                            continue;
                        const double limit = (radius[d] + radius[t]) * f;
                        const Point3D dv = pt - pd;
                        // Squares are compared to avoid a root, and the limit itself is excluded.
                        // A position that is not a number fails the comparison and gets no bond.
                        if (dv.x * dv.x + dv.y * dv.y + dv.z * dv.z < limit * limit)
                            if (!model.CreateBond(atom, other)) return 1;
                    }
                }
        // Entered only after its own search, so an atom never finds itself.
        grid[c].push_back(d);
    }
    return 0;
}

// The order of the stages matters: atoms, then listed bonds, z-matrix placement, proximity bonds,
// types, hydrogens and finally groups, each using what the earlier ones left. The record is
// working data and is changed on the way: its cell gets derived terms and its bond lists lose
// dropped entries.
ErrCode BuildModelFromRecord(ViewableModel& model, const BuildingOptions& options, ModelFileRecord& record) {
    model.GetCompound() = record.compound;
    // The file name serves as the stored name only if the compound does not already bring one.
    if (!record.fileName.empty() && !model.GetCompound().HasChunk(MakeFourCC("pnam")))
        model.GetCompound().SetChunkData(MakeFourCC("pnam"), record.fileName);
    const std::int32_t A = record.atomCount;
    // An empty record is a success that passes on the compound and nothing else.
    if (A == 0) return 0;
    if (record.cell.present) {
        if (ErrCode err = InitUnitCell(record.cell)) return err;
        // Ten to the ninth is the largest power of ten a signed 32-bit integer holds. The scale
        // becomes 10 to the number of digits: 4 digits give 10000, and zero or fewer leave it at
        // 1.
        record.cell.digits = std::min(record.cell.digits, 9);
        record.cell.scale = 1;
        for (std::int32_t k = 0; k < std::max(record.cell.digits, 0); ++k)
            record.cell.scale *= 10;
    }
    model.m_cell = record.cell;
    if (A < 0) return SetErrorTextFromList(kErrCodeCustomMessage, 7495, 0);
    if (ErrCode err = CheckRecordReferences(record)) return err;
    // A per-atom list counts as given only if it covers every atom; a shorter one is ignored as a
    // whole rather than used in part.
    auto has = [&](const auto& list) { return list.size() >= static_cast<std::size_t>(A); };

    // From here on, a return before Commit leaves the guard to undo the build.
    ModelBuildGuard guard(model);
    // Offsets from record to model: record atom i is model atom a0 + i. If the model already holds
    // 20 atoms, record atom 0 becomes atom 20.
    const std::int32_t a0 = guard.FirstAtom(), b0 = guard.FirstBond();
    // All atoms are made before any is filled in, since a z-matrix entry may refer to an atom
    // later in the list.
    for (std::int32_t i = 0; i < A; ++i)
        if (!model.CreateAtom()) return 1;
    for (std::int32_t i = 0; i < A; ++i) {
        Atom* atom = model.GetAtom(a0 + i);
        const auto k = static_cast<std::size_t>(i);
        // A complete z-matrix takes precedence over listed positions. Only references and values
        // are stored here; the coordinates follow in PlaceZMatrixAtoms.
        if (has(record.zMatrix)) {
            const ZMatrixEntry& z = record.zMatrix[k];
            auto ref = [&](std::int32_t r) -> Atom* { return r >= 0 ? model.GetAtom(a0 + r) : nullptr; };
            atom->SetDistanceAtom(ref(z.distanceAtom));
            atom->SetAngleAtom(ref(z.angleAtom));
            atom->SetDihedralAtom(ref(z.thirdAtom));
            atom->SetDihedralKind(static_cast<std::int16_t>(z.kind));
            atom->SetZMatrixDistance(z.distance);
            atom->SetZMatrixAngle(z.angle);
            atom->SetZMatrixDihedral(z.third);
        } else if (has(record.positions)) {
            Point3D p = record.positions[k];
            // Undoes the decimal scaling before the cell conversion: with 4 digits, a listed 2500
            // is the fraction 0.25.
            if (model.m_cell.present && model.m_cell.scale > 0) p *= 1.0 / model.m_cell.scale;
            atom->SetXYZ(p);
            if (ErrCode err = CheckAtomPosition(model.m_cell, *atom)) return err;
        }
        atom->SetAtomType(nullptr);
        atom->hydrogensComplete = record.hydrogensComplete;
        // Listed serial numbers are shifted by the atoms already there, and missing ones count on
        // from them: with a0 = 20, both a listed 1 and an unlisted first atom get 21.
        atom->SetSerialNumber(has(record.serialNumbers) ? record.serialNumbers[k] + a0 : a0 + i + 1);
        if (has(record.atomNames)) atom->nameText = record.atomNames[k];
        atom->SetSymbol(ElementSymbolOf(has(record.symbols) ? record.symbols[k] : std::string()));
        if (has(record.typeTexts) && !record.typeTexts[k].empty())
            atom->typeNumber = LeadingInteger(record.typeTexts[k]);
        if (has(record.charges)) {
            // A charge no atom can carry (infinite, not a number, beyond a thousand) is a damaged file.
            if (!(std::abs(record.charges[k]) <= 1000)) return ReportAtomReadError(i + 1, 29, 12);
            // The cast drops the fraction, so 0.9 becomes 0 and -1.0 stays -1. The range test
            // above must come first, because casting an infinite or far too large value is
            // undefined.
            const auto q = static_cast<std::int32_t>(record.charges[k]);
            atom->SetPartialCharge(record.charges[k]);
            if (record.chargesAreFormal) atom->SetFormalCharge(q);
        }
    }
    std::vector<Bond*> created;
    if (!record.bondAtoms1.empty()) {
        // The index advances only when a bond is made. After a drop the next entry slides into
        // place j, which keeps created[k] in step with bondOrders[k]: of the pairs 0-1, 0-1 and
        // 1-2 the second is erased, and 1-2 becomes entry 1 in all lists.
        for (std::int32_t j = 0; j < record.bondCount;) {
            const auto k = static_cast<std::size_t>(j);
            const std::int32_t r1 = record.bondAtoms1[k], r2 = record.bondAtoms2[k];
            Atom* u = r1 >= 0 ? model.GetAtom(a0 + r1) : nullptr;
            Atom* v = r2 >= 0 ? model.GetAtom(a0 + r2) : nullptr;
            if (!u || !v || FindBondBetween(u, v)) {
                // A duplicate (or a record naming no atom) is dropped from every per-bond list.
                EraseAt(record.bondAtoms1, k);
                EraseAt(record.bondAtoms2, k);
                EraseAt(record.bondOrders, k);
                EraseAt(record.bondKinds, k);
                --record.bondCount;
                continue;
            }
            Bond* bond = model.CreateBond(u, v);
            if (!bond) return 1;
            created.push_back(bond);
            ++j;
        }
    }
    // Orders given per bond come first; without them, bond counts given per atom are kept as a
    // weight on the atom.
    if (!record.bondOrders.empty()) {
        for (std::size_t k = 0; k < created.size() && k < record.bondOrders.size(); ++k)
            created[k]->SetOrderAndType(record.bondOrders[k], false, !record.perceiveTypes);
    } else if (has(record.doubleCounts)) {
        for (std::int32_t i = 0; i < A; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // Only doubleCounts was checked for length, so the other two lists may be short or
            // empty and then count as 0.
            auto c = [&](const std::vector<std::uint8_t>& l) -> int { return k < l.size() ? l[k] : 0; };
            // One per delocalized bond, two per double and four per triple: two delocalized bonds
            // and one double bond give 4.
            model.GetAtom(a0 + i)->typePiWeight =
                c(record.delocalizedCounts) + 2 * c(record.doubleCounts) + 4 * c(record.tripleCounts);
        }
    }
    // Must run before proximity bonding, which measures distances between the placed atoms.
    if (has(record.zMatrix))
        if (ErrCode err = PlaceZMatrixAtoms(model, a0, A)) return err;
    if (record.bondByProximity)
        if (ErrCode err = BondByProximity(model, options.bondProx)) return err;
    // Bond orders from the file win: perception runs only when the record has none.
    if (record.perceiveTypes && record.bondOrders.empty())
        if (ErrCode err = TypeByPerception(model, record, a0)) return err;
    if (has(record.charges)) {
        // Bonding and typing have run since the charges were first set, so the file's values are
        // set again before formal charges are applied.
        for (std::int32_t i = 0; i < A; ++i)
            model.GetAtom(a0 + i)->SetPartialCharge(record.charges[static_cast<std::size_t>(i)]);
        model.ApplyFormalCharges();
    }
    if (record.perceiveTypes) {
        model.AssignAtomTypes();
    } else {
        // True when the file describes its bonds by counts per atom and gives no order per bond.
        const bool flag = record.bondOrders.empty() && !record.doubleCounts.empty();
        if (ErrCode err = TypeRecordAtoms(model, record, flag, a0, b0)) return err;
        if (!has(record.positions)) {
            model.m_ringsDirty = true;
            PerceiveRingAtoms(model);
        }
    }
    model.UpdateRectificationFlags();
    if (record.fillValences && options.autoRectify) {
        // Open valences of the atoms read, filled by their types' geometries under the reading options. Where
        // the file gave the bond orders, an atom they already saturate keeps its bonds: a pyridine N typed
        // with three ligands has its two ring bonds and no hydrogen.
        const bool givenOrders = !record.bondOrders.empty();
        InternalCoordinateBuilder builder(model);
        builder.GetBuildingOptions() = options;
        // The loop covers only the atoms of the record, counted down from a number fixed
        // beforehand, so atoms added while filling are not visited themselves.
        for (std::int32_t i = A - 1; i >= 0; --i) {
            Atom* atom = model.GetAtom(a0 + i);
            if (atom->CanBeRectified() && !(givenOrders && HasFullValence(*atom)))
                builder.FillOpenValences(atom);
        }
    }
    if (ErrCode err = model.ReadModelData(model.GetCompound(), 1)) return err;
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
        // A copy is shifted to model indices, so the residues in the record keep their own
        // numbering.
        std::vector<ModelFileResidue> residues = record.residues;
        for (ModelFileResidue& r : residues)
            for (std::int32_t& atom : r.atoms)
                atom += a0;
        // Residue groups are made inside the atoms' fragments, so those must exist first.
        if (!residues.empty()) {
            hierarchy->UpdateFragments();
            hierarchy->BuildResidueGroups(residues);
        }
        if (!record.moleculeNames.empty()) hierarchy->GroupFragmentsByMolecule(record, a0, b0);
    }
    model.RebuildFreeSerialNumbers();
    // The last step on purpose: every error return since the guard was made still undoes the atoms
    // and bonds.
    guard.Commit();
    return 0;
}

// --- the read path ---

namespace {

// The bad-format message of a failed read, with the reason the reader stored (its field, item and line).
ErrCode StoreReadFailure(const HVWStorageRecord& stream, ErrCode err) {
    // Copied before StoreBadFormatError runs, as that call stores its own message in the same
    // place. The two are then joined with a colon, the general message first.
    const std::string reason = err == kErrStored ? GetStoredError().text : std::string();
    const ErrCode stored = StoreBadFormatError(stream);
    if (reason.empty()) return stored;
    return SetErrorText(kErrCodeBadVersion, GetStoredError().text + ": " + reason);
}

} // namespace

ErrCode EnsureDocumentModel(HVWDocument& document, ViewableModel*& model) {
    model = document.GetModelHolder().model;
    if (model) return 0;
    if (ErrCode err = NewPartModelForView(&document)) return err;
    // The holder is read again because the call above puts the new model there; a success that
    // leaves it empty is still answered as invalid data.
    model = document.GetModelHolder().model;
    return model ? 0 : ErrInvalidData();
}

ErrCode HVWFilter::OpenFile(HVWDocument& document, HVWFileInfo& file) {
    if (ErrCode err = file.BeginRead()) return err;
    const ErrCode result = OpenStream(document, *file.GetStorage());
    // Reached after a failed read as well, so a begun read is always ended; the caller gets the
    // result of the read itself.
    file.EndIO();
    return result;
}

ErrCode HVWFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    ViewableModel* model = nullptr;
    if (ErrCode err = EnsureDocumentModel(document, model)) return err;
    // A copy of the model's own building options steers the read.
    BuildingOptions options = model->GetBuildingOptions();
    if (const ErrCode err = ReadModel(*model, stream, &options)) {
        // A read that needs a step this build lacks, whose structure could not be taken into the model, or
        // whose file holds its molecule elsewhere says so as it stands; every other failure is the bad-format
        // message, followed by the reader's own reason when it gave one.
        if (err == kErrStored && (IsErrNotImplemented(err) || GetStoredError().code == kModelImportError ||
                                  GetStoredError().code == kErrMoleculeElsewhere))
            return err;
        return StoreReadFailure(stream, err);
    }
    const std::string_view name = GetClassName();
    // Only these three filters may change the display, and only after a successful read.
    if (name == "PDBFilter" || name == "CIFFilter" || name == "SYBYLMol2Filter") {
        if (ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy()) {
            const std::vector<ModelGroup*>& residues = hierarchy->GetResidueGroups(nullptr);
            bool known = false;
            for (const ModelGroup* g : residues)
                if (GetResidueTypeIndex(g->GetName()) < 43) known = true;
            // Takes at least three residue groups, one or more of them with a type index below 43;
            // a structure with two residues keeps the display it had.
            if (known && residues.size() > 2) {
                if (ModelDisplayProperties* root = model->GetDisplayProperties()) {
                    root->displayMode = 6;
                    root->NotifyOwner();
                }
                model->GetDisplaySettings().hydrogenAtomDisplay = 1;
                model->GetDisplaySettings().hydrogenBondDisplay = 1;
            }
        }
    }
    return 0;
}

// Without options the record is read but nothing is built, so the model stays untouched.
ErrCode HVWFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions* options) {
    ModelFileRecord record;
    if (options) {
        // The options are put in before ReadRecord, which gets the record by reference and can
        // still override them for its format.
        record.fillValences = options->autoRectify;
        record.computeAtomTypes = options->autoCleanup;
        record.finishFlag = options->autoCenter;
    }
    DecimalSeparatorScope separator;
    ResetTextLineReader();
    record.fileName = stream.name;
    ErrCode result = ReadRecord(record, stream);
    // Taken from the record after the read, so it reflects a change the reader made, and it is set
    // even when the read failed.
    lastReadFillsValences = record.fillValences != 0;
    if (result == 0 && options) result = BuildModelFromRecord(model, *options, record);
    // What the read left out or changed is named once the model stands.
    if (result == 0) ShowReadNotes("items", stream.name, record.notes);
    return result;
}

namespace {

// The reader's error as the stored error: its message and, when it knows them, the line number and text.
ErrCode StoreCoreReadError(const vrtMkmolReadError& error) {
    ReadPlace place{{}, error.GetLineNumber(), std::nullopt};
    // The line text is left unset when the reader has none, so an empty line is not passed on as
    // the place of the error.
    if (!error.GetLineText().empty()) place.text = error.GetLineText();
    return SetErrorText(kCoreReadError, ReadErrorText(error.what(), place));
}

// Parses the rest of the stream into a core molecule and imports it. An empty `mime` lets the
// reader detect the format; otherwise it is held to the given type.
ErrCode ReadThroughCore(ConnectionTable& model, HVWStorageRecord& stream, std::u16string_view mime,
                        bool redraw) {
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    std::string text;
    // Only what remains from the current position is read, at most 2147483647 bytes. An empty
    // stream still goes to the reader as empty text.
    if (size > 0)
        if (ErrCode err =
                ReadBytes(stream, text, static_cast<std::uint32_t>(std::min<std::int64_t>(size, 0x7FFFFFFF))))
            return err;
    std::unique_ptr<mkMolecule> molecule;
    // Declared outside the try block, like the molecule and the notes, because the reader ends
    // with that block and the import needs all three.
    MoleculeImportOptions source;
    std::vector<std::string> notes;
    try {
        std::unique_ptr<vrtMkmolRead> reader =
            mime.empty() ? std::make_unique<vrtMkmolRead>(text, true)
                         : std::make_unique<vrtMkmolRead>(text, compat::text::Narrow(mime), true);
        // A format that lists every bond keeps unbonded atoms (the ions of a salt) apart.
        source.bondsAsGiven = vrtMkmolRead::ListsEveryBond(reader->GetMimeRead());
        notes = reader->GetNotes();
        // Ownership passes from the reader to the smart pointer, which frees the molecule on every
        // return below.
        molecule.reset(reader->TakeMolecule());
    } catch (const vrtMkmolReadError& e) {
        return StoreCoreReadError(e);
    }
    if (!molecule) return 1;
    // Tested only after parsing, so a faulty file is reported as such even when the bridge is
    // missing.
    if (!MoleculeImportBridgeInstalled())
        return SetErrorText(ErrNotImplemented(),
                            "a core molecule reaches the model through the 2D-to-3D converter's "
                            "import bridge, which is not installed");
    // The notes are shown only once the structure is in the model; a failed import reports its
    // reason instead.
    if (model.ImportMkMolecule(molecule.get(), 0, 0, redraw, source)) {
        ShowReadNotes("items", stream.name, notes);
        return 0;
    }
    // The model is unchanged; the converter says why it could not take the molecule in.
    if (!model.GetImportFailure().empty())
        return SetErrorText(kModelImportError,
                            "the structure could not be taken into the model: " + model.GetImportFailure());
    return 1;
}

} // namespace

ErrCode ReadModelThroughCore(ConnectionTable& model, HVWStorageRecord& stream) {
    return ReadThroughCore(model, stream, {}, false);
}

// Differs from detection in asking for a redraw as well. An empty `mime` would fall back to
// detection, since that is how the shared function reads it.
ErrCode ReadModelThroughCoreAs(ConnectionTable& model, HVWStorageRecord& stream, std::u16string_view mime) {
    return ReadThroughCore(model, stream, mime, true);
}

ErrCode ReadModelThroughCore(ConnectionTable& model, HVWStorageRecord& stream, bool detectFormat,
                             std::u16string_view mime) {
    return detectFormat ? ReadModelThroughCore(model, stream) : ReadModelThroughCoreAs(model, stream, mime);
}

// --- the write path ---

void HVWFilter::CollectVisibleHydrogens(ViewableModel& model, std::vector<Atom*>& atoms) {
    // Hides each visible hydrogen as it is found and appends it to the list. The change is made in
    // the model itself, so the caller has to restore it, as WriteModel does.
    for (Atom* atom : model.GetAtoms()) {
        if (!atom->IsHydrogen() || !model.IsAtomVisible(atom)) continue;
        atoms.push_back(atom);
        atom->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
        atom->GetDisplayProperties().NotifyOwner();
    }
}

ErrCode HVWFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                              std::u16string_view tableFile) {
    if (!CanWrite()) return ErrCannotComplete();
    DecimalSeparatorScope separator;
    ModelFileRecord record;
    record.fileName = compat::text::Narrow(title);
    ErrCode result = BeginWrite(record);
    if (result == 0) {
        std::vector<Atom*> hidden;
        std::vector<std::uint8_t> before;
        if (HidesVisibleHydrogens()) {
            // The visibility of every atom, by index, is saved before any is hidden; afterwards
            // the old values could not be told.
            for (Atom* atom : model.GetAtoms())
                before.push_back(atom->GetDisplayProperties().visibility);
            CollectVisibleHydrogens(model, hidden);
        }
        result = FillRecord(model, record, tableFile);
        // Each hidden hydrogen gets back the visibility it had, whatever the fill answered.
        for (Atom* atom : hidden) {
            const auto index = static_cast<std::size_t>(atom->GetIndex());
            atom->GetDisplayProperties().visibility =
                index < before.size() ? before[index] : ModelDisplayProperties::kAsParent;
            atom->GetDisplayProperties().NotifyOwner();
        }
        // Writing starts only after the hydrogens are restored, so an error in the stream cannot
        // leave them hidden.
        if (result == 0) result = WriteRecord(record, stream);
        if (result == 0) result = stream.Flush();
    }
    return result;
}

ErrCode HVWFilter::WriteDocument(HVWDocument& document, HVWStorageRecord& stream, std::int16_t listId,
                                 std::int16_t item) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    std::u16string table;
    // A list id of 0 means no table, and an empty name is passed on; a string that cannot be
    // loaded stops the write before it starts.
    if (listId != 0)
        if (ErrCode err = TryLoadIndexedString(table, listId, item)) return err;
    return WriteModel(*model, stream, model->GetDisplayName(), table);
}

ErrCode HVWFilter::SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    // The title comes from `nameFile` while the bytes go to `file`, so the two may be different
    // files.
    const std::u16string title = nameFile.GetFileName();
    if (ErrCode err = file.BeginWrite()) return err;
    const ErrCode result = WriteModel(*model, *file.GetStorage(), title, tableFile);
    file.EndIO();
    return result;
}

ErrCode SaveBytesToFile(HVWFileInfo& file, const std::string& bytes) {
    // Each step runs only if the one before succeeded, but EndIO runs regardless. The first error
    // is returned, and the one from EndIO only when writing went well.
    auto write = [&bytes](HVWFileInfo& target) {
        ErrCode err = target.BeginWrite();
        if (!err) err = WriteStringBytes(*target.GetStorage(), bytes);
        if (!err) err = target.GetStorage()->Flush();
        const ErrCode ended = target.EndIO();
        return err ? err : ended;
    };
    if (file.IsOpen() && file.forWriting) return write(file);
    // A file open for reading only is closed without a commit, then opened again by its path for
    // writing.
    if (file.IsOpen()) file.Close(false);
    if (file.OpenPath(file.GetFullPath(), true) != 0) return 1;
    const ErrCode err = write(file);
    // The flag tells Close whether the new file is complete. After a failed write it is false, and
    // the write's error is returned rather than the one from closing.
    const ErrCode closed = file.Close(err == 0);
    return err ? err : closed;
}

ErrCode WriteDocumentToString(HVWDocument& document, HVWFilter& filter, std::string& bytes) {
    HVWMemIO io;
    io.BeginWrite();
    const ErrCode result = filter.WriteDocumentDefault(document, *io.GetStorage());
    // The output is assigned only on success, so after a failure the caller's string still holds
    // what it held before.
    if (result == 0) bytes = io.buffer;
    return result;
}
