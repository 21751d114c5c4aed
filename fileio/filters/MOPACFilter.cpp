/*
 * Reads and writes geometries as MOPAC input. ReadRecord takes the keyword lines, the header and
 * the first geometry, decides from that geometry whether the file is Cartesian or a z-matrix, and
 * passes the decision to ReadLaterFrames, which reads further frames with the same atom count and
 * layout. Both keep one line loaded ahead, so a frame starts with its first line already in the
 * line reader. Writing always produces a z-matrix: BeginWrite asks for one, and WriteRecord first
 * checks that every frame can be placed again from its rounded values, then prints it. References
 * are 0-based in memory and 1-based in the text.
 */
#include "fileio/filters/MOPACFilter.h"

#include <climits>
#include <cmath>

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/FilterOptions.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace mopac_io {

constexpr int kTableList = 529;
constexpr int kTableItem = 11;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kText = 3, kBondAtom = 8, kDistance = 9, kAngleAtom = 10, kAngle = 11, kThirdAtom = 12,
              kThird = 13, kSerial = 17, kX = 18, kCoordinates = 32;
constexpr int kAtoms = 6, kNumber = 4;
constexpr int kFileEnds = 4, kBelowOne = 8, kSameAsBondAtom = 15, kNotPositioned = 23;
// Differs from any small negative number, so a bad reference such as -1 in the file, stored as -2,
// is still reported and not taken for a missing one.
constexpr std::int32_t kNone = INT32_MIN;

constexpr FilterOptionSlot<MOPACFilter> kOptions[] = {
    {u"Save All Frames", 1168, &MOPACFilter::multipleFrames}};

// The labels 99 to 107 of MOPAC's element table; 1 to 98 are the elements.
const char* const kSpecialLabels[] = {"Du", "Fm", "Md", "Cb", "++", "+", "--", "-", "Tv"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipBlanks(const char*& cursor, const char* end) {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
}

// Works on its own copy of the cursor, so the caller's position does not move and the counted
// words can still be read.
int CountTokens(const char* cursor, const char* end) {
    int count = 0;
    for (;;) {
        SkipBlanks(cursor, end);
        if (cursor >= end) return count;
        ++count;
        while (cursor < end && *cursor != ' ' && *cursor != '\t')
            ++cursor;
    }
}

// The first geometry line's values, flags and references (0-based atoms, kNone for none).
struct FirstFrameAtom {
    // Words after the symbol, counting values, flags and references alike; it decides how the line
    // is understood.
    int tokens = 0;
    double values[3] = {0, 0, 0};
    std::int32_t flags[3] = {0, 0, 0};
    std::int32_t refs[3] = {kNone, kNone, kNone};
    std::int32_t line = 0; // its line number, for messages
};

// A line that ends the first geometry (the line after it is read): empty, blank or a comment, or one whose
// first character other than a blank is "0".
bool EndsFirstFrame(const RecordTextLines& lines) {
    // Tested first so that the character test below deals only with lines that have content.
    if (lines.IsBlank()) return true;
    const char* cursor = lines.Begin();
    SkipBlanks(cursor, lines.End());
    return cursor < lines.End() && *cursor == '0';
}

// The next line; false at the end of the data (`err` 0) or on a stream error (`err` set).
bool NextLine(RecordTextLines& lines, ErrCode& err) {
    err = lines.Next();
    if (IsErrEndOfData(err))
        err = 0;
    else if (err == 0)
        return true;
    return false;
}

} // namespace mopac_io

// Reads an atom label given as an element symbol or a number and leaves the cursor at the first
// coordinate. "cl" gives "Cl", "C12" gives "C", and "6" is looked up in the periodic table. The
// symbol is left empty for a label that is missing or a number outside 1 to 107. Letters are not
// checked against the elements.
ErrCode ParseMopacAtomSymbol(const char*& cursor, const char* end, std::string& symbol,
                             std::int32_t atomNumber, RecordTextLines& lines) {
    using namespace mopac_io;
    SkipBlanks(cursor, end);
    const char* start = cursor;
    while (cursor < end && *cursor != ' ' && *cursor != '\t')
        ++cursor;
    const std::string label(start, cursor);
    symbol.clear();
    // Handed back as it is, because callers treat it as the end of a geometry and not as an
    // element number.
    if (label == "0") {
        symbol = "0";
        return 0;
    }
    if (!label.empty() && IsDigit(label[0])) {
        // Labels from 99 on index the special table: 99 gives "Du" and 107 gives "Tv", the one
        // ReadRecord stops at.
        const int number = std::atoi(label.c_str());
        if (number >= 1 && number <= 98 && hv::gPeriodicTable)
            symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(number));
        else if (number >= 99 && number <= 107)
            symbol = kSpecialLabels[number - 99];
    } else if (!label.empty()) {
        // The second character is dropped when it is a digit, which belongs to a numbered label
        // and not to the symbol.
        symbol = label.substr(0, label.size() == 1 || IsDigit(label[1]) ? 1 : 2);
        symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
        if (symbol.size() == 2)
            symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[1])));
        // The counterpart of WriteRecord, which writes dummy atoms as "XX"; the case change above
        // has turned that into "Xx".
        if (symbol == "Xx") symbol = "Du";
    }
    SkipBlanks(cursor, end);
    // A number in brackets must be readable but is not kept. The cursor ends after the closing
    // bracket, or at the end of the line when there is none.
    if (cursor < end && *cursor == '(') {
        ++cursor;
        std::int32_t serial = 0;
        if (int code = ReadIntToken(cursor, end, serial))
            return ReportLineAtomError(atomNumber, kSerial, code, lines);
        while (cursor < end && *cursor != ')')
            ++cursor;
        if (cursor < end) ++cursor;
    }
    return 0;
}

