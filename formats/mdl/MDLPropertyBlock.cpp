// The V2000 property block: alias, value, abbreviation and skip lines and the "M  " property lines up to
// "M  END".
#include <sstream>

#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/TextLineReader.h"
#include "hvutil/TextUtil.h"

namespace {
// Applies the property lines that follow the atom and bond blocks to the atoms, bonds and sgroups
// of the table, picking a branch by the first letter and, for "M" lines, by the three-letter name
// behind it. Numbers in the file are 1-based and are checked before an atom or bond is fetched.
// Most branches finish within their line, but aliases, skipped text and 3D features take further
// lines from the same reader. Later lines build on earlier ones: charges and isotopes replace
// those of the atom block, and sgroup lines refer to groups by number. Features and maker lines
// have readers of their own, after which the main loop goes on with the next line.
constexpr const char* kIncomplete3D = "Incomplete specification of 3D features.";

// One pair of a counted line: an atom or sgroup number and the value given for it.
struct Entry {
    std::int32_t first;
    std::int32_t second;
};

// The entries of a counted "M  " line: count at offset 6; entry k at 10 + 8k and 14 + 8k.
std::vector<Entry> Entries(const std::string& line) {
    std::vector<Entry> entries;
    // For "M  CHG  2   1   1   3  -1" the count is 2 and the pairs are {1, 1} and {3, -1}. A count
    // of zero or less gives an empty list.
    const std::int32_t count = ParseFixedInt(line, 6, 3);
    for (std::int32_t k = 0; k < count; ++k)
        entries.push_back({ParseFixedInt(line, 10 + 8 * std::size_t(k), 3),
                           ParseFixedInt(line, 14 + 8 * std::size_t(k), 3)});
    return entries;
}

std::string Decimal(std::int32_t value) {
    return hv::IntToString(value);
}

std::string Text(const std::string& line, std::size_t offset, std::size_t count) {
    return std::string(FixedText(line, offset, count));
}

// The next blank-separated number of a maker line, left unchanged when missing.
void NextNumber(std::istringstream& words, std::int32_t& field) {
    std::string word;
    if (!(words >> word)) return;
    int value = 0;
    // A word that does not scan is used up all the same, so the next call goes on with the word
    // after it.
    if (hv::ScanNumber(word, value) != 0) field = value;
}
} // namespace

