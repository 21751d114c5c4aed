/*
 * Turns table rows into atom-type entries and answers geometry, bond and lookup questions about
 * them. ReadRow stores each row and sets aside the names of linked types, which OnEndLoad replaces
 * with pointers once all the entries exist. The table owns its entries, so pointers it hands out
 * are valid only until the entries are deleted. The typer is made on demand over the loaded table
 * and is destroyed before the entries.
 */
#include "parameters/AtomTypeEntry.h"

#include <algorithm>
#include <stdexcept>

#include "hvutil/TextUtil.h"

namespace {

// Both arrays are indexed by geometry code and must keep the order of the enum and the name list:
// code 11, octahedral, gives 6 ligands and 90 degrees. The angle at index 3 is not used, because
// GetIdealBondAngle handles Bent first.
constexpr int kLigands[17] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 8, 9, 10};
constexpr double kAngles[17] = {90, 180, 180, 0, 120, 109.5, 90, 109.5, 90, 90, 90, 90, 90, 90, 90, 90, 90};

// A function-local static is built on first use, so hooks can be installed during static
// initialisation whatever the order of the source files.
OldTypeSetterHooks& Hooks() {
    static OldTypeSetterHooks hooks;
    return hooks;
}

// Keeps the array reads in range: a code of -1 or 17 is treated as 0 and gives 0 ligands and 90
// degrees.
int GeometryIndex(std::int32_t geometry) {
    return geometry >= 0 && geometry <= kGeometryTenLigands ? geometry : 0;
}

} // namespace

int AtomTypeEntry::GetNumLigands() const {
    return kLigands[GeometryIndex(Geometry)];
}

bool AtomTypeEntry::IsSimpleGeometry() const {
    // The range relies on the enum's order and covers codes 1 to 5. Tetrahedral, 7, is tested
    // apart because square planar lies between at 6.
    return (Geometry >= kGeometryOneLigand && Geometry <= kGeometryTrigonalPyramidal) ||
           Geometry == kGeometryTetrahedral;
}

bool AtomTypeEntry::IsPolyhedralGeometry() const {
    return Geometry == kGeometrySquarePlanar || Geometry == kGeometryTrigonalBipyramidal ||
           Geometry == kGeometrySquarePyramidal || Geometry == kGeometryOctahedral;
}

bool AtomTypeEntry::IsPlanarGeometry() const {
    return Geometry == kGeometryTrigonalPlanar || Geometry == kGeometrySquarePlanar;
}

int AtomTypeEntry::GetPiBondWeight() const {
    // One double and one delocalized bond give 1 + 2 = 3. Unset counts are -1, so a fresh entry
    // gives -1 - 2 - 4 = -7.
    return Delocalized + 2 * Double + 4 * Triple;
}

int AtomTypeEntry::GetNumMultipleBonds() const {
    return Double + Triple + Delocalized;
}

double AtomTypeEntry::GetIdealBondAngle() const {
    if (Geometry == kGeometryBent) {
        // Two double bonds or one triple weigh 4 and give 180 degrees, one double weighs 2 and
        // gives 120, and a single delocalized bond weighs 1 and stays at 109.5.
        const int weight = GetPiBondWeight();
        if (weight >= 4) return 180.0;
        if (weight >= 2) return 120.0;
        return 109.5;
    }
    return kAngles[GeometryIndex(Geometry)];
}

const std::vector<std::string>& GetGeometryNames() {
    // A name's position is its geometry code, so the order must match the enum.
    static const std::vector<std::string> names = {"0 Ligand",
                                                   "1 Ligand",
                                                   "Linear",
                                                   "Bent",
                                                   "Trigonal planar",
                                                   "Trigonal pyramidal",
                                                   "Square planar",
                                                   "Tetrahedral",
                                                   "Trigonal bipyramidal",
                                                   "Square pyramidal",
                                                   "5 Ligands",
                                                   "Octahedral",
                                                   "6 Ligands",
                                                   "7 Ligands",
                                                   "8 Ligands",
                                                   "9 Ligands",
                                                   "10 Ligands"};
    return names;
}

int GeometryFromName(const std::string& text) {
    const std::vector<std::string>& names = GetGeometryNames();
    if (names.size() != 17) return 0;
    // Starts at 1 because 0 is the answer for "0 Ligand" and for unknown text alike; a caller
    // cannot tell the two apart.
    for (int i = 1; i < 17; ++i)
        if (names[static_cast<std::size_t>(i)] == text) return i;
    return 0;
}

int BondOrderFromName(const std::string& text) {
    if (text == "Single") return 1;
    if (text == "Double") return 2;
    if (text == "Triple") return 3;
    if (text == "Delocalized") return 5;
    return 0;
}

// Must run before the first GetOldTypeSetter call. Later changes affect only typers made
// afterwards.
void SetOldTypeSetterHooks(const OldTypeSetterHooks& hooks) {
    Hooks() = hooks;
}