MOPACFilter::MOPACFilter() {
    Register(FilterRowOf<MOPACFilter>());
}

void MOPACFilter::SerializeOptions(RegistryTool& store, bool load) {
    SerializeOptionSlots(*this, mopac_io::kOptions, store, load);
}

void MOPACFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    ExchangeOptionSlots(*this, mopac_io::kOptions, exchange);
}

void MOPACFilter::InitOptionControls(compat::ui::Dialog& dialog, bool forRead) {
    // One option serves both directions, so the same box is captioned for reading or for saving.
    if (compat::ui::Control* box = dialog.FindControl(1168))
        box->text = forRead ? u"Expect Multiple Frames" : u"Save All Frames";
}

ErrCode MOPACFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace mopac_io;
    // No bonds or atom types are read from the lines below; these settings tell later steps how to
    // complete the record.
    record.bondByProximity = 1;
    record.computeAtomTypes = 1;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    RecordTextLines lines(stream);
    // Keyword lines: "&" brings a keyword line in place of a header line, "+" one more keyword line.
    if (ErrCode err = lines.Next()) return err;
    // Two header lines normally follow the keywords. Each "&" line takes the place of one: a
    // single "&" leaves one header line to skip and two leave none, while "+" leaves the number as
    // it is.
    int headerLines = 2;
    // The structure's charge is the keyword CHARGE=n; without it the structure is neutral.
    record.totalCharge = 0;
    for (;;) {
        std::int32_t charge = 0;
        // A later keyword line that gives a charge overrides an earlier one.
        if (FindKeywordInteger(lines.line, "CHARGE", charge)) record.totalCharge = charge;
        // The added blank lets a mark in the first column match the same search as one after a
        // blank.
        const std::string padded = " " + lines.line;
        if (padded.find(" &") != std::string::npos) {
            if (headerLines > 0) --headerLines;
        } else if (padded.find(" +") == std::string::npos) {
            break;
        }
        if (ErrCode err = lines.Next()) return err;
    }
    for (int k = 0; k < headerLines; ++k)
        if (ErrCode err = lines.Next()) return err;

    record.symbols.clear();
    record.frameCount = 1;
    std::vector<FirstFrameAtom> atoms;
    ErrCode err = 0;
    // False from here on means that no line is loaded; err then tells a stream error from the end
    // of the data.
    bool current = NextLine(lines, err);
    while (current) {
        lines.ReplaceSeparators();
        if (EndsFirstFrame(lines)) {
            // Steps past the closing line, so that ReadLaterFrames finds the next frame's first
            // line loaded.
            current = NextLine(lines, err);
            break;
        }
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        const auto n = static_cast<std::int32_t>(atoms.size()) + 1;
        std::string symbol;
        if (ErrCode e = ParseMopacAtomSymbol(cursor, end, symbol, n, lines)) return e;
        // Translation vectors follow the atoms: a file of vectors alone holds no molecule.
        if (symbol == "Tv" && atoms.empty()) return ReportLineReadError(kAtoms, kNumber, kBelowOne, lines);
        if (symbol == "0" || symbol == "Tv") break;
        FirstFrameAtom a;
        a.line = lines.Number();
        a.tokens = CountTokens(cursor, end);
        // Values and flags alternate, so value k exists only if there are more than 2k words.
        // Three words give two values and one flag.
        for (int k = 0; k < 3 && 2 * k < a.tokens; ++k) {
            if (int code = ReadRealToken(cursor, end, a.values[k]))
                return ReportLineAtomError(n, kCoordinates, code, lines);
            // A flag that can not be read counts as 0, whereas a bad value above ends the read.
            if (ReadIntToken(cursor, end, a.flags[k]) != 0) a.flags[k] = 0;
        }
        const std::size_t index = atoms.size();
        // Set when atom 2 or 3 gets its references from its position in the list and not from
        // words on its line. A third line with fewer than six words is placed from atom 2 with its
        // angle to atom 1; a third flag of 2 swaps the two.
        bool special = false;
        if (index == 1 && a.values[1] == 65536.0 && a.flags[1] == 0 && a.tokens == 5) {
            a.values[1] = 0;
            a.refs[0] = 0;
            special = true;
        } else if (index == 2 && a.flags[2] == 2) {
            a.values[2] = 0;
            a.refs[0] = 0;
            a.refs[1] = 1;
            a.flags[2] = 0;
            special = true;
        } else if (index == 2 && ((a.flags[2] == 1 && a.values[2] == 131072.0) || a.tokens < 6)) {
            a.values[2] = 0;
            a.refs[0] = 1;
            a.refs[1] = 0;
            a.flags[2] = 0;
            special = true;
        }
        // Words after the three value and flag pairs are references. Zero and unreadable words
        // leave kNone, and "1" becomes index 0.
        if (!special && a.tokens > 6)
            for (std::int32_t& ref : a.refs) {
                std::int32_t v = 0;
                if (ReadIntToken(cursor, end, v) == 0 && v != 0) ref = v - 1;
            }
        atoms.push_back(a);
        record.symbols.push_back(symbol);
        current = NextLine(lines, err);
    }
    // The loop also ends on a stream error, which must not pass for a finished geometry.
    if (err) return err;
    if (atoms.empty()) return 0;

    const auto count = static_cast<std::int32_t>(atoms.size());
    record.atomCount = count;
    record.serialNumbers.assign(atoms.size(), 0);
    for (std::int32_t i = 0; i < count; ++i)
        record.serialNumbers[static_cast<std::size_t>(i)] = i + 1;
    // A z-matrix has no values on its first atom and no angle or dihedral on its second; a frame of three
    // atoms or fewer with one of them is Cartesian, or its atoms would be placed on top of each other.
    const bool smallCartesian =
        count <= 3 && (atoms[0].values[0] != 0 || atoms[0].values[1] != 0 || atoms[0].values[2] != 0 ||
                       (count > 1 && (atoms[1].values[1] != 0 || atoms[1].values[2] != 0)));
    // From four atoms on, the fourth line decides: a z-matrix atom there has to name its distance
    // atom, so one without a reference means Cartesian coordinates. Smaller frames have no such
    // line and are judged by their values.
    const bool cartesian = (count > 3 && atoms[3].refs[0] == kNone) || smallCartesian;
    if (cartesian) {
        for (const FirstFrameAtom& a : atoms)
            record.positions.push_back({a.values[0], a.values[1], a.values[2]});
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            FirstFrameAtom& a = atoms[static_cast<std::size_t>(i)];
            // Whatever the first line holds is dropped except its line number: the first atom has
            // no values or references in a z-matrix.
            if (i == 0) a = FirstFrameAtom{0, {0, 0, 0}, {0, 0, 0}, {kNone, kNone, kNone}, a.line};
            if (i == 1) {
                // The second atom can only be measured from the first, so its reference is set
                // here whatever the line said.
                a.values[1] = a.values[2] = 0;
                a.refs[0] = 0;
                a.refs[1] = a.refs[2] = kNone;
            }
            if (i == 2) {
                a.values[2] = 0;
                a.refs[2] = kNone;
            }
            const int fields[3] = {kBondAtom, kAngleAtom, kThirdAtom};
            for (int k = 0; k < 3; ++k) {
                // The remaining references must lie between 0 and i - 1. For the third atom, i is
                // 2, so indices 0 and 1 pass and its own index 2 is reported as not yet
                // positioned.
                if (a.refs[k] == kNone) continue;
                if (a.refs[k] < 0) return ReportAtomReadError(i + 1, fields[k], kBelowOne, nullptr, a.line);
                if (a.refs[k] >= i)
                    return ReportAtomReadError(i + 1, fields[k], kNotPositioned, nullptr, a.line);
            }
            ZMatrixEntry entry;
            std::int32_t* slots[3] = {&entry.distanceAtom, &entry.angleAtom, &entry.thirdAtom};
            // The record marks a missing reference with a negative index, so kNone is translated
            // here; the writer tests for values of 0 or more.
            for (int k = 0; k < 3; ++k)
                *slots[k] = a.refs[k] == kNone ? -2 : a.refs[k];
            entry.distance = a.values[0];
            entry.angle = a.values[1];
            entry.third = a.values[2];
            record.zMatrix.push_back(entry);
        }
    }
    // Without the option the rest of the data stays unread and the frame count remains 1.
    if (!multipleFrames) return 0;
    // With the option set, a file that ends after its first geometry is an error, not a file of
    // one frame.
    if (!current) return ReportAtomReadError(1, kText, kFileEnds, nullptr, lines.Number() + 1);
    return ReadLaterFrames(record, lines, cartesian);
}

