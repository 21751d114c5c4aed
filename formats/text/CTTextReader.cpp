/*
 * Reads three text formats into one record of atoms and bonds and builds an exchange document from
 * it. The constructor picks a reader by mode, then lets FixCarbonLabels add labels that depend on
 * the finished bond list. Bonds refer to atoms by 1-based number; a bond that names a missing atom
 * is dropped with a note, and the bonds kept are numbered without gaps. ToPLXDocument uses those
 * numbers as slots, so a repeated number would lose its atom or bond. File errors are thrown as
 * ffTextError or raised through the line reader's Fail.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLCoordMapper.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/ffTextError.h"
#include "formats/text/CTText.h"
#include "formats/text/CTTextFields.h"
#include "hvutil/DoubleToInt.h"
#include "hvutil/PeriodicTable.h"
#include "platform/ReadReport.h"

namespace {

constexpr const char* kEndOfFile = "Unexpected end of file.";
constexpr const char* kBadCount = "Number of atoms or bonds must be at least 1 but less than 10000.";
constexpr const char* kOutOfRange = "Atom number in bond record is out of range.";
constexpr std::int32_t kCountLimit = 10000;

// A symbol found at the front of a longer text is not enough: the matched length must cover the
// whole text, so "OMe" is not taken for oxygen.
bool IsElementSymbol(const std::string& text) {
    std::size_t length = 0;
    const int number = hv::gPeriodicTable->LookupSymbol(text, &length, true);
    return number != 0 && length == text.size();
}

// Text that is no element is kept as the label of a carbon atom: "OMe" gives symbol "C" with label
// "OMe". Later element lookups therefore still find an element.
void SetSymbolOrLabel(CTAtomRecord& atom, const std::string& text) {
    if (IsElementSymbol(text)) {
        atom.m_symbol = text;
    } else {
        atom.m_label = text;
        atom.m_symbol = "C";
    }
}

// The atom and bond counts that open a table, each checked against the limit.
void ReadCounts(TextLineReader& reader, std::int64_t& atoms, std::int64_t& bonds) {
    // The counts are read 64 bits wide, so an oversized number meets the limit before it is
    // narrowed. A field that cannot be read leaves the caller's value, which is 0 in both callers.
    CTFields counts(reader.ReadLine());
    counts.Int64(atoms);
    counts.Int64(bonds);
    for (const std::int64_t count : {atoms, bonds})
        if (count < 0 || count >= kCountLimit) reader.Fail(kBadCount);
}

// Whether a bond of the line names an atom number that none of the `atoms` has (the file's numbers are
// `first` and `second`, `offset` before them in the table): the bond is then left out and noted with the
// line. A bond from an atom to itself is refused.
bool LeavesOutBond(std::int32_t lineNumber, const std::string& line, std::int32_t first, std::int32_t second,
                   std::int64_t offset, std::int32_t atoms, std::vector<std::string>& notes) {
    // The sum is 64-bit because the offset is, so a saturated number cannot overflow. With offset
    // 5 and 8 atoms, numbers 1 to 3 exist, while 4 gives 9 and is missing. The test for n < 1
    // keeps a bond from reaching atoms of an earlier structure.
    const auto missing = [&](std::int32_t n) { return n < 1 || n + offset > atoms; };
    if (!missing(first) && !missing(second)) {
        if (first == second) throw ffTextError(kOutOfRange, lineNumber, line);
        return false;
    }
    // The note uses the file's own numbers, without the offset, and names the first atom when both
    // are missing.
    notes.push_back(
        ReadNote(lineNumber, LeftOutBondText("bond " + std::to_string(first) + "-" + std::to_string(second),
                                             "number", std::to_string(missing(first) ? first : second))));
    return true;
}

// The exchange double-bond position of the stereo bits of a CT double bond: bit 1 left, bit 2 centred,
// neither right with bit 8 (set by the user) or centred without it.
std::int32_t PositionFromBits(std::int32_t bits) {
    // Bits 1 give 2, bits 2 give 0 and bits 0 give 0. Bit 8 adds 256: bits 8 give 257, bits 9 give
    // 258 and bits 10 give 256.
    std::int32_t code = (bits & 1) ? 2 : (bits & 2) ? 0 : 1;
    if (bits & 8)
        code += 256;
    else if (!(bits & 3))
        code = 0;
    return code;
}

// Tries fixed columns first: three reals of ten characters, then the symbol. If the symbol text
// does not look like one, the line is read again as blank-separated fields.
CTAtomRecord ParseCTAtom(TextLineReader& reader) {
    CTAtomRecord atom;
    const std::string& line = reader.ReadLine();
    atom.m_x = ParseFixedReal(line, 0, 10);
    atom.m_y = ParseFixedReal(line, 10, 10);
    atom.m_z = ParseFixedReal(line, 20, 10);
    std::string text = reader.Substring(31, kRestOfLine);
    // An empty text means the line is too short for the columns. A leading digit with a blank
    // later on means that the columns cut through the numbers of a free-form line.
    if (text.empty() || ((text[0] >= '0' && text[0] <= '9') && text.find(' ') != std::string::npos)) {
        CTFields fields(line);
        fields.Real(atom.m_x);
        fields.Real(atom.m_y);
        fields.Real(atom.m_z);
        text.clear();
        // The symbol is the fourth field, so a line with fewer than four readable fields ends here
        // as an error.
        if (!fields.Word(text)) throw ffTextError(kEndOfFile, reader.lineNumber, std::string());
    }
    atom.m_y = -atom.m_y;
    atom.m_z = -atom.m_z;
    // Trailing signs are counted into the charge and must come off before the text is looked up,
    // or "N+" would become a label on carbon. "Fe++" gives Fe with charge 2, and "O-" gives O with
    // charge -1.
    while (!text.empty() && text.back() == '+') {
        ++atom.m_charge;
        text.pop_back();
    }
    while (!text.empty() && text.back() == '-') {
        --atom.m_charge;
        text.pop_back();
    }
    SetSymbolOrLabel(atom, text);
    return atom;
}

// The bond of the next line; none when it is left out.
std::optional<CTBondRecord> ParseCTBond(TextLineReader& reader, std::int32_t atoms,
                                        std::vector<std::string>& notes) {
    if (reader.AtEnd()) reader.Fail(kEndOfFile);
    CTBondRecord bond;
    CTFields fields(reader.ReadLine());
    fields.Int(bond.m_atom1);
    fields.Int(bond.m_atom2);
    // A bond line must end with a line end: data that stops inside the last line is cut short.
    if (reader.AtEnd()) reader.Fail(kEndOfFile);
    if (LeavesOutBond(reader.lineNumber, reader.line, bond.m_atom1, bond.m_atom2, 0, atoms, notes))
        return std::nullopt;
    std::int32_t type = 0, stereo = 0;
    fields.Int(type);
    fields.Int(stereo);
    // A type not listed below keeps its raw number as the order and its raw stereo value as the
    // display.
    bond.m_order = type;
    bond.m_display = stereo;
    // For type 1, stereo 1 to 11 becomes display 0 to 10, so 7 is stored as 6. Stereo 12 to 17
    // selects another order instead and resets the display to 0.
    switch (type) {
    case 1:
        bond.m_order = 1;
        if (stereo >= 1 && stereo <= 11)
            bond.m_display = stereo - 1;
        else if (stereo == 12 || stereo == 13)
            bond.m_order = 4096, bond.m_display = 0;
        else if (stereo == 14)
            bond.m_order = -1, bond.m_display = 0;
        else if (stereo == 15)
            bond.m_order = 3, bond.m_display = 0;
        else if (stereo == 16)
            bond.m_order = 130, bond.m_display = 0;
        else if (stereo == 17)
            bond.m_order = 129, bond.m_display = 0;
        // Stereo 12 and 13 share order 4096 and differ in direction, which the record expresses by
        // the order of its two atoms.
        if (stereo == 13) std::swap(bond.m_atom1, bond.m_atom2);
        break;
    case 2:
        bond.m_order = 2;
        bond.m_display = 0;
        // Bits 1, 2 and 8 give the position, and the higher bits choose the display. The first
        // match wins: stereo 20 (16 + 4) sets m_display2 to 1 and leaves m_display at 0.
        bond.m_doublePosition = PositionFromBits(stereo);
        if (stereo & 4)
            bond.m_display2 = 1;
        else if (stereo & 16)
            bond.m_display = 5;
        else if (stereo & 32)
            bond.m_display = 8;
        else if (stereo & 64)
            bond.m_order = 128, bond.m_display = 1;
        break;
    // Types 3 to 6 each become a single order bit: 4, 8, 16 and 32. Their stereo value is dropped.
    case 3:
        bond.m_order = 4, bond.m_display = 0;
        break;
    case 4:
        bond.m_order = 8, bond.m_display = 0;
        break;
    case 5:
        bond.m_order = 16, bond.m_display = 0;
        break;
    case 6:
        bond.m_order = 32, bond.m_display = 0;
        break;
    default:
        break;
    }
    return bond;
}

// The symbol sits in the first two characters and the numbers follow as blank-separated fields. A
// line shorter than three characters keeps the record's defaults, such as a hydrogen count of -1.
CTAtomRecord ParseSMDAtom(TextLineReader& reader) {
    if (reader.AtEnd()) reader.Fail(kEndOfFile);
    CTAtomRecord atom;
    const std::string& line = reader.ReadLine();
    // A blank remainder at the end of the data counts as a missing atom line, not as an atom
    // without a symbol.
    if (reader.AtEnd() && line.find_first_not_of(" \t\r") == std::string::npos) reader.Fail(kEndOfFile);
    std::string text;
    if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z') text += line[0];
    if (line.size() > 1 && line[1] >= 'a' && line[1] <= 'z') text += line[1];
    SetSymbolOrLabel(atom, text);
    if (line.size() < 3) return atom;
    CTFields fields(std::string_view(line).substr(2));
    std::int32_t ignored = 0, radical = 0, difference = 0;
    fields.Int(atom.m_hCount);
    fields.Int(ignored);
    fields.Int(atom.m_charge);
    // The field is doubled below: 1 is stored as 2, the record's doublet.
    fields.Int(radical);
    fields.Int(difference);
    // Saturated: the field may hold any number.
    atom.m_radical =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * std::int64_t(radical), INT32_MIN, INT32_MAX));
    // A label atom is looked up as carbon. HasElementData must be checked first, since
    // CTNominalMass requires data. Its result may be a fractional average mass, hence the added
    // 0.5; for carbon with mass 12 and difference 1 the sum is 13.5 before conversion.
    const int element = hv::gPeriodicTable->LookupSymbol(atom.m_symbol, nullptr, true);
    if (difference != 0 && hv::gPeriodicTable->HasElementData(element))
        atom.m_isotope = hv::DoubleToIntX86(CTNominalMass(element) + 0.5 + difference);
    return atom;
}

// The bond of the next line, its atoms numbered on after `base`; none when it is left out.
std::optional<CTBondRecord> ParseSMDBond(TextLineReader& reader, std::int32_t base, std::int32_t atoms,
                                         std::vector<std::string>& notes) {
    if (reader.AtEnd()) reader.Fail(kEndOfFile);
    CTBondRecord bond;
    const std::string& line = reader.ReadLine();
    if (reader.AtEnd() && line.find_first_not_of(" \t\r") == std::string::npos) reader.Fail(kEndOfFile);
    std::int32_t type = 0, stereo = 0;
    // Four-digit numbers fill their columns and run together, so they must be cut by position:
    // "10001001 1 0" is atoms 1000 and 1001, type 1, stereo 0. With a first number up to 998 the
    // line is read again as separate fields.
    bond.m_atom1 = ParseFixedInt(line, 0, 4);
    if (bond.m_atom1 > 998) {
        bond.m_atom2 = ParseFixedInt(line, 4, 4);
        type = ParseFixedInt(line, 8, 2);
        stereo = ParseFixedInt(line, 10, 2);
    } else {
        CTFields fields(line);
        fields.Int(bond.m_atom1);
        fields.Int(bond.m_atom2);
        fields.Int(type);
        fields.Int(stereo);
    }
    // The atoms of a later structure of the file follow those before it.
    if (LeavesOutBond(reader.lineNumber, line, bond.m_atom1, bond.m_atom2, base, atoms, notes))
        return std::nullopt;
    // The base is added after the check, which adds it itself and reports the file's numbers. With
    // base 5, the file's bond 1-2 joins atoms 6 and 7.
    bond.m_atom1 += base;
    bond.m_atom2 += base;
    // Stereo matters for type 1 alone, where 1, 4 and 6 become display 6, 8 and 3. A type other
    // than 1, 2 or 3 leaves the order at 0.
    if (type == 1) {
        bond.m_order = 1;
        bond.m_display = stereo == 1 ? 6 : stereo == 4 ? 8 : stereo == 6 ? 3 : 0;
    } else if (type == 2) {
        bond.m_order = 2;
    } else if (type == 3) {
        bond.m_order = 4;
    }
    return bond;
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

} // namespace

double CTNominalMass(int element) {
    const hv::hvElement& record = hv::gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(element));
    const hv::hvIsotope* isotope = hv::hvElement::GetMostAbundantIsotope(&record);
    return isotope ? isotope->massNumber : record.mass.GetValue();
}

CTTextReader::CTTextReader(std::string title, bool twoD, std::string programName)
    : m_title(std::move(title)), m_2D(twoD), m_programName(std::move(programName)) {}

// The periodic table must be loaded before parsing, because atom texts are looked up as they are
// read. An unknown mode reads no lines and leaves the record empty.
CTTextReader::CTTextReader(std::istream& stream, std::int32_t mode, char lineEnd) {
    hv::gPeriodicTable->EnsureLoaded();
    TextLineReader reader(stream, lineEnd);
    if (mode == kChemNote)
        ReadChemNote(reader);
    else if (mode == kCT)
        ReadCT(reader);
    else if (mode == kSMD)
        ReadSMD(reader);
    else
        return;
    FixCarbonLabels();
}

// Both counts have passed the limit before memory is reserved from them. The atoms are complete
// before the first bond is read, as bonds are checked against m_atomCount.
void CTTextReader::ReadCT(TextLineReader& reader) {
    m_title = reader.ReadLine();
    std::int64_t atoms = 0, bonds = 0;
    ReadCounts(reader, atoms, bonds);
    m_atomCount = static_cast<std::int32_t>(atoms);
    m_bondCount = static_cast<std::int32_t>(bonds);
    m_atoms.reserve(static_cast<std::size_t>(atoms));
    m_bonds.reserve(static_cast<std::size_t>(bonds));
    for (std::int32_t i = 0; i < m_atomCount; ++i) {
        m_atoms.push_back(ParseCTAtom(reader));
        m_atoms.back().m_number = i + 1;
    }
    for (std::int32_t i = 0; i < m_bondCount; ++i) {
        // A left-out bond uses up its line but no number: if the second of three is dropped, the
        // others become 1 and 2. The bond count is corrected after the loop.
        if (std::optional<CTBondRecord> bond = ParseCTBond(reader, m_atomCount, m_notes)) {
            m_bonds.push_back(*bond);
            m_bonds.back().m_number = static_cast<std::int32_t>(m_bonds.size());
        }
    }
    m_bondCount = static_cast<std::int32_t>(m_bonds.size());
}

// Works with one line of look-ahead: reader.line holds a line not yet handled, and a block must
// leave the line after its own data there. Otherwise the following header would be skipped.
void CTTextReader::ReadSMD(TextLineReader& reader) {
    reader.ReadLine();
    while (!reader.AtEnd() || !reader.line.empty()) {
        while (!StartsWith(reader.line, ">STRT")) {
            if (reader.AtEnd()) return;
            reader.ReadLine();
        }
        reader.ReadLine();
        // Atoms of earlier structures stay in the same list, so base turns this structure's
        // 1-based numbers into positions in the whole list.
        const std::int32_t base = static_cast<std::int32_t>(m_atoms.size());
        std::string block;
        for (;;) {
            while (reader.line.empty() || reader.line[0] != '>') {
                if (reader.AtEnd()) return;
                reader.ReadLine();
            }
            // The line stays in the reader, so the outer loop finds it again and opens the next
            // structure with a new base.
            if (StartsWith(reader.line, ">STRT")) break;
            if (reader.line.size() > 3) block = reader.line.substr(0, 3);
            if (block == ">CT") {
                std::int64_t atoms = 0, bonds = 0;
                ReadCounts(reader, atoms, bonds);
                // The limit applies to the sum as well: 9000 atoms followed by 1500 are refused,
                // although either count alone passes.
                if (base + atoms >= kCountLimit) reader.Fail(kBadCount);
                m_atomCount = base + static_cast<std::int32_t>(atoms);
                // The records grow as they are read: room reserved for each structure exactly would copy
                // every atom read so far once per structure.
                for (std::int64_t i = 0; i < atoms; ++i) {
                    m_atoms.push_back(ParseSMDAtom(reader));
                    m_atoms.back().m_number = static_cast<std::int32_t>(m_atoms.size());
                }
                for (std::int64_t i = 0; i < bonds; ++i) {
                    if (std::optional<CTBondRecord> bond = ParseSMDBond(reader, base, m_atomCount, m_notes)) {
                        m_bonds.push_back(*bond);
                        m_bonds.back().m_number = static_cast<std::int32_t>(m_bonds.size());
                    }
                }
                m_bondCount = static_cast<std::int32_t>(m_bonds.size());
                reader.ReadLine();
            } else if (block == ">CO") {
                // Coordinates are divided by a power of ten: with exponent 4, 15230 becomes 1.523.
                // The clamp keeps the divisor finite and above zero.
                CTFields header(reader.ReadLine());
                std::int32_t exponent = 0;
                header.Int(exponent);
                exponent = std::clamp(exponent, -30, 30);
                const double scale = std::pow(10.0, exponent);
                // The block covers the atoms read so far for this structure. If it comes before
                // the atom table, the count is 0 and its lines are passed over.
                const std::int32_t count = static_cast<std::int32_t>(m_atoms.size()) - base;
                for (std::int32_t i = 0; i < count; ++i) {
                    // A coordinate line missing at the end of the data is a file cut short.
                    if (reader.AtEnd()) reader.Fail(kEndOfFile);
                    CTFields fields(reader.ReadLine());
                    if (reader.AtEnd() && reader.line.find_first_not_of(" \t\r") == std::string::npos)
                        reader.Fail(kEndOfFile);
                    double x = 0, y = 0, z = 0;
                    fields.Real(x);
                    fields.Real(y);
                    const bool hasZ = fields.Real(z);
                    CTAtomRecord& atom = m_atoms[static_cast<std::size_t>(base + i)];
                    atom.m_x = x / scale;
                    atom.m_y = -y / scale;
                    // A line without a third number leaves z as it was, which is 0 for a newly
                    // read atom.
                    if (hasZ) atom.m_z = -z / scale;
                }
                reader.ReadLine();
            } else if (block == ">LB") {
                // The line after the header is passed over, and the second read fetches the first
                // "number:label" line. The list ends at a line that is empty, starts with '>' or
                // has no colon.
                reader.ReadLine();
                reader.ReadLine();
                while (!reader.line.empty() && reader.line[0] != '>' &&
                       reader.line.find(':') != std::string::npos) {
                    const std::size_t colon = reader.line.find(':');
                    std::int32_t k = 0;
                    CTFields(std::string_view(reader.line).substr(0, colon)).Int(k);
                    // With base 5, label number 2 goes to index 6. The 64-bit sum cannot overflow,
                    // and labels for numbers outside the table are ignored.
                    const std::int64_t index = static_cast<std::int64_t>(k) + base - 1;
                    if (k >= 1 && index < static_cast<std::int64_t>(m_atoms.size()))
                        m_atoms[static_cast<std::size_t>(index)].m_label = reader.line.substr(colon + 1);
                    if (reader.AtEnd()) return;
                    reader.ReadLine();
                }
            } else {
                reader.ReadLine();
            }
            if (reader.AtEnd() && reader.line.empty()) return;
        }
    }
}

void CTTextReader::ReadChemNote(TextLineReader& reader) {
    do {
        if (reader.AtEnd()) reader.Fail(kEndOfFile);
        reader.ReadLine();
    } while (reader.line.compare(0, 7, "* Atom#") != 0);
    // The lines of a list run up to the next line that begins with '*' (or the end of the data).
    // True when a '*' line closed the list.
    auto readList = [&reader](std::vector<std::string>& lines, std::vector<std::int32_t>& numbers) {
        for (;;) {
            if (reader.AtEnd()) return false;
            reader.ReadLine();
            if (!reader.line.empty() && reader.line[0] == '*') return true;
            if (reader.AtEnd() && reader.line.empty()) return false;
            lines.push_back(reader.line);
            numbers.push_back(reader.lineNumber);
        }
    };
    // The format is read without counts, so the lines are collected first and their number becomes
    // the count. Line numbers are kept alongside for the notes on bonds, which are parsed after
    // the reader has moved on.
    std::vector<std::string> atomLines, bondLines;
    std::vector<std::int32_t> atomNumbers, bondNumbers;
    readList(atomLines, atomNumbers);
    if (atomLines.size() >= static_cast<std::size_t>(kCountLimit))
        throw ffTextError(kBadCount, reader.lineNumber, reader.line);
    m_atomCount = static_cast<std::int32_t>(atomLines.size());
    m_atoms.reserve(atomLines.size());
    for (const std::string& line : atomLines) {
        CTFields fields(line);
        CTAtomRecord atom;
        // The fields must be taken in file order, so some are read just to reach the ones behind
        // them. The file's atom number is among these; atoms are numbered by position instead.
        double number = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, z3 = 0, bits = 0, chrg = 0, frag = 0;
        fields.Real(number);
        fields.Word(atom.m_symbol);
        fields.Int(atom.m_type);
        fields.Real(x2);
        fields.Real(y2);
        fields.Real(x3);
        fields.Real(y3);
        fields.Real(z3);
        fields.Real(bits);
        fields.Real(chrg);
        fields.Int(atom.m_charge);
        fields.Real(frag);
        fields.Int(atom.m_isotope);
        // The 2D values are hundredths of the 3D unit. If x3 = 1.234 and x2 = 123 (and y agrees
        // likewise), both describe the same place, and the 3D values are taken for their precision
        // and z. If they differ, the 2D position wins: x2 = 123 becomes 1.23 with z 0. Zero 2D
        // values beside a nonzero 3D position count as absent.
        auto hundredths = [](double v) { return std::trunc(v * 100 + 0.5); };
        const bool use3D = (x2 == 0 && y2 == 0 && !(x3 == 0 && y3 == 0 && z3 == 0)) ||
                           (hundredths(x3) == x2 && hundredths(y3) == y2);
        if (use3D) {
            atom.m_x = x3, atom.m_y = y3, atom.m_z = z3;
        } else {
            atom.m_x = x2 / 100, atom.m_y = y2 / 100, atom.m_z = 0;
        }
        atom.m_number = static_cast<std::int32_t>(m_atoms.size()) + 1;
        m_atoms.push_back(std::move(atom));
    }
    // The "* Bond List" line ended the atom list; the column header follows it.
    if (reader.AtEnd()) reader.Fail(kEndOfFile);
    reader.ReadLine();
    // The file goes on after the bond list (its fragment list and the end-of-file line): a bond list that
    // runs to the end of the data is a file cut short.
    if (!readList(bondLines, bondNumbers)) reader.Fail(kEndOfFile);
    m_bonds.reserve(bondLines.size());
    for (std::size_t i = 0; i < bondLines.size(); ++i) {
        CTFields fields(bondLines[i]);
        CTBondRecord bond;
        std::int32_t number = 0, type = 0;
        fields.Int(number);
        fields.Int(type);
        fields.Int(bond.m_atom1);
        fields.Int(bond.m_atom2);
        if (LeavesOutBond(bondNumbers[i], bondLines[i], bond.m_atom1, bond.m_atom2, 0, m_atomCount, m_notes))
            continue;
        bond.m_order = 1;
        // Type 1 and unlisted types stay a plain single bond. Types 4, 5, 13, 14, 18 and 19 are
        // single bonds that differ in display, while 2, 3 and 7 change the order.
        switch (type) {
        case 2:
            bond.m_order = 2;
            break;
        case 3:
            bond.m_order = 4;
            break;
        case 4:
            bond.m_display = 6;
            break;
        case 5:
            bond.m_display = 3;
            break;
        case 7:
            bond.m_order = 128, bond.m_display = 1;
            break;
        case 13:
            bond.m_display = 1;
            break;
        case 14:
            bond.m_display = 2;
            break;
        case 18:
            bond.m_display = 8;
            break;
        case 19:
            bond.m_display = 5;
            break;
        default:
            break;
        }
        bond.m_number = static_cast<std::int32_t>(m_bonds.size()) + 1;
        m_bonds.push_back(bond);
    }
    m_bondCount = static_cast<std::int32_t>(m_bonds.size());
}

// Adds labels to two kinds of neutral carbon without radical or isotope: one with no bonds becomes
// "CH4", and one with exactly two double bonds, like the middle of C=C=C, becomes "C". Other label
// text is left alone.
void CTTextReader::FixCarbonLabels() {
    const std::size_t n = m_atoms.size();
    std::vector<int> degree(n, 0);
    std::vector<char> allDouble(n, 1);
    for (const CTBondRecord& bond : m_bonds) {
        // The check comes before the numbers are used as indexes. One bond out of range ends the
        // method with no label changed.
        if (bond.m_atom1 < 1 || bond.m_atom1 > static_cast<std::int32_t>(n) || bond.m_atom2 < 1 ||
            bond.m_atom2 > static_cast<std::int32_t>(n))
            return;
        for (std::int32_t a : {bond.m_atom1, bond.m_atom2}) {
            ++degree[static_cast<std::size_t>(a - 1)];
            if (bond.m_order != 2) allDouble[static_cast<std::size_t>(a - 1)] = 0;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        CTAtomRecord& atom = m_atoms[i];
        if (atom.m_symbol != "C" || atom.m_charge != 0 || atom.m_radical != 0 || atom.m_isotope != 0)
            continue;
        if (degree[i] == 0 && (atom.m_label.empty() || atom.m_label == "C"))
            atom.m_label = "CH4";
        else if (degree[i] == 2 && allDouble[i] && atom.m_label.empty())
            atom.m_label = "C";
    }
}

// The document stays in a unique_ptr until the end, so an exception on the way frees it with its
// page and children.
PLXDocument* CTTextReader::ToPLXDocument() const {
    hv::gPeriodicTable->EnsureLoaded();
    auto document = std::make_unique<PLXDocument>(0);
    auto ownedPage = std::make_unique<PLXPage>(0);
    PLXPage* page = ownedPage.get();
    document->AddChild(std::move(ownedPage));
    // The mapper is given the whole atom list before any atom is placed. With the default length
    // of 30, one unit becomes 30 / 1.523, about 19.7 points.
    const MDLCoordMapper mapper(m_atoms, m_bondLength / 1.523, 1, 1, 1, true);
    // Nodes, label texts and bonds draw their ids from this one counter, so no two of them share
    // an id; the first gets 1.
    std::uint32_t counter = 0;
    std::vector<PLXNode*> nodes(m_atoms.size(), nullptr);
    // Turns a 1-based number into an index. A number out of range falls back to slot 0, so the
    // result can index any list that is not empty.
    auto slot = [](std::int32_t number, std::size_t size) -> std::size_t {
        return number >= 1 && static_cast<std::size_t>(number) <= size ? static_cast<std::size_t>(number - 1)
                                                                       : 0;
    };
    for (const CTAtomRecord& atom : m_atoms) {
        const std::size_t s = slot(atom.m_number, nodes.size());
        // The first atom with a given number takes the slot, and a later one with the same number
        // is skipped.
        if (nodes.empty() || nodes[s]) continue;
        auto node = std::make_unique<PLXNode>(++counter);
        PLXNode* raw = node.get();
        page->AddChild(std::move(node));
        nodes[s] = raw;
        const auto p = mapper.Map2D(atom.m_x, atom.m_y);
        raw->SetPosition(p[0], p[1]);
        // An atom at z 0 still gets a 3D position when the mapper's MinZ is not 0. If both are 0,
        // it has its 2D position alone.
        if (atom.m_z != 0 || mapper.MinZ() != 0) {
            const auto xyz = mapper.Map3D(atom.m_x, atom.m_y, atom.m_z);
            raw->SetPosition3D(xyz[0], xyz[1], xyz[2]);
        }
        raw->isotope = static_cast<std::int16_t>(atom.m_isotope);
        // The charge goes into the top byte: 1 becomes 0x01000000 and -1 becomes 0xFF000000. The
        // shift is done unsigned so that negative charges have a defined result.
        raw->charge = static_cast<std::int32_t>(static_cast<std::uint32_t>(atom.m_charge) << 24);
        raw->radical = atom.m_radical;
        // A hydrogen count of -1, the record's default, is stored as 65535.
        raw->numHydrogens = static_cast<std::uint16_t>(atom.m_hCount);
        raw->nodeType = 1;
        raw->element =
            static_cast<std::uint16_t>(hv::gPeriodicTable->LookupSymbol(atom.m_symbol, nullptr, true));
        if (!atom.m_label.empty()) {
            auto text = std::make_unique<PLXText>(++counter);
            text->SetText(PLXString(atom.m_label));
            raw->AddChild(std::move(text));
        }
    }
    // Bonds are kept apart by number as atoms are, so a record whose number was already used is
    // not added.
    std::vector<bool> seen(m_bonds.size(), false);
    for (const CTBondRecord& record : m_bonds) {
        const std::size_t s = slot(record.m_number, seen.size());
        if (seen.empty() || seen[s]) continue;
        seen[s] = true;
        auto bond = std::make_unique<PLXBond>(++counter);
        PLXBond* raw = bond.get();
        page->AddChild(std::move(bond));
        // Without atoms there is no slot to look up, and the bond is added unconnected.
        if (!nodes.empty())
            raw->Connect(nodes[slot(record.m_atom1, nodes.size())],
                         nodes[slot(record.m_atom2, nodes.size())]);
        raw->order = record.m_order;
        raw->display = record.m_display;
        raw->display2 = record.m_display2;
        // A position of -1 means none was read, and the bond keeps its own default. Order -1 takes
        // no position either.
        if (record.m_doublePosition >= 0 && record.m_order != -1)
            raw->doublePosition = record.m_doublePosition;
    }
    return document.release();
}