// With lineRead set, the first pass takes the line already in the reader; the loop step clears the
// flag, also after a continue, so later passes read on. The block ends at "M  END", at an empty
// line or at the end of the input, and only the first of these sets m_endSeen.
void MDLConnTab::ReadPropertyBlock(TextLineReader& reader, bool lineRead) {
    bool chargeResetDone = false; // a "RAD" line or the first "CHG" line stops the reset
    bool isotopeResetDone = false;
    for (;; lineRead = false) {
        // A copy, because several branches read more lines while values or warnings still need
        // this one.
        const std::string line = lineRead ? reader.line : reader.ReadLine();
        if (reader.AtEnd() || line.empty()) return;
        switch (line[0]) {
        case 'A': {
            const std::int32_t n = ParseFixedInt(line, 3, 3);
            CheckAtomNumber(n, reader);
            // The alias is the whole of the following line, whereas a "V" line carries its text
            // itself, from column 7.
            AtomByNumber(n).m_alias = reader.ReadLine();
            continue;
        }
        case 'V': {
            const std::int32_t n = ParseFixedInt(line, 3, 3);
            CheckAtomNumber(n, reader);
            AtomByNumber(n).m_value = Text(line, 7, std::string::npos);
            continue;
        }
        case 'G':
            // The abbreviation's text line is read and dropped; left in place it would be taken
            // for a property line.
            reader.ReadLine();
            continue;
        case 'S':
            // The lines announced by the count are passed over unseen, whatever letter they begin
            // with. Other "S" lines have no effect.
            if (line.compare(0, 6, "S  SKP") == 0)
                for (std::int32_t n = ParseFixedInt(line, 6, 3); n >= 1; --n)
                    reader.ReadLine();
            continue;
        case 'M':
            break;
        default:
            continue;
        }

        const std::string name = Text(line, 3, 3);
        if (name == "END") {
            m_endSeen = true;
            return;
        }
        // Runs the given action for each pair of the line, after checking the atom number, so the
        // actions themselves need not test it.
        auto atomEntries = [&](auto apply) {
            for (const Entry& entry : Entries(line)) {
                CheckAtomNumber(entry.first, reader);
                apply(AtomByNumber(entry.first), entry.second);
            }
        };
        if (name == "CHG") {
            // The first "CHG" line replaces what the atom block said, so charges and radicals of
            // all atoms are cleared, not only of those it names.
            if (!chargeResetDone)
                for (MDLAtom& atom : m_atoms)
                    atom.m_charge = atom.m_radical = 0;
            // Keeps a second "CHG" line from wiping out the first; a molecule with more charged
            // atoms than fit on one line needs several.
            chargeResetDone = true;
            atomEntries([&](MDLAtom& atom, std::int32_t value) {
                // A value out of range still overwrites the atom's charge, with 0: an entry of 20
                // leaves the atom uncharged and gives a warning.
                if (value < -15 || value > 15) {
                    ReportWarning("Unrecognized charge (" + Decimal(value) + ") -- removed",
                                  reader.lineNumber, line);
                    value = 0;
                }
                atom.m_charge = value;
            });
        } else if (name == "RAD") {
            // Without this, a "CHG" line further down would clear the radicals set here.
            chargeResetDone = true;
            atomEntries([&](MDLAtom& atom, std::int32_t value) {
                if (value < 0 || value > 3) {
                    ReportWarning("Unrecognized radical (" + Decimal(value) + ") -- removed",
                                  reader.lineNumber, line);
                    value = 0;
                }
                atom.m_radical = value;
            });
        } else if (name == "ISO") {
            // Hydrogens are left alone because the atom line has already turned D and T into H
            // with isotope 2 or 3, and clearing would make them plain hydrogen.
            if (!isotopeResetDone)
                for (MDLAtom& atom : m_atoms)
                    if (atom.m_symbol != "H") atom.m_isotope = 0;
            isotopeResetDone = true;
            // The value is the mass number itself, not a difference as on the atom line: 13 is
            // stored as 13.
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_isotope = value; });
        } else if (name == "RBC" || name == "RBD") {
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_ringBondCount = value; });
        } else if (name == "SUB") {
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_substCount = value; });
        } else if (name == "UNS") {
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_unsaturated = value != 0; });
        } else if (name == "APO") {
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_attachPoint = value; });
        } else if (name == "RGP") {
            atomEntries([](MDLAtom& atom, std::int32_t value) { atom.m_rgroup = value; });
        } else if (name == "LIN") {
            const std::int32_t count = ParseFixedInt(line, 6, 3);
            for (std::int32_t k = 0; k < count; ++k) {
                // Each link entry has four fields and takes 16 columns. The second starts at 26,
                // with its repeat count at 30 and its neighbors at 34 and 38.
                const std::size_t at = 10 + 16 * std::size_t(k);
                const std::int32_t n = ParseFixedInt(line, at, 3);
                CheckAtomNumber(n, reader);
                MDLAtom& atom = AtomByNumber(n);
                atom.m_linkRepeat = ParseFixedInt(line, at + 4, 3);
                atom.m_linkNeighbor1 = ParseFixedInt(line, at + 8, 3);
                atom.m_linkNeighbor2 = ParseFixedInt(line, at + 12, 3);
            }
        } else if (name == "ALS") {
            // The new-style atom list: "M  ALS aaannn e " then the symbols in fields of 4.
            const std::int32_t n = ParseFixedInt(line, 7, 3);
            CheckAtomNumber(n, reader);
            MDLAtom& atom = AtomByNumber(n);
            const std::int32_t count = ParseFixedInt(line, 10, 3);
            std::vector<std::int32_t> elements;
            for (std::int32_t k = 0; k < count; ++k) {
                // For "M  ALS   1  2 F N   O" the symbols are read at columns 16 and 20 and give
                // elements 7 and 8.
                const std::string symbol = hv::Trim(FixedText(line, 16 + 4 * std::size_t(k), 4));
                const std::int32_t element = AtomNumberFromSymbol(symbol);
                // Symbols without an atomic number are dropped; if none remains, the atom keeps
                // its symbol and any earlier list.
                if (element != 0) elements.push_back(element);
            }
            if (!elements.empty()) {
                atom.m_listExclusive = FixedChar(line, 14) == 'T';
                // Replaces the list, where ReadAtomListLine appends, so a file that gives a list
                // in both forms does not end up with its elements twice.
                atom.m_atomList = std::move(elements);
                atom.m_symbol.clear();
            }
        } else if (name == "AAL") {
            const std::int32_t n = ParseFixedInt(line, 7, 3);
            CheckAtomNumber(n, reader);
            MDLAtom& atom = AtomByNumber(n);
            const std::int32_t pairs = ParseFixedInt(line, 10, 3);
            // Up to two pairs are kept, and m_attachOrderCount counts pairs, not values. With one
            // pair, places 2 and 3 of the array are not touched.
            if (pairs >= 1) {
                atom.m_attachOrder[0] = ParseFixedInt(line, 14, 3);
                atom.m_attachOrder[1] = ParseFixedInt(line, 18, 3);
                atom.m_attachOrderCount = 1;
            }
            if (pairs >= 2) {
                atom.m_attachOrder[2] = ParseFixedInt(line, 22, 3);
                atom.m_attachOrder[3] = ParseFixedInt(line, 26, 3);
                atom.m_attachOrderCount = 2;
            }
        } else if (name == "LOG") {
            // The line describes one R-group, so each "LOG" line adds one record. The occurrence
            // is kept as text, from column 22 to the end of the line.
            MDLRGroupLogic logic;
            logic.m_rgroup = ParseFixedInt(line, 10, 3);
            logic.m_ifThen = ParseFixedInt(line, 14, 3);
            logic.m_restH = ParseFixedInt(line, 18, 3) != 0;
            logic.m_occurrence = Text(line, 22, std::string::npos);
            m_rgroupLogic.push_back(std::move(logic));
        } else if (name == "STY") {
            const std::int32_t count = ParseFixedInt(line, 6, 3);
            // Creates the groups. The other sgroup lines reach theirs by number through
            // FindSGroup, so a group's "STY" line belongs ahead of them.
            for (std::int32_t k = 0; k < count; ++k)
                m_sgroups.emplace_back(ParseFixedInt(line, 10 + 8 * std::size_t(k), 3),
                                       Text(line, 14 + 8 * std::size_t(k), 3));
        } else if (name == "SST") {
            const std::int32_t count = ParseFixedInt(line, 6, 3);
            for (std::int32_t k = 0; k < count; ++k) {
                MDLSGroup& group = FindSGroup(ParseFixedInt(line, 10 + 8 * std::size_t(k), 3), reader);
                group.m_subtype = MDLSGroupSubtypeCode(Text(line, 14 + 8 * std::size_t(k), 3));
            }
        } else if (name == "SLB" || name == "SPL" || name == "SNC" || name == "SBT") {
            // The four names share one layout. The conditional yields the member itself, not its
            // value, so the assignment writes to the chosen field: a pair {2, 1} on an "SPL" line
            // makes 1 the parent of group 2.
            for (const Entry& entry : Entries(line)) {
                MDLSGroup& group = FindSGroup(entry.first, reader);
                (name == "SLB"   ? group.m_label
                 : name == "SPL" ? group.m_parent
                 : name == "SNC" ? group.m_component
                                 : group.m_bracketStyle) = entry.second;
            }
        } else if (name == "SCN") {
            const std::int32_t count = ParseFixedInt(line, 6, 3);
            for (std::int32_t k = 0; k < count; ++k) {
                MDLSGroup& group = FindSGroup(ParseFixedInt(line, 10 + 8 * std::size_t(k), 3), reader);
                // Two columns are compared, so a blank in the third does no harm. An unknown code
                // fails the read, unlike an unknown charge, which is only set to 0.
                const std::string code = Text(line, 14 + 8 * std::size_t(k), 2);
                if (code == "HH")
                    group.m_connect = 0;
                else if (code == "HT")
                    group.m_connect = 1;
                else if (code == "EU")
                    group.m_connect = 2;
                else
                    reader.Fail("Unrecognized sgroup connectivity");
            }
        } else if (FixedText(line, 3, 7) == "SDS EXP") {
            // The name takes seven columns here, so the count stands at 10 and not at 6, and the
            // group numbers follow at 14, 18 and so on.
            const std::int32_t count = ParseFixedInt(line, 10, 3);
            for (std::int32_t k = 0; k < count; ++k)
                FindSGroup(ParseFixedInt(line, 14 + 4 * std::size_t(k), 3), reader).m_expanded = true;
        } else if (name == "SAL" || name == "SBL" || name == "SPA") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            // Picks the list to extend. Values are appended, so a group with more members than fit
            // on one line is built up from several lines in file order.
            std::vector<std::int32_t>& list = name == "SAL"   ? group.m_atoms
                                              : name == "SBL" ? group.m_bonds
                                                              : group.m_parentAtoms;
            const std::int32_t count = ParseFixedInt(line, 10, 3);
            // Values of three columns, four apart: the last one may end the line.
            for (std::int32_t k = 0; k < count; ++k)
                list.push_back(ParseFixedInt(line, 14 + 4 * std::size_t(k), 3));
        } else if (name == "SMT") {
            FindSGroup(ParseFixedInt(line, 7, 3), reader).m_subscript = Text(line, 11, std::string::npos);
        } else if (name == "CRS") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            for (int i = 0; i < 3; ++i)
                group.m_crossing[i] = ParseFixedInt(line, 14 + 4 * std::size_t(i), 3);
        } else if (name == "SDI") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            // Four coordinates at columns 13, 23, 33 and 43 describe one bracket. A second "SDI"
            // line for the group adds four more, so m_brackets grows in steps of four.
            for (int i = 0; i < 4; ++i)
                group.m_brackets.push_back(ParseFixedReal(line, 13 + 10 * std::size_t(i), 10));
        } else if (name == "SBV") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            MDLBondVector vector;
            vector.m_bond = ParseFixedInt(line, 11, 3);
            vector.m_x = ParseFixedReal(line, 14, 10);
            vector.m_y = ParseFixedReal(line, 24, 10);
            group.m_bondVectors.push_back(vector);
        } else if (name == "SDT") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            // Field name, type, units and query type have fixed columns; the query operator takes
            // the rest of the line from column 65.
            group.m_fieldName = Text(line, 11, 30);
            group.m_fieldType = FixedChar(line, 42);
            group.m_fieldUnits = Text(line, 43, 20);
            group.m_queryType = Text(line, 63, 2);
            group.m_queryOp = Text(line, 65, std::string::npos);
        } else if (name == "SDD") {
            MDLSGroup& group = FindSGroup(ParseFixedInt(line, 7, 3), reader);
            group.m_dispX = ParseFixedReal(line, 11, 10);
            group.m_dispY = ParseFixedReal(line, 21, 10);
            // Each flag is set by its one letter only; another character or a blank means false.
            group.m_detached = FixedChar(line, 35) == 'D';
            group.m_relative = FixedChar(line, 36) == 'R';
            group.m_showUnits = FixedChar(line, 37) == 'U';
            group.m_dispChars = ParseFixedInt(line, 41, 3);
            group.m_tagChar = FixedChar(line, 51);
            group.m_daspPos = FixedChar(line, 54);
        } else if (name == "SCD" || name == "SED") {
            // Both names are stored alike, one entry of at most 69 columns per line. The pieces
            // are not joined here.
            FindSGroup(ParseFixedInt(line, 7, 3), reader).m_data.push_back(Text(line, 11, 69));
        } else if (name == "SCL") {
            FindSGroup(ParseFixedInt(line, 7, 3), reader).m_class = Text(line, 11, 4);
        } else if (name == "$3D") {
            // The count tells how many features follow. Their lines are used up in the call, so
            // the loop resumes behind the last one.
            Read3DFeatures(reader, ParseFixedInt(line, 6, 3));
        } else if (name == "HVK") {
            ReadMakerLine(reader, line);
        }
    }
}