// Appends frames to the positions or the z-matrix, whichever the first frame used. It expects the
// next frame's first line to be loaded and the atom count to be set and above zero. Labels are
// parsed to move the cursor past them but are not compared with those of the first frame.
ErrCode MOPACFilter::ReadLaterFrames(ModelFileRecord& record, RecordTextLines& lines, bool cartesian) {
    using namespace mopac_io;
    const std::int32_t count = record.atomCount;
    ErrCode err = 0;
    bool current = true;
    for (;;) {
        // Taken before the frame count goes up: with 12 atoms and one frame read, the second frame
        // starts at index 12.
        const std::size_t base =
            static_cast<std::size_t>(record.frameCount) * static_cast<std::size_t>(count);
        ++record.frameCount;
        if (cartesian)
            record.positions.resize(base + static_cast<std::size_t>(count));
        else
            record.zMatrix.resize(base + static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            // The data may end between frames but not inside one, so a frame with fewer atoms than
            // the first is an error.
            if (!current)
                return err ? err : ReportAtomReadError(i + 1, kText, kFileEnds, nullptr, lines.Number() + 1);
            lines.ReplaceSeparators();
            const char* cursor = lines.Begin();
            const char* end = lines.End();
            std::string symbol;
            if (ErrCode e = ParseMopacAtomSymbol(cursor, end, symbol, i + 1, lines)) return e;
            // A closing "0" line before the frame has all its atoms also makes it too short.
            if (symbol == "0") return ReportLineAtomError(i + 1, kText, 0, lines);
            auto real = [&](double& value, int field) -> ErrCode {
                if (int code = ReadRealToken(cursor, end, value))
                    return ReportLineAtomError(i + 1, field, code, lines);
                // A value too large for a double reads as infinite, and would place atoms nowhere.
                if (!std::isfinite(value)) return ReportLineAtomError(i + 1, field, kScanNoNumber, lines);
                return 0;
            };
            // The result is ignored on purpose: flags are not stored, and reading one only moves
            // the cursor on.
            auto skipFlag = [&] {
                std::int32_t flag = 0;
                ReadIntToken(cursor, end, flag);
            };
            if (cartesian) {
                Point3D& p = record.positions[base + static_cast<std::size_t>(i)];
                double* axes[3] = {&p.x, &p.y, &p.z};
                for (int axis = 0; axis < 3; ++axis) {
                    if (ErrCode e = real(*axes[axis], kX + axis)) return e;
                    skipFlag();
                }
            } else if (i > 0) {
                // The first atom never gets here: in a z-matrix frame its line is used for the
                // label alone and its entry keeps its defaults.
                ZMatrixEntry& z = record.zMatrix[base + static_cast<std::size_t>(i)];
                if (ErrCode e = real(z.distance, kDistance)) return e;
                if (z.distance != 0) {
                    skipFlag();
                    // The words left after the distance and its flag tell the layout. None on atom
                    // 2, and one or two on atom 3, leave the references implied. One word
                    // elsewhere is the distance reference, and four are an angle, its flag and two
                    // references. Other counts are read as angle, flag, third value, flag and
                    // references, which makes seven words on a full line.
                    const int r = CountTokens(cursor, end);
                    bool references = true;
                    if (r == 0 && i == 1) {
                        z.distanceAtom = 0;
                        references = false;
                    } else if ((r == 1 || r == 2) && i == 2) {
                        z.distanceAtom = 1;
                        z.angleAtom = 0;
                        if (ErrCode e = real(z.angle, kAngle)) return e;
                        references = false;
                    } else if (r == 4) {
                        if (ErrCode e = real(z.angle, kAngle)) return e;
                        skipFlag();
                    } else if (r != 1) {
                        if (ErrCode e = real(z.angle, kAngle)) return e;
                        skipFlag();
                        if (ErrCode e = real(z.third, kThird)) return e;
                        skipFlag();
                    }
                    // Takes the next word as a 1-based number of an earlier atom. On the third
                    // atom, where i is 2, "1" and "2" pass and "3" is refused. The calls below
                    // must keep the order of the columns, as each one moves the cursor.
                    auto reference = [&](int field, std::int32_t& out) -> ErrCode {
                        std::int32_t v = 0;
                        if (int code = ReadIntToken(cursor, end, v))
                            return ReportLineAtomError(i + 1, field, code, lines);
                        if (v - 1 < 0) return ReportLineAtomError(i + 1, field, kBelowOne, lines);
                        if (v - 1 >= i) return ReportLineAtomError(i + 1, field, kNotPositioned, lines);
                        out = v - 1;
                        return 0;
                    };
                    if (references) {
                        if (ErrCode e = reference(kBondAtom, z.distanceAtom)) return e;
                        // Atom 2 stops after its distance reference, since there is no second
                        // earlier atom to take an angle to.
                        if (r >= 4 && i > 1) {
                            if (ErrCode e = reference(kAngleAtom, z.angleAtom)) return e;
                            if (z.angleAtom == z.distanceAtom)
                                return ReportLineAtomError(i + 1, kAngleAtom, kSameAsBondAtom, lines);
                        }
                        if (r >= 6 && i > 2) {
                            if (ErrCode e = reference(kThirdAtom, z.thirdAtom)) return e;
                            // A repeated third atom is dropped and the atom keeps its distance and
                            // angle, unlike a repeated angle atom, which ends the read.
                            if (z.thirdAtom == z.distanceAtom || z.thirdAtom == z.angleAtom) z.thirdAtom = -2;
                        }
                    }
                }
            }
            current = NextLine(lines, err);
            if (err) return err;
        }
        // Between frames: blank lines and "0" lines that close a frame.
        while (current && (EndsFirstFrame(lines)))
            if (!(current = NextLine(lines, err)) && err) return err;
        // The data has ended between two frames, which is the normal way out; frameCount then
        // covers complete frames only.
        if (!current) return 0;
    }
}

