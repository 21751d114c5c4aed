/*
 * Packs atom type numbers into integer keys and turns the text cells of each force-field table
 * into records. In each table GetColumnNames fixes the order of the cells that ReadRow takes by
 * index, so the two must change together. The base class loads the file, keeps the rows and, for
 * tables searched by key, indexes them. Rows and lookups must build keys with the same function,
 * or nothing is found.
 */
#include "parameters/ForceFieldTables.h"

#include <algorithm>
#include <initializer_list>

namespace {

void Append(std::vector<std::string>& names, std::initializer_list<const char*> columns) {
    for (const char* name : columns)
        names.emplace_back(name);
}

// The key cell's numbers; those the text lacks are 0.
template <int N> struct KeyCell {
    // ScanKeyCell zeroes all N numbers before it reads, so `n` needs no initial values.
    explicit KeyCell(const std::string& text) { ScanKeyCell(text, n, N); }
    int n[N];
};

} // namespace

// The arithmetic is 32-bit unsigned, so numbers of 256 and more spill into the neighbouring byte and wrap as
// the 32-bit store does, never overflowing.
int MakePairKey(int a, int b) {
    // Types 5 and 1 give 1 x 256 + 5 = 261, the same as 1 and 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min(a, b)) * 256u +
                                     static_cast<std::uint32_t>(std::max(a, b)));
}

int MakeTripleKey(int a, int b, int c) {
    // Only the ends are ordered; the centre keeps its place. 3-2-1 gives 65536 + 512 + 3 = 66051,
    // the same as 1-2-3.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min(a, c)) * 65536u +
                                     static_cast<std::uint32_t>(b) * 256u +
                                     static_cast<std::uint32_t>(std::max(a, c)));
}

int MakeQuadKey(int a, int b, int c, int d) {
    // Ends and middle atoms are swapped together, since swapping the ends alone would describe
    // another torsion. 4-3-2-1 becomes 1-2-3-4. With equal ends the middle atoms decide, so
    // 1-3-2-1 becomes 1-2-3-1.
    if (a > d || (a == d && b > c)) {
        std::swap(a, d);
        std::swap(b, c);
    }
    const std::uint32_t key = static_cast<std::uint32_t>(a) * (1u << 24) +
                              static_cast<std::uint32_t>(b) * (1u << 16) +
                              static_cast<std::uint32_t>(c) * (1u << 8) + static_cast<std::uint32_t>(d);
    // A first type of 128 or more sets the top bit and makes the key negative. It still works as a
    // key, but its sign and size mean nothing.
    return static_cast<std::int32_t>(key);
}

double LengthAtBondOrder(double length, double dLength, double order, bool triple) {
    constexpr double kUnsetChange = -181.0;
    // For a double bond of length 1.6 at order 1.5 the shortfall is 0.5. A change of 0.3 gives
    // 1.75; an unset change gives 1.6 + 0.125 x 1.6 x 0.5 = 1.7. At full order the shortfall is 0
    // and the length stays as it is.
    const double shortfall = (triple ? 3.0 : 2.0) - order;
    return dLength != kUnsetChange ? length + shortfall * dLength : length + 0.125 * length * shortfall;
}

void CqvTblBondStretch::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Bond_Type", "KS", "Length", "Bond_Dpl", "Quality"});
}

bool CqvTblBondStretch::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<2> k(cells[0]);
    // The values fill the record's fields in the order of their declaration, so moving a field in
    // the struct means moving its value here. The same holds for the other tables.
    rows_.push_back({MakePairKey(k.n[0], k.n[1]), CellReal(cells[1]), CellReal(cells[2]), CellReal(cells[3]),
                     CellInteger(cells[4])});
    return true;
}

void CqvTblAngleBend::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Angle_Type", "KB", "_XR2_", "_XH2_", "_XRH_", "Quality"});
}