// A feature takes a header line, a data line and, for some types, lines of basis numbers, and the
// type in the header decides how the data line is laid out. The number of lines used must match
// the file, as the next feature starts right behind.
void MDLConnTab::Read3DFeatures(TextLineReader& reader, std::int32_t count) {
    auto next = [&]() -> const std::string& {
        const std::string& line = reader.ReadLine();
        // The announced lines must all be there and be "$3D" lines; otherwise the read fails
        // instead of taking a foreign line as feature data.
        if (reader.AtEnd() || FixedText(line, 3, 3) != "$3D") reader.Fail(kIncomplete3D);
        return line;
    };
    // Basis numbers, up to 20 per continuation line at offsets 6, 9, ... 63.
    auto basisLines = [&](MDL3DFeature& feature, std::int32_t n) {
        while (n > 0) {
            const std::string& line = next();
            // A count of 45 is read as 20, 20 and 5 from three lines. With a count of zero no line
            // is read at all.
            const std::int32_t onLine = n < 20 ? n : 20;
            AddCountedFields(feature.m_basis, onLine, line, 3, 6);
            n -= onLine;
        }
    };
    for (std::int32_t i = 0; i < count; ++i) {
        MDL3DFeature feature;
        {
            const std::string& header = next();
            feature.m_type = ParseFixedInt(header, 6, 3);
            feature.m_color = ParseFixedInt(header, 9, 3);
            feature.m_name = Text(header, 13, 32);
            feature.m_comment = Text(header, 46, 32);
        }
        // A copy, so that it stays whole when basisLines reads on.
        const std::string data = next();
        auto basis = [&](std::initializer_list<std::size_t> offsets) {
            for (std::size_t offset : offsets)
                feature.m_basis.push_back(ParseFixedInt(data, offset, 3));
        };
        // Real values start right behind the three-column numbers: after two numbers at 12 and 22,
        // after three at 15 and 25, after four at 18 and 28.
        switch (feature.m_type) {
        case -17:
        case -7:
        case -5:
        case -4: {
            const std::int32_t n = ParseFixedInt(data, 6, 3);
            // Only these two types have a value behind the count; for -7 and -17 the data line
            // gives the count alone.
            if (feature.m_type == -4 || feature.m_type == -5) feature.m_value1 = ParseFixedReal(data, 9, 10);
            basisLines(feature, n);
            break;
        }
        case -16: {
            // The number from the data line is stored first, so it is always m_basis[0] and the
            // listed ones follow it. Swapping the calls would lose that distinction.
            basis({6});
            feature.m_unconnectedOk = ParseFixedInt(data, 9, 3) != 0;
            const std::int32_t n = ParseFixedInt(data, 12, 3);
            feature.m_value2 = ParseFixedReal(data, 15, 10);
            basisLines(feature, n);
            break;
        }
        case -15:
            basis({6, 9, 12, 15});
            feature.m_value1 = ParseFixedReal(data, 18, 10);
            feature.m_value2 = ParseFixedReal(data, 28, 10);
            break;
        case -12:
            basis({6, 9, 12});
            feature.m_value1 = ParseFixedReal(data, 15, 10);
            feature.m_value2 = ParseFixedReal(data, 25, 10);
            break;
        case -14:
        case -13:
        case -11:
        case -10:
        case -9:
            basis({6, 9});
            feature.m_value1 = ParseFixedReal(data, 12, 10);
            feature.m_value2 = ParseFixedReal(data, 22, 10);
            break;
        case -8:
        case -6:
            basis({6, 9});
            break;
        case -3:
        case -2:
        case -1:
            basis({6, 9});
            feature.m_value1 = ParseFixedReal(data, 12, 10);
            break;
        default:
            // This continues the for loop, so the push_back below is passed over.
            continue; // read and dropped
        }
        m_features3D.push_back(std::move(feature));
    }
}