ErrCode MOPACFilter::BeginWrite(ModelFileRecord& record) {
    // Mode 2 gives dihedral angles only. The lines written have no column that could mark the
    // third value as anything else.
    record.internalCoordinateOption = 2;
    record.keepLonePairs = 0;
    // Asks for a second frame, which WriteRecord fills by repeating the first.
    if (multipleFrames) record.frameCount = 2;
    record.zMatrix.resize(1);
    record.symbols.resize(1);
    record.serialNumbers.resize(1);
    record.charges.resize(1);
    return 0;
}

namespace mopac_io {

// A value as the reader reads it back from the 12 columns and 6 decimals it is written in.
double AsWritten(double value) {
    // Uses the same width and decimals as WriteRecord, so 1.23456789 comes back as 1.234568. The
    // two must change together or the check no longer tests what is written. Text that does not
    // read back yields the value unchanged.
    const std::string text = FormatFixedPadded(value, 12, 6, false);
    const char* cursor = text.c_str();
    double read = 0;
    return ReadRealToken(cursor, cursor + text.size(), read) == 0 ? read : value;
}

// A z-matrix frame is written only when it reads back: its atoms placed from the values as written, as the
// reader places them, must lie within the range the reader holds every position to (below 100000 A on each
// axis). A bond of 99991 A and one at 120 degrees to it give a z-matrix whose second atom lies 100000.5 A
// out.
ErrCode CheckFrameReadsBack(const ModelFileRecord& record, std::size_t first, std::size_t atoms) {
    // The atoms are placed in a model of their own, so the check leaves the user's model and the
    // record as they are.
    ViewableModel scratch;
    for (std::size_t i = 0; i < atoms; ++i)
        if (!scratch.CreateAtom()) return 1;
    const auto n = static_cast<std::int32_t>(atoms);
    for (std::int32_t i = 0; i < n; ++i) {
        const ZMatrixEntry& z = record.zMatrix[first + static_cast<std::size_t>(i)];
        // Any index outside the frame, such as the negative one for a missing reference, becomes a
        // null atom.
        auto ref = [&](std::int32_t r) -> Atom* { return r >= 0 && r < n ? scratch.GetAtom(r) : nullptr; };
        Atom* atom = scratch.GetAtom(i);
        atom->SetDistanceAtom(ref(z.distanceAtom));
        atom->SetAngleAtom(ref(z.angleAtom));
        atom->SetDihedralAtom(ref(z.thirdAtom));
        atom->SetZMatrixDistance(z.distanceAtom >= 0 ? AsWritten(z.distance) : 0.0);
        atom->SetZMatrixAngle(z.angleAtom >= 0 ? AsWritten(z.angle) : 0.0);
        // A negative dihedral is raised by a full turn, -60 to 300, just as WriteRecord does
        // before it prints the value.
        atom->SetZMatrixDihedral(z.thirdAtom >= 0 ? AsWritten(z.third < 0 ? z.third + 360 : z.third) : 0.0);
    }
    std::int32_t beyond = -1;
    // On failure, beyond holds the 0-based index of the atom out of range, hence the + 1 in the
    // message.
    if (PlaceZMatrixAtoms(scratch, 0, n, &beyond) == 0) return 0;
    return SetErrorText(kErrCodeCustomMessage,
                        "this model can not be saved in this format because its z-matrix would put atom " +
                            std::to_string(beyond + 1) +
                            " 100000 Angstrom or more from the origin on an axis");
}

} // namespace mopac_io

