// Reading a molfile or RG file: header lines, the V2000 counts line, atom, bond, atom-list and stext
// blocks, and the R-group member tables of RG files and V3000 molfiles.
#include <cctype>
#include <cmath>
#include <istream>

#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/TextLineReader.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"

namespace {
// Turns the lines of a molfile or RG file into a connection table, moving forward through one
// TextLineReader that the reading routines share. ReadText takes the header lines and hands over
// to MDLConnTab::ReadV2000, which reads the counts line and then atoms, bonds, old-style atom
// lists and stexts before the property block, or turns to ReadV3000. Atoms must come before bonds,
// because a kept bond enters its number in both end atoms. Routines start wherever the reader
// stands, so a line too many or too few shifts all that follows. R-group members go through the
// same table readers and are collected in m_rgroups.
constexpr const char* kNotMolfile = "This does not appear to be an MDL Molfile.";
constexpr const char* kUnexpectedEnd = "Unexpected end of file.";
// R-group numbers above this are not taken from a file (the lists are indexed by them).
constexpr std::int32_t kMaxRGroupNumber = 999;

// Reports against the line the reader holds at this moment, so it has to be called before the next
// ReadLine.
void Warn(MDLConnTab& table, const TextLineReader& reader, const std::string& message) {
    table.ReportWarning(message, reader.lineNumber, reader.line);
}

std::string Decimal(std::int32_t value) {
    return hv::IntToString(value);
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string TrimBlanks(std::string_view text) {
    return hv::Trim(text);
}
} // namespace

// Field i starts at offset + width * i: with width 4 and offset 10 the fields begin at 10, 14 and
// 18. Values are appended to what the vector already holds, and a count of zero or less adds
// nothing.
void AddCountedFields(std::vector<std::int32_t>& out, std::int32_t count, const std::string& line,
                      std::size_t width, std::size_t offset) {
    for (std::int32_t i = 0; i < count; ++i)
        out.push_back(ParseFixedInt(line, offset + width * std::size_t(i), width));
}

MDLMolFile::MDLMolFile(bool labelCarbons) : MDLConnTab(labelCarbons) {}

MDLMolFile::MDLMolFile(std::istream& stream, bool labelCarbons, char lineEnd) : MDLConnTab(labelCarbons) {
    TextLineReader reader(stream, lineEnd, false);
    ReadText(reader);
}

void MDLMolFile::SetOutputVersion(int version) {
    // R-group members are tables of their own, so the version has to be handed to each of them as
    // well as to the root.
    for (std::vector<MDLConnTab>& list : m_rgroups)
        for (MDLConnTab& member : list)
            member.SetOutputVersion(version);
    // The qualified name reaches the base class; without it this method would call itself without
    // end.
    MDLConnTab::SetOutputVersion(version);
}

// The root table is read first and its m_version then decides how R-groups follow: as "M  V30"
// RGROUP blocks, as "$RGP" blocks of an RG file, or not at all. In a plain molfile the counts line
// is the fourth line, in an RG file the ninth.
void MDLMolFile::ReadText(TextLineReader& reader) {
    m_name = reader.ReadLine();
    const bool rgFile = m_name.size() > 4 && StartsWith(m_name, "$MDL");
    if (rgFile) {
        // Two header lines of the RG file are passed over before the name; two more follow the
        // comment line below. Dropping one of these reads would make ReadV2000 take the wrong line
        // for the counts line.
        reader.ReadLine();
        reader.ReadLine();
        m_name = reader.ReadLine();
    }
    m_programLine = reader.ReadLine();
    m_comment = reader.ReadLine();
    if (rgFile) {
        reader.ReadLine();
        reader.ReadLine();
    }
    ReadV2000(reader);

    if (m_version == 2) {
        while (!reader.AtEnd()) {
            const std::string& header = reader.ReadLine();
            // The prefix is 20 characters long, so the number parsed next starts right behind it.
            // A line that is no RGROUP header ends the reading.
            if (header.size() < 20 || !StartsWith(header, "M  V30 BEGIN RGROUP ")) break;
            const std::int32_t n = hv::ParseInt(header.c_str() + 20);
            if (n < 1 || n > kMaxRGroupNumber) break;
            // Grows only, so an earlier list is kept: with n = 3 on an empty m_rgroups, lists 0
            // and 1 stay empty and the members go to list 2.
            if (m_rgroups.size() < std::size_t(n)) m_rgroups.resize(std::size_t(n));
            while (!reader.AtEnd()) {
                // A line other than the end mark opens a member table and is used up by this test,
                // so ReadV3000 starts on the line after it.
                if (reader.ReadLine() == "M  V30 END RGROUP") break;
                MDLConnTab member(true);
                member.ReadV3000(reader);
                // The notes are copied to the root while the member still owns them; the next step
                // moves the member away.
                m_notes.insert(m_notes.end(), member.m_notes.begin(), member.m_notes.end());
                m_rgroups[std::size_t(n) - 1].push_back(std::move(member));
            }
        }
        return;
    }
    if (!rgFile) return;

    reader.ReadLine(); // "$END CTAB" of the root
    while (!reader.AtEnd()) {
        if (reader.ReadLine() != "$RGP") break;
        // The R-group number decides the list, so that a file whose R1 is missing keeps R2 in list 1; a
        // number outside the range takes the next free place.
        const std::int32_t number = hv::ParseInt(reader.ReadLine().c_str());
        std::size_t index = m_rgroups.size();
        if (number >= 1 && number <= kMaxRGroupNumber) index = std::size_t(number) - 1;
        std::vector<MDLConnTab> list;
        while (!reader.AtEnd()) {
            if (reader.ReadLine() == "$END RGP") break;
            MDLConnTab member(true);
            member.ReadV2000(reader);
            m_notes.insert(m_notes.end(), member.m_notes.begin(), member.m_notes.end());
            reader.ReadLine(); // "$END CTAB"
            list.push_back(std::move(member));
        }
        // The list is stored after its members are read, and appended, so a second block with the
        // same number adds to the first. Number 2 on an empty m_rgroups gives index 1 and a size
        // of 2.
        if (m_rgroups.size() <= index) m_rgroups.resize(index + 1);
        for (MDLConnTab& member : list)
            m_rgroups[index].push_back(std::move(member));
    }
}

void MDLConnTab::ReadV2000(TextLineReader& reader) {
    // A copy, because the version view below points into it and the counts are parsed piece by
    // piece.
    const std::string counts = reader.ReadLine();
    const std::int32_t atoms = ParseFixedInt(counts, 0, 3);
    const std::int32_t bonds = ParseFixedInt(counts, 3, 3);
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    if (counts.size() < 6) reader.Fail(kNotMolfile);
    // The cast turns a negative count into a huge one (-1 becomes 4294967295), so one comparison
    // covers both ends. Zero passes, which the V3000 case below depends on.
    if (std::uint32_t(atoms) >= 10000 || std::uint32_t(bonds) >= 10000)
        reader.Fail("Number of atoms or bonds must be at least 1 but less than 10000.");
    m_atomCount = atoms;
    m_bondCount = bonds;
    m_atomListCount = ParseFixedInt(counts, 6, 3);
    m_chiral = counts.size() > 14 && counts[14] == '1';
    m_stextCount = ParseFixedInt(counts, 15, 3);
    m_componentCount = ParseFixedInt(counts, 18, 3) - 1;
    m_reactantCount = ParseFixedInt(counts, 21, 3);
    m_productCount = ParseFixedInt(counts, 24, 3);
    m_intermediateCount = ParseFixedInt(counts, 27, 3);
    m_endSeen = false;
    // The version stands in columns 34 to 38, hence the length of 39. A line without a known
    // version gives m_version 0 and is still read in the V2000 layout; "V3000" counts only when
    // both the atom and bond counts are zero.
    const std::string_view version = counts.size() >= 39 ? std::string_view(counts).substr(34, 5) : "";
    if (version == "V2000")
        m_version = 1;
    else if (atoms == 0 && bonds == 0 && version == "V3000")
        m_version = 2;
    else
        m_version = 0;

    if (m_version == 2) {
        // Uses up the line that opens the table, as the R-group loop in ReadText does before it
        // calls ReadV3000. The return skips the property block and the alias cleanup below.
        reader.ReadLine();
        ReadV3000(reader);
        return;
    }
    bool listsAsProperties = false;
    if (m_atomCount != 0 || m_bondCount != 0 || m_atomListCount != 0 || m_stextCount != 0) {
        m_atoms.reserve(std::size_t(m_atomCount));
        for (std::int32_t i = 1; i <= m_atomCount; ++i) {
            m_atoms.emplace_back();
            m_atoms.back().ReadV2000(reader, i, *this);
        }
        m_bonds.reserve(std::size_t(m_bondCount));
        for (std::int32_t i = 1; i <= m_bondCount; ++i) {
            m_bonds.emplace_back();
            m_bonds.back().ReadV2000(reader, i, *this);
        }
        // Some writers count their lists on the counts line but give them only as "M  ALS" lines.
        for (std::int32_t i = 0; i < m_atomListCount && !listsAsProperties; ++i)
            listsAsProperties = !ReadAtomListLine(reader);
        // Skipped when the list loop has met an "M  " line: the reader is then already inside the
        // property block, and reading stexts would swallow property lines.
        for (std::int32_t i = 0; i < m_stextCount && !listsAsProperties; ++i) {
            m_stexts.emplace_back();
            m_stexts.back().ReadV2000(reader);
        }
    }
    // The flag says that reader.line already holds the first property line, which would otherwise
    // be lost. The block is read even when all four counts are zero.
    ReadPropertyBlock(reader, listsAsProperties);
    // Until this call m_bonds has one entry for each bond line, left-out bonds included, so the
    // property block still meets the numbering of the file.
    DropLeftOutBonds();

    // Runs after the property block, so aliases, attachment points and valences from the file are
    // already in place. An atom without bonds then loses the text "CH4" if it has an attachment
    // point or a valence, since four hydrogens need not hold there.
    if (ShouldLabelCarbons()) LabelCarbons();
    for (MDLAtom& atom : m_atoms)
        if (atom.m_bondRefs.empty() && atom.m_alias == "CH4" &&
            (atom.m_attachPoint != 0 || atom.m_valence != 0))
            atom.m_alias.clear();
}

// Reads one atom line by fixed columns. Charge, radical and isotope set here are provisional, as
// "M  CHG", "M  RAD" and "M  ISO" lines may replace them later.
void MDLAtom::ReadV2000(TextLineReader& reader, std::int32_t number, MDLConnTab& table) {
    m_number = number;
    const std::string& line = reader.ReadLine();
    if (line.size() < 20) reader.Fail(kNotMolfile);
    // A letter among the coordinates (an ASCII letter, as the C locale's isalpha has it) is no atom line;
    // tested inline, as this runs for every character of every atom line.
    for (std::size_t i = 0; i < line.size() && i < 30; ++i)
        if (static_cast<unsigned char>((static_cast<unsigned char>(line[i]) | 0x20) - 'a') < 26)
            reader.Fail(kNotMolfile);
    m_x = ParseFixedReal(line, 0, 10);
    m_y = ParseFixedReal(line, 10, 10);
    m_z = ParseFixedReal(line, 20, 10);

    hv::gPeriodicTable->EnsureLoaded();
    const hv::hvPeriodicTable& table2 = *hv::gPeriodicTable;
    if (line.size() >= 31) m_symbol = TrimBlanks(FixedText(line, 31, 3));
    m_symbol = m_symbol.empty() ? std::string("X") : UsualAtomSymbol(m_symbol);

    // The field is a difference from the element's mass, which is turned into a mass number by
    // rounding the mass: carbon with +1 gives trunc(12.011 + 0.5 + 1) = 13. A symbol the table
    // does not know keeps the bare difference.
    const std::int32_t difference = ParseFixedInt(line, 34, 2);
    m_isotope = difference;
    if (difference != 0) {
        const std::int32_t element = table2.LookupSymbol(m_symbol, nullptr, true);
        if (element != 0)
            m_isotope = static_cast<std::int32_t>(
                std::trunc(table2.GetMass(std::uint32_t(element)).GetValue() + 0.5 + difference));
    }
    // D and T become H with a fixed isotope, whatever the difference field gave. Hydrogen written
    // as H with a difference gets a display alias instead: +1 gives trunc(1.008 + 0.5 + 1) = 2 and
    // the first alias.
    if (m_symbol == "D") {
        m_symbol = "H";
        m_isotope = 2;
    } else if (m_symbol == "T") {
        m_symbol = "H";
        m_isotope = 3;
    } else if (m_symbol == "H" && m_isotope == 2) {
        m_alias = "\\S2\\nH";
    } else if (m_symbol == "H" && m_isotope == 3) {
        m_alias = "\\S3\\nH";
    }

    const std::int32_t charge = ParseFixedInt(line, 36, 3);
    // Code 4 is the radical and must be tested before the general rule, which would make it a
    // charge of 0. The other codes count down: 1 is +3, 3 is +1, 5 is -1 and 7 is -3.
    if (charge == 4) {
        m_radical = 2;
    } else if (charge >= 1 && charge <= 7) {
        m_charge = 4 - charge;
    } else if (charge != 0) {
        Warn(table, reader, "Unrecognized charge (" + Decimal(charge) + ") -- removed");
    }
    m_parity = ParseFixedInt(line, 39, 3);
    // Code 1 asks for no hydrogens and is stored as -1; codes 2 to 5 are stored one lower, so 3
    // gives 2. Zero leaves m_hCount as it was.
    const std::int32_t hydrogens = ParseFixedInt(line, 42, 3);
    if (hydrogens == 1)
        m_hCount = -1;
    else if (hydrogens >= 2 && hydrogens <= 5)
        m_hCount = hydrogens - 1;
    else if (hydrogens != 0)
        Warn(table, reader, "Unrecognized hydrogen count (" + Decimal(hydrogens) + ") -- removed");
    m_stereoCare = ParseFixedInt(line, 45, 3) != 0;
    const std::int32_t valence = ParseFixedInt(line, 48, 3);
    if (valence >= 0 && valence <= 15)
        m_valence = valence;
    else
        Warn(table, reader, "Unrecognized valence (" + Decimal(valence) + ") -- removed");
    m_h0 = ParseFixedInt(line, 51, 3) != 0;
    m_rxnRole = ParseFixedInt(line, 54, 3);
    m_rxnComponent = ParseFixedInt(line, 57, 3);
    m_atomMap = ParseFixedInt(line, 60, 3);
    m_invRet = ParseFixedInt(line, 63, 3);
    m_exactChange = ParseFixedInt(line, 66, 3) != 0;
}

namespace {
// The stereo code a bond of this type may carry; 0 (with a warning) for anything else.
std::int32_t CheckedBondStereo(std::int32_t type, std::int32_t stereo, MDLConnTab& table,
                               const TextLineReader& reader) {
    // Starts as true, so for bond types other than 1 and 2 the stereo code is passed on unchecked.
    bool known = true;
    if (type == 1)
        known = stereo == 0 || stereo == 1 || stereo == 4 || stereo == 6;
    else if (type == 2)
        known = stereo == 0 || stereo == 3;
    if (known) return stereo;
    Warn(table, reader, "Unrecognized bond stereo type (" + Decimal(stereo) + ") -- removed");
    return 0;
}
} // namespace

void MDLBond::ReadV2000(TextLineReader& reader, std::int32_t number, MDLConnTab& table) {
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    *this = MDLBond();
    m_number = number;
    const std::string& line = reader.ReadLine();
    m_atom1 = ParseFixedInt(line, 0, 3);
    m_atom2 = ParseFixedInt(line, 3, 3);
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    // A bond left out returns with only its number and end atoms set, and it is entered in neither
    // atom's m_bondRefs.
    if (table.LeavesOutBond(*this, reader)) return;
    m_type = ParseFixedInt(line, 6, 3);
    if (m_type < 1 || m_type > 8) {
        Warn(table, reader, "Unrecognized bond type (" + Decimal(m_type) + ") -- converted to a single bond");
        m_type = 1;
    }
    // Checked against the type after its correction: type 9 with stereo 3 becomes a single bond,
    // for which 3 is not allowed, so the stereo is set to 0 with a second warning.
    m_stereo = CheckedBondStereo(m_type, ParseFixedInt(line, 9, 3), table, reader);
    m_topology = ParseFixedInt(line, 15, 3);
    if (m_topology < 0 || m_topology > 2) {
        Warn(table, reader,
             "Unrecognized bond topology (" + Decimal(m_topology) + ") -- converted to either");
        m_topology = 0;
    }
    m_rxnCenter = ParseFixedInt(line, 18, 3);
    if (m_rxnCenter < -1 || m_rxnCenter > 15) {
        Warn(table, reader,
             "Unrecognized bond reacting center status (" + Decimal(m_rxnCenter) +
                 ") -- converted to unmarked");
        m_rxnCenter = 0;
    }
    // Room for four bonds at an atom's first, so that the list is not regrown bond by bond.
    for (const std::int32_t end : {m_atom1, m_atom2}) {
        std::vector<std::int32_t>& refs = table.AtomByNumber(end).m_bondRefs;
        if (refs.capacity() == 0) refs.reserve(4);
        refs.push_back(number);
    }
}

// Reads one old-style list line for the atom it names. False means that the line belongs to the
// property block and is still waiting in the reader; the caller must then stop and pass it on.
bool MDLConnTab::ReadAtomListLine(TextLineReader& reader) {
    const std::string& line = reader.ReadLine();
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    if (line.compare(0, 3, "M  ") == 0) return false;
    if (line.size() < 10) reader.Fail(kNotMolfile);
    const std::int32_t number = ParseFixedInt(line, 0, 3);
    CheckAtomNumber(number, reader);
    MDLAtom& atom = AtomByNumber(number);
    atom.m_listExclusive = line[4] == 'T';
    const char countChar = line[9];
    // With no elements counted the atom keeps its symbol, though the exclusive flag has been set.
    // Otherwise the symbol is cleared and the list stands in its place.
    if (countChar <= '0') return true;
    atom.m_symbol.clear();
    std::vector<std::int32_t> numbers;
    AddCountedFields(numbers, countChar - '0', line, 4, 10);
    for (std::int32_t element : numbers) {
        // Numbers 1 to 102 are taken directly; others pass only if AtomSymbolFromNumber has a
        // symbol for them.
        if ((element < 1 || element > 102) && AtomSymbolFromNumber(element).empty())
            reader.Fail("Atomic number must be at least 1 but less than 109.");
        atom.m_atomList.push_back(element);
    }
    return true;
}

void MDLSText::ReadV2000(TextLineReader& reader) {
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    const std::string& line = reader.ReadLine();
    m_x = ParseFixedReal(line, 0, 10);
    m_y = ParseFixedReal(line, 10, 10);
    // An stext entry takes two lines. The second is read to keep the reader in step, and its text
    // is not stored.
    reader.ReadLine();
}