// The index at column 7 is 0-based, and the keyword decides whether it means an atom or a bond. A
// keyword not listed here changes nothing.
void MDLConnTab::ReadMakerLine(TextLineReader& reader, const std::string& line) {
    std::int32_t index = ParseFixedInt(line, 7, 3);
    // The length test is needed because substr throws when its start lies beyond the end of the
    // line.
    std::istringstream words(line.size() > 11 ? line.substr(11) : std::string());
    std::string keyword;
    words >> keyword;
    // The list begins one blank after a keyword that starts at column 11: for the nine letters of
    // "CHRG_FLEX" that is column 21. A line that ends with its keyword gives an empty text.
    const std::string listText =
        line.size() > 12 + keyword.size() ? line.substr(12 + keyword.size()) : std::string();
    // Number check and lookup wait until a keyword asks for an atom, so a bond index is never
    // tested against the atoms. The lambda sees index by reference, as does the one for bonds.
    auto atom = [&]() -> MDLAtom& {
        CheckAtomNumber(index + 1, reader);
        return AtomByNumber(index + 1);
    };
    auto bond = [&]() -> MDLBond& {
        CheckBondNumber(index + 1, reader);
        return BondByNumber(index + 1);
    };
    if (keyword == "CHRG_WILD") {
        atom().m_anyCharge = true;
    } else if (keyword == "A_NG_STER") {
        NextNumber(words, atom().m_atomStereoExt);
    } else if (keyword == "HCOUNT" || keyword == "SUB_COUNT" || keyword == "LIN") {
        MDLAtom& target = atom();
        // The three keywords differ only in the pair of bounds they fill. The two numbers are
        // taken in order, and a missing one leaves its bound unchanged.
        std::int32_t* range = keyword == "HCOUNT"      ? target.m_hCountRange
                              : keyword == "SUB_COUNT" ? target.m_substCountRange
                                                       : target.m_linkRange;
        NextNumber(words, range[0]);
        NextNumber(words, range[1]);
    } else if (keyword == "CHRG_FLEX") {
        ParseMakerIntList(listText, atom().m_chargeList);
    } else if (keyword == "VAR_ATTACH") {
        ParseMakerIntList(listText, atom().m_varAttach);
    } else if (keyword == "ATM_DELOC") {
        ParseMakerIntList(listText, atom().m_delocAtoms);
    } else if (keyword == "BOND_FLEX") {
        ParseMakerIntList(listText, bond().m_orderList);
    } else if (keyword == "BOND_GSTEREO") {
        NextNumber(words, bond().m_stereoExt);
    } else if (keyword == "BOND_RELS") {
        // Cancels the 1 that bond() adds: an index of 3 becomes 2 and fetches bond 3. It must come
        // before the call to bond().
        index -= 1; // 1-based for this keyword
        MDLBond& target = bond();
        // Builds on the stereo code from the bond block: 1 gives 5 and 6 gives 4, while other
        // codes leave m_stereoExt as it is.
        if (target.m_stereo == 1)
            target.m_stereoExt = 5;
        else if (target.m_stereo == 6)
            target.m_stereoExt = 4;
    } else if (keyword == "B_NG_STER") {
        NextNumber(words, bond().m_bondStereoExt);
    }
}