ErrCode MOPACFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    const std::int32_t n = record.atomCount;
    const auto atoms = static_cast<std::size_t>(std::max(n, 0));
    // The model has one geometry: a second frame asked for repeats it.
    for (std::size_t k = atoms; k < record.zMatrix.size(); ++k)
        record.zMatrix[k] = record.zMatrix[k % atoms];
    // The record's frame count matters only with the option on; even then at least one frame is
    // written.
    const std::int32_t frames = multipleFrames ? std::max(record.frameCount, 1) : 1;
    // All frames are checked before the first byte goes out, so a z-matrix that fails the check
    // leaves nothing in the stream.
    for (std::int32_t frame = 0; frame < frames && atoms > 0; ++frame)
        if (ErrCode err =
                mopac_io::CheckFrameReadsBack(record, static_cast<std::size_t>(frame) * atoms, atoms))
            return err;
    // The keyword line is empty, or states the charge of a charged structure.
    const std::int32_t charge = RecordTotalCharge(record);
    const std::string keywords = charge ? "CHARGE=" + FormatIntPadded(charge, 0) : std::string();
    // One keyword line and two header lines, the layout ReadRecord expects when no "&" or "+" is
    // present. The title has to stay on one line, or the lines after it would be read as atoms.
    if (ErrCode err = WriteStringBytes(stream, keywords + "\r\n" + SingleLineTitle(record.fileName) + "\r\n" +
                                                   std::string(80, ' ') + "\r\n"))
        return err;
    // A geometry of dummy atoms alone has no atom MOPAC places: written as an empty geometry it would read
    // back as no atoms, so the save fails instead of losing them.
    bool allDummies = atoms > 0;
    // Has to run before the loop below, which renames "Du" in the record.
    for (std::size_t i = 0; i < atoms && i < record.symbols.size(); ++i)
        allDummies = allDummies && record.symbols[i] == "Du";
    if (allDummies)
        return SetErrorText(kErrCodeCustomMessage,
                            "this model can not be saved in this format because it holds dummy atoms only");
    for (std::int32_t frame = 0; frame < frames && atoms > 0; ++frame) {
        std::string text;
        for (std::size_t i = 0; i < atoms; ++i) {
            std::string& symbol = record.symbols[i];
            // ParseMopacAtomSymbol turns "XX" back into a dummy atom. The change stays in the
            // record, so a repeated frame prints the same label.
            if (symbol == "Du") symbol = "XX";
            const ZMatrixEntry& z = record.zMatrix[static_cast<std::size_t>(frame) * atoms + i];
            // One-letter symbols get a second blank, so that symbols of one and two letters end in
            // the same column.
            text += std::string(symbol.size() == 1 ? 2 : 1, ' ') + symbol;
            const std::int32_t refs[3] = {z.distanceAtom, z.angleAtom, z.thirdAtom};
            const double values[3] = {z.distance, z.angle, z.third < 0 ? z.third + 360 : z.third};
            for (int k = 0; k < 3; ++k) {
                // A value without a reference is printed as 0 with flag 0, and one with a
                // reference gets flag 1. All columns are thus always present, and the reader can
                // go by position.
                const bool given = refs[k] >= 0;
                text += FormatFixedPadded(given ? values[k] : 0.0, 12, 6, false) +
                        FormatIntPadded(given ? 1 : 0, 3);
            }
            // References are printed 1-based, with 0 for none, which ReadRecord leaves as missing.
            // A third atom placed from atoms 2 and 1 ends in "2", "1" and "0".
            text += " " + FormatIntPadded(refs[0] >= 0 ? refs[0] + 1 : 0, 4);
            for (int k = 1; k < 3; ++k)
                text += " " + FormatIntPadded(refs[k] >= 0 ? refs[k] + 1 : 0, 3);
            text += "\r\n";
        }
        // The empty line closes the frame; EndsFirstFrame recognises it after the first geometry
        // and between later ones.
        if (ErrCode err = WriteStringBytes(stream, text + "\r\n")) return err;
    }
    return 0;
}

ErrCode MOPACFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, mopac_io::kTableList, mopac_io::kTableItem);
}

ErrCode MOPACFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                               HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile, {});
}