bool CqvTblAngleBend::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<3> k(cells[0]);
    rows_.push_back({MakeTripleKey(k.n[0], k.n[1], k.n[2]), CellReal(cells[1]), CellReal(cells[2]),
                     CellReal(cells[3]), CellReal(cells[4]), CellInteger(cells[5])});
    return true;
}

void CqvTblTorsional::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Dihedral_Type", "V1", "V2", "V3", "Quality"});
}

bool CqvTblTorsional::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<4> k(cells[0]);
    // The key is put in its standard direction here, so a torsion written from either end in the
    // file gets the same key.
    rows_.push_back({MakeQuadKey(k.n[0], k.n[1], k.n[2], k.n[3]), CellReal(cells[1]), CellReal(cells[2]),
                     CellReal(cells[3]), CellInteger(cells[4])});
    return true;
}

void CqvTblConjAtoms::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Text_Number", "Electron", "Ionization", "Repulsion", "Quality"});
}

bool CqvTblConjAtoms::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<1> k(cells[0]);
    // This record has a TypeNumber and no Key, so FindKey cannot be compiled for this table; its
    // rows are reached through GetRows.
    rows_.push_back(
        {k.n[0], CellReal(cells[1]), CellReal(cells[2]), CellReal(cells[3]), CellInteger(cells[4])});
    return true;
}

void CqvTblConjBonds::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Bond_Type", "d_Force", "d_Length", "Quality"});
}

bool CqvTblConjBonds::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<2> k(cells[0]);
    rows_.push_back(
        {MakePairKey(k.n[0], k.n[1]), CellReal(cells[1]), CellReal(cells[2]), CellInteger(cells[3])});
    return true;
}

void CqvTblVDWInteraction::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Atom_Types", "R_", "Eps", "Quality"});
}

bool CqvTblVDWInteraction::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<2> k(cells[0]);
    rows_.push_back(
        {MakePairKey(k.n[0], k.n[1]), CellReal(cells[1]), CellReal(cells[2]), CellInteger(cells[3])});
    return true;
}

void CqvTblMM2AtomType::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Text_Number", "R_", "Eps", "Reduct", "Atomic_Weight", "Lone_Pairs", "Quality"});
}

bool CqvTblMM2AtomType::ReadRow(int, const std::vector<std::string>& cells) {
    // The type number is a plain integer cell here, not a key cell. This record has no Key either.
    rows_.push_back({CellInteger(cells[0]), CellReal(cells[1]), CellReal(cells[2]), CellReal(cells[3]),
                     CellReal(cells[4]), CellInteger(cells[5]), CellInteger(cells[6])});
    return true;
}

void CqvTblOutofplane::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Bond_Type", "Force_Constant", "Quality"});
}

bool CqvTblOutofplane::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<2> k(cells[0]);
    // The pair key forgets which type was written first, so that number is kept beside it: "5-1"
    // gives key 261 and first type 5.
    rows_.push_back({MakePairKey(k.n[0], k.n[1]), k.n[0], CellReal(cells[1]), CellInteger(cells[2])});
    return true;
}

void CqvTblElectron::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Angle_Type", "d_Bond_Length", "Quality"});
}

bool CqvTblElectron::ReadRow(int, const std::vector<std::string>& cells) {
    const KeyCell<3> k(cells[0]);
    // The middle number is the centre of the key, so the correction is found from either end of
    // the angle.
    rows_.push_back({MakeTripleKey(k.n[0], k.n[1], k.n[2]), CellReal(cells[1]), CellInteger(cells[2])});
    return true;
}

void CqvTblMM2Constants::GetColumnNames(std::vector<std::string>& names) const {
    Append(names, {"Description", "Value", "Quality"});
}

bool CqvTblMM2Constants::ReadRow(int, const std::vector<std::string>& cells) {
    // The description is the first column but the last field, hence cells[0] at the end.
    rows_.push_back({CellReal(cells[1]), CellInteger(cells[2]), cells[0]});
    return true;
}