// --- the table ---

CqvTblAtomType::CqvTblAtomType(const std::string& path) : IqvReader(path) {}

CqvTblAtomType::~CqvTblAtomType() {
    DeleteEntries();
}

// The typer goes first, since it was built over this table and may still refer to the entries.
// Everything is reset, so a second call, such as the destructor's after Clear, does nothing.
void CqvTblAtomType::DeleteEntries() {
    // Destroyed by the hooks that made it, whatever is installed now.
    if (oldTypeSetter_ && destroyOldTypeSetter_) destroyOldTypeSetter_(oldTypeSetter_);
    oldTypeSetter_ = nullptr;
    destroyOldTypeSetter_ = nullptr;
    for (AtomTypeEntry* entry : entries_)
        delete entry;
    entries_.clear();
    pendingRectification_.clear();
    pendingBoundTo_.clear();
}

// ReadRow reads its cells by position in this list: 0 is Name, 3 is Text__, which becomes
// TypeNumber, and 12 is Bound_to_Type. A column added or moved here must be changed there too.
void CqvTblAtomType::GetColumnNames(std::vector<std::string>& names) const {
    for (const char* name :
         {"Name", "Symbol", "VDW", "Text__", "Charge", "Max_Ring", "Rectification_Type", "Geometry", "Double",
          "Triple", "Delocalized", "Bound_to_Order", "Bound_to_Type"})
        names.emplace_back(name);
}

void CqvTblAtomType::Clear(int) {
    DeleteEntries();
}

bool CqvTblAtomType::ReadRow(int, const std::vector<std::string>& cells) {
    auto* entry = new AtomTypeEntry;
    entry->Name = cells[0];
    entry->Symbol = cells[1];
    entry->VDW = CellReal(cells[2]);
    entry->TypeNumber = CellInteger(cells[3]);
    entry->Charge = CellReal(cells[4]);
    entry->MaxRing = CellInteger(cells[5]);
    entry->Geometry = GeometryFromName(cells[7]);
    entry->Double = CellInteger(cells[8]);
    entry->Triple = CellInteger(cells[9]);
    entry->Delocalized = CellInteger(cells[10]);
    entry->BoundToOrder = BondOrderFromName(cells[11]);
    entries_.push_back(entry);
    // Keyed by the entry and not by its name, so rows that share a name keep their own links. A
    // blank cell leaves the link null.
    if (!cells[6].empty()) pendingRectification_.emplace(entry, cells[6]);
    if (!cells[12].empty()) pendingBoundTo_.emplace(entry, cells[12]);
    return true;
}

// A name that matches no entry leaves the link null; when names repeat, the first in file order is
// taken.
void CqvTblAtomType::OnEndLoad() {
    // Names are resolved after the last row, so a type may name a later type, or itself.
    for (const auto& [entry, name] : pendingRectification_)
        entry->RectificationType = FindByName(name);
    for (const auto& [entry, name] : pendingBoundTo_)
        entry->BoundToType = FindByName(name);
    pendingRectification_.clear();
    pendingBoundTo_.clear();
}

VrtOldAtomTypeSetter* CqvTblAtomType::GetOldTypeSetter() {
    if (!oldTypeSetter_) {
        // The load must come before create, which builds its index from the entries. If the hook
        // is missing, the exception leaves oldTypeSetter_ null, so a later call tries again.
        Load(false, std::string());
        if (!Hooks().create) throw std::logic_error("the rule-based atom typer is not installed");
        oldTypeSetter_ = Hooks().create(*this);
        destroyOldTypeSetter_ = Hooks().destroy;
    }
    return oldTypeSetter_;
}

const AtomTypeEntry* CqvTblAtomType::FindByName(const std::string& name) {
    EnsureLoaded();
    for (const AtomTypeEntry* entry : entries_)
        if (hv::CompareNoCase(entry->Name, name) == 0) return entry;
    return nullptr;
}

// The pointers in out still belong to the table and dangle once its entries are deleted, so they
// must not be kept across a Clear.
int CqvTblAtomType::FindAllBySymbol(const std::string& symbol, std::vector<const AtomTypeEntry*>& out) {
    EnsureLoaded();
    out.clear();
    for (const AtomTypeEntry* entry : entries_)
        if (entry->Symbol == symbol) out.push_back(entry);
    return static_cast<int>(out.size());
}

bool CqvTblAtomType::IsRectificationType(const AtomTypeEntry* type) {
    EnsureLoaded();
    // Entries without a rectification type hold null, so without this test a null argument would
    // match them and answer true.
    if (!type) return false;
    return std::any_of(entries_.begin(), entries_.end(),
                       [type](const AtomTypeEntry* e) { return e->RectificationType == type; });
}

// Compares addresses and not contents, so an entry of the same name from another table answers
// false.
bool CqvTblAtomType::HoldsEntry(const AtomTypeEntry* entry) const {
    return entry && std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}
