/*
 * Turns one CT record into three plain text layouts: a bare CT table, a text of ">"-headed
 * sections, and a ChemNote molecule file. The three writers take the record as const and append
 * line after line to a string, with the line end fetched once from TextLineEnd. Atoms go out
 * before bonds, because a bond line names its atoms by the numbers stored in the bond record. The
 * helpers in the unnamed namespace hold what the writers share: column padding, groups of bond
 * orders and displays, and the two-column CT bond code.
 */
#include <cmath>
#include <sstream>

#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/DateStamp.h"
#include "formats/text/CTText.h"
#include "hvutil/DoubleToInt.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"

namespace {

// Pads on the left and never cuts: 7 in width 3 gives "  7", while 12345 in width 4 stays five
// characters and moves the columns after it.
std::string RightAligned(long long value, std::size_t width) {
    std::string text = hv::Int64ToString(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

bool In(std::int32_t value, std::initializer_list<std::int32_t> set) {
    for (std::int32_t v : set)
        if (v == value) return true;
    return false;
}

// The orders whose display style the section and ChemNote writers look at. CTBondCode tests a
// shorter list of its own, since there 3, 129, 130, 4096 and -1 have codes that leave no room for
// a style.
bool SingleLike(std::int32_t order) {
    return In(order, {1, 3, 64, 129, 130, 4096, 8192, 16384, 32768, -1});
}
// For these displays the callers write the second atom first, so that the narrow end of the wedge
// leads the line. WriteCTText does not swap, because its bond code carries the direction.
bool NarrowEndLast(std::int32_t display) {
    return In(display, {4, 7, 10, 12});
}

// The stereo bits of a CT double bond for an exchange double-bond position: bit 1 left, bit 2 centred,
// bit 8 set by the user.
std::int32_t BitsOfPosition(std::int32_t position) {
    // The results are sums of the bits: 256 gives 8 + 2 = 10 and 258 gives 8 + 1 = 9. A position
    // not listed sets no bit, so the caller can add the result without a test.
    switch (position) {
    case 2:
        return 1;
    case 256:
        return 10;
    case 257:
        return 8;
    case 258:
        return 9;
    default:
        return 0;
    }
}

// Gives the two last columns of a CT bond line, each three wide. The leading blanks also separate
// the code from the atom number that WriteCTText puts directly before it.
std::string CTBondCode(const CTBondRecord& bond) {
    const std::int32_t order = bond.m_order;
    const std::int32_t d = bond.m_display;
    if (In(order, {1, 64, 8192, 16384, 32768})) {
        if (d == 1 || d == 13 || d == 14) return "  1  2";
        // Displays 2 to 7 run in step with codes 3 to 8, so display 5 gives "  1  6". The displays
        // outside that run are listed one by one.
        if (d >= 2 && d <= 7) return "  1" + RightAligned(d + 1, 3);
        if (d == 8 || d == 11 || d == 12) return "  1  9";
        if (d == 9) return "  1 10";
        if (d == 10) return "  1 11";
        return "  1  1";
    }
    const std::int32_t bits = BitsOfPosition(bond.m_doublePosition);
    if (order == 2) {
        // The style is added on top of the position bits, which stay below 16 except by sum:
        // display 8 at position 256 gives 10 + 32 = 42, written "  2 42".
        std::int32_t code = bits;
        if (d == 1)
            code += 4;
        else if (d == 5)
            code += 16;
        else if (d == 8 || d == 11 || d == 12)
            code += 32;
        return "  2" + RightAligned(code, 3);
    }
    // The parentheses matter, since + binds tighter than ?: and the bits would otherwise join the
    // 64 alone. Display 0 with second display 1 at position 258 gives 4 + 9 = 13; other displays
    // start from 64.
    if (order == 128) return "  2" + RightAligned((d == 0 && bond.m_display2 == 1 ? 4 : 64) + bits, 3);
    // What is left has a fixed code without a style. Orders given in pairs, such as 4 and 256,
    // share one code, and an unlisted order is written as a plain single bond.
    switch (order) {
    case 3:
        return "  1 15";
    case 4:
    case 256:
        return "  3  1";
    case 8:
    case 512:
        return "  4  1";
    case 16:
    case 1024:
        return "  5  1";
    case 32:
    case 2048:
        return "  6  1";
    case 129:
        return "  1 17";
    case 130:
        return "  1 16";
    case 4096:
        return "  1 12";
    case -1:
        return "  1 14";
    default:
        return "  1  1";
    }
}

std::string TwoDigits(int value) {
    std::string text = hv::IntToString(value);
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

std::string WriteCTText(const CTTextReader& record) {
    const std::string end = TextLineEnd::Get();
    std::string out = record.m_title + end;
    out += hv::UInt64ToString(record.m_atoms.size()) + " " + hv::UInt64ToString(record.m_bonds.size()) + end;
    for (const CTAtomRecord& atom : record.m_atoms) {
        out += hv::DoubleToString(atom.m_x, "%10.4f");
        // y and z change sign while x does not, as the two axes run the other way in this text. A
        // stored y of 1.5 is written "   -1.5000".
        out += hv::DoubleToString(-atom.m_y, "%10.4f");
        out += hv::DoubleToString(-atom.m_z, "%10.4f");
        out += ' ';
        out += atom.m_label.empty() ? atom.m_symbol : atom.m_label;
        // A charge is a run of signs straight after the symbol or label, so N with charge 2
        // becomes "N++". The cap of 64 keeps a wild charge from producing a huge line.
        if (atom.m_charge > 0) out.append(static_cast<std::size_t>(std::min(atom.m_charge, 64)), '+');
        // The charge is widened to 64 bits before it is negated, because the lowest 32-bit value
        // has no positive counterpart and negating it would overflow.
        if (atom.m_charge < 0)
            out.append(static_cast<std::size_t>(
                           std::min(-static_cast<std::int64_t>(atom.m_charge), std::int64_t(64))),
                       '-');
        out += end;
    }
    for (const CTBondRecord& bond : record.m_bonds)
        out += hv::IntToString(bond.m_atom1) + " " + hv::IntToString(bond.m_atom2) + CTBondCode(bond) + end;
    return out;
}

// Each section header states how many lines follow it, so a line added to a section must also be
// added to its count. The periodic table is loaded first because the isotope column looks up
// elements.
std::string WriteSMDText(const CTTextReader& record) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::string end = TextLineEnd::Get();
    const std::size_t atoms = record.m_atoms.size(), bonds = record.m_bonds.size();
    std::string out = ">STRT " + record.m_title + end;
    std::string program;
    // Takes the word after "HV ", up to the next blank or the end: "HV Abc 2" gives "Abc". The
    // length test ensures that a character follows the prefix. Other names leave the program
    // blank, and the padding below then fills ten columns.
    if (record.m_programName.size() >= 4 && record.m_programName.compare(0, 3, "HV ") == 0) {
        const std::size_t stop = record.m_programName.find(' ', 3);
        program = record.m_programName.substr(3, stop == std::string::npos ? std::string::npos : stop - 3);
    }
    if (program.size() < 10) program.append(10 - program.size(), ' ');
    DateStamp stamp;
    GetCurrentDateStamp(stamp);
    out += ">DTCR " + program + "     0 " + TwoDigits(stamp.day) + "-" + MonthAbbreviation(stamp) + "-" +
           TwoDigits(stamp.year % 100) + " " + TwoDigits(stamp.hour) + ":" + TwoDigits(stamp.minute) + ":" +
           TwoDigits(stamp.second) + end;
    // The extra 1 is the counts line: 3 atoms and 2 bonds announce 6 lines.
    out += ">CT               " + RightAligned(static_cast<long long>(atoms + bonds + 1), 4) + end;
    // The two formats describe the lines that follow: a two-character symbol with five two-wide
    // numbers per atom, then two four-wide atom numbers and up to four two-wide fields per bond.
    // Changing a width below means changing it here too.
    out += hv::UInt64ToString(atoms) + " " + hv::UInt64ToString(bonds) + " (A2,5I2) (2I4,4I2)" + end;
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    for (const CTAtomRecord& atom : record.m_atoms) {
        out += atom.m_symbol;
        if (atom.m_symbol.size() == 1) out += ' ';
        int difference = 0;
        const int element = table.LookupSymbol(atom.m_symbol, nullptr, true);
        if (atom.m_isotope != 0 && table.HasElementData(element))
            // A mass number far outside any element's range has no difference an int holds.
            difference = hv::DoubleToIntX86(atom.m_isotope - CTNominalMass(element) + 0.5);
        // An unset hydrogen count, held as a negative number, is written as 0. The radical column
        // only says whether there is one, so radicals 2 and 3 both give 1.
        out += RightAligned(atom.m_hCount < 0 ? 0 : atom.m_hCount, 2) + RightAligned(0, 2) +
               RightAligned(atom.m_charge, 2) + RightAligned(atom.m_radical != 0 ? 1 : 0, 2) +
               RightAligned(difference, 2) + end;
    }
    for (const CTBondRecord& bond : record.m_bonds) {
        const bool swap = NarrowEndLast(bond.m_display);
        out += RightAligned(swap ? bond.m_atom2 : bond.m_atom1, 4) +
               RightAligned(swap ? bond.m_atom1 : bond.m_atom2, 4);
        const std::int32_t d = bond.m_display;
        // The second field carries the display for single-like orders: 1, 4 or 6 by group, and
        // nothing for a plain line. Double and triple bonds are written without it.
        if (SingleLike(bond.m_order)) {
            if (In(d, {5, 6, 7, 9, 10}))
                out += " 1 1";
            else if (In(d, {8, 11, 12}))
                out += " 1 4";
            else if (In(d, {1, 2, 3, 4, 13, 14}))
                out += " 1 6";
            else
                out += " 1";
        } else if (bond.m_order == 2 || bond.m_order == 128) {
            out += " 2";
        } else if (bond.m_order == 4 || bond.m_order == 256) {
            out += " 3";
        } else {
            out += "  1";
        }
        out += end;
    }
    out += ">CO   Points" + RightAligned(static_cast<long long>(atoms + 1), 10) + end;
    out += "4 (2I8)" + end;
    for (const CTAtomRecord& atom : record.m_atoms) {
        auto field = [](double v) { return RightAligned(hv::DoubleToInt64X86(v), 8); };
        out += field(atom.m_x * 1e4 + 0.5) + field(0.5 - atom.m_y * 1e4) + field(0.5 - atom.m_z * 1e4) + end;
    }
    // The labels are counted before anything is written, because the header needs the number and
    // the whole section is left out when no atom has a label.
    std::size_t labelled = 0;
    for (const CTAtomRecord& atom : record.m_atoms)
        if (!atom.m_label.empty()) ++labelled;
    if (labelled > 0) {
        out += ">LB" + RightAligned(static_cast<long long>(labelled + 1), 19) + end;
        out += hv::UInt64ToString(labelled) + " (I3,X,A)" + end;
        // Labels are tied to atoms by their place in the list, counted from 1, and not by the
        // number stored in the atom.
        for (std::size_t i = 0; i < atoms; ++i)
            if (!record.m_atoms[i].m_label.empty())
                out += RightAligned(static_cast<long long>(i + 1), 3) + ":" + record.m_atoms[i].m_label + end;
    }
    return out;
}

std::string WriteChemNoteText(const CTTextReader& record) {
    const std::string end = TextLineEnd::Get();
    std::string out;
    auto line = [&out, &end](const std::string& text) { out += text + end; };
    line("! Polygen 133");
    // The byte after the program name is the registered sign in Latin-1, a single byte and not
    // UTF-8, so the text as a whole is not valid UTF-8.
    line("ChemNote molecule file created by " + record.m_programName + "\xAE");
    for (const char* text : {"* File format version number", "90.0928", "* File update version number",
                             "92.0319", "*", "* molecule name"})
        line(text);
    line(record.m_title);
    line("* empirical formula");
    line("Undefined Empirical Formula");
    line("* need 3D conversion?");
    line(record.m_2D ? "1" : "0");
    for (const char* text :
         {"* 3D displacement vector", "   0.000    0.000    0.000", "* 3D rotation matrix",
          " 1.000  0.000  0.000  0.000  1.000  0.000  0.000  0.000  1.000", "* 3D scale factor", "1.000000",
          "* 2D scale factor", "1.000000", "* 2D attributes", "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
          "* 3D attributes", "0 0 0 0 0 0 0 0 0 0 0", "* Global display attributes", "1 0 1 12 256",
          "* Atom List",
          "* Atom# Lbl Type x y x y z bits chrg ichrg frag istp lp chrl ring frad name seg grp "
          "FLAGS sat dfoxid useroxid Sh_type Sh_nr Qstring"})
        line(text);
    for (const CTAtomRecord& atom : record.m_atoms) {
        auto hundredths = [](double v) { return hv::Int64ToString(hv::DoubleToInt64X86(v * 100 + 0.5)); };
        std::string text = hv::IntToString(atom.m_number) + " " + atom.m_symbol + " " +
                           hv::IntToString(atom.m_type) + " " + hundredths(atom.m_x) + " " +
                           hundredths(atom.m_y) + " ";
        // A flat record keeps its coordinates in the hundredths columns alone and writes zeros for
        // x, y and z; a spatial one fills both sets. Unlike in the other two writers, y and z keep
        // their sign.
        text += record.m_2D ? "0 0 0"
                            : hv::DoubleToString(atom.m_x) + " " + hv::DoubleToString(atom.m_y) + " " +
                                  hv::DoubleToString(atom.m_z);
        text += record.m_2D ? " 1" : " 0";
        text +=
            " 0.0 " + hv::IntToString(atom.m_charge) + " 0 " + hv::IntToString(atom.m_isotope) + " 0 0 0 0 ";
        // The serial number is joined to the name without a blank, so C with serial 5 gives "C5".
        // A negative serial means none.
        text += atom.m_label.empty() ? atom.m_symbol : atom.m_label;
        if (atom.m_serial >= 0) text += hv::IntToString(atom.m_serial);
        text += record.m_2D ? " 0 0" : " 0 -1";
        text += " 0 ";
        text += atom.m_sat ? "1" : "0";
        text += " 0 0 0 0 [" + atom.m_symbol + "]";
        line(text);
    }
    line("* Bond List");
    line("* Bond# bond_type atom1 atom2 cis/trans length locked ring Sh_type Sh_nr Qorder Qtopol Qstereo");
    for (const CTBondRecord& bond : record.m_bonds) {
        const std::int32_t d = bond.m_display;
        // Type 1 stands for whatever the tests below do not catch, such as a single bond with
        // display 0 or an order of 8. A single bond with display 8 gets 18.
        int type = 1;
        if (SingleLike(bond.m_order)) {
            if (d == 1)
                type = 13;
            else if (In(d, {2, 3, 4}))
                type = 5;
            else if (d == 5)
                type = 19;
            else if (In(d, {6, 7, 9, 10}))
                type = 4;
            else if (In(d, {8, 11, 12}))
                type = 18;
            else if (In(d, {13, 14}))
                type = 14;
        } else if (bond.m_order == 2) {
            type = 2;
        } else if (bond.m_order == 4 || bond.m_order == 256) {
            type = 3;
        } else if (bond.m_order == 128) {
            type = 7;
        }
        const bool swap = NarrowEndLast(d);
        // The bracketed query text depends on the order alone, so a wedged single bond still ends
        // in "[S]".
        const char* query = bond.m_order == 2                          ? "[D]"
                            : bond.m_order == 4 || bond.m_order == 256 ? "[T]"
                            : bond.m_order == 128                      ? "[A]"
                                                                       : "[S]";
        line(hv::IntToString(bond.m_number) + " " + hv::IntToString(type) + " " +
             hv::IntToString(swap ? bond.m_atom2 : bond.m_atom1) + " " +
             hv::IntToString(swap ? bond.m_atom1 : bond.m_atom2) + " 0 0.000 0 0 0 0 " + query);
    }
    for (const char* text :
         {"* Fragment List", "* Fgmt#  Label  Atoms", "* Bond Angles", "* bond1 bond2 angle locked",
          "* Dihedral Angles", "* at1-cons at1 at2 at2-cons angle locked", "* Planarity data",
          "* User data area", "* End of File"})
        line(text);
    return out;
}
