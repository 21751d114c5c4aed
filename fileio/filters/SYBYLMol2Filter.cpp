/*
 * Reads and writes Tripos Mol2 text, with a ModelFileRecord between the text and the model.
 * ReadRecord goes from header to header and hands the MOLECULE, ATOM, BOND and SUBSTRUCTURE
 * sections to their own methods, which share the current molecule's counts, its first residue
 * entry and the map from atom ids to record indices. A molecule's sections must therefore come in
 * that order, counts first and atoms before bonds; FinishRecord then settles chains, bond orders
 * and charges. Writing goes from BeginWrite through FillRecord, which adds atom types and molecule
 * membership, to WriteRecord, which builds one block of text per molecule.
 */
#include "fileio/filters/SYBYLMol2Filter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "fileio/filters/SybylAtomTypes.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"

namespace mol2_io {

// The pair serves both directions: ReadRecord finds its support table path with it, and
// WriteDocumentDefault passes it on to WriteDocument.
constexpr int kTableList = 529;
constexpr int kTableItem = 17;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kAtoms = 6, kBonds = 7, kNumber = 4, kFirstAtom = 15, kSerial = 17, kX = 18, kBondOrder = 22,
              kData = 26;
constexpr int kFileEnds = 4, kBelowOne = 8, kInsufficientMemory = 29, kSameAtom = 32;

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A header: a line whose first character is "@".
bool IsHeader(const RecordTextLines& lines) {
    // The test for an empty line comes first because line[0] is read right after it.
    return !lines.line.empty() && lines.line[0] == '@';
}

// Lines that hold nothing: blank, "!" comments and "#" comments.
bool IsNothing(const RecordTextLines& lines) {
    // IsBlank must be asked first, so that line[0] is read from a line that has text in it.
    return lines.IsBlank() || lines.line[0] == '#';
}

bool RestIsBlank(const char* cursor, const char* end) {
    return IsBlankText(cursor, end);
}

// Only the text is raised to upper case, so the word has to be passed in capitals or it is not
// found.
bool ContainsNoCase(const std::string& text, std::string_view word) {
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(word) != std::string::npos;
}

// The result is 0 while no periodic table is loaded, and callers have to live with that: the name
// padding in ReadAtoms, for one, tests for "at most 1" and so treats 0 like hydrogen.
std::int32_t AtomicNumber(const std::string& symbol) {
    return hv::gPeriodicTable ? hv::gPeriodicTable->GetAtomicNumber(symbol) : 0;
}

// Walks the lines of a section of `count` lines, blank and comment lines among them: `line` reads each
// line that holds something (separators made blanks). Stops after `count` lines (at least one), at a header
// (not taken; `atHeader` set), at the end of the data (its error returned; `taken` says how far it came),
// or at the first error of `line`.
template <class LineReader>
ErrCode ForSectionLines(RecordTextLines& lines, std::int32_t count, bool& atHeader, std::int32_t& taken,
                        LineReader line) {
    taken = 0;
    do {
        if (ErrCode err = lines.Next()) return err;
        // The header test stands before the count, so a header is not counted as a line of the
        // section. It stays the current line, and ReadRecord dispatches on it without reading
        // again.
        if ((atHeader = IsHeader(lines))) return 0;
        ++taken;
        if (IsNothing(lines)) continue;
        lines.ReplaceSeparators();
        if (ErrCode err = line()) return err;
    } while (taken < count);
    return 0;
}

// Lengthens a list and never shortens it, so values already stored for earlier molecules stay in
// place.
template <class List> void Grow(List& list, std::size_t n) {
    if (list.size() < n) list.resize(n);
}

} // namespace mol2_io

SYBYLMol2Filter::SYBYLMol2Filter() {
    Register(FilterRowOf<SYBYLMol2Filter>());
}

// Runs the whole read. Each section method starts on its header line and either stops on the next
// header, with atHeader set, or stops earlier and leaves the remaining lines to be skipped here.
// Data that ends before the first header, or inside a molecule's name and counts lines, makes the
// read fail with the end-of-data error.
ErrCode SYBYLMol2Filter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace mol2_io;
    std::string tablePath;
    // The path is settled before the record is touched, so a failure here leaves the record as the
    // caller gave it.
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, kTableItem), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);
    record.atomCount = record.bondCount = 0;
    record.fillValences = 0;
    record.chargesAreFormal = 1;
    // These members carry state from one section to the next, so they start from zero for a filter
    // object that has read a file before.
    moleculeIndex_ = atomCount_ = bondCount_ = substructureCount_ = firstResidue_ = bondsRead_ = 0;
    serialMap_.clear();
    hydrogenlessProtein_ = false;

    RecordTextLines lines(stream);
    do {
        if (ErrCode err = lines.Next()) return err;
    } while (!IsHeader(lines));
    // A molecule whose counts line promises bonds but which has no bond section loads with a note saying so.
    std::int32_t moleculeLine = 0;
    // Set when a counts line promises bonds and cleared by a BOND header, so it is still true at
    // the next MOLECULE header or at the end of the data if no bond section came in between.
    bool bondsMissing = false;
    auto noteMissingBonds = [&] {
        if (bondsMissing)
            record.notes.push_back(ReadNote(moleculeLine, "the molecule's " + std::to_string(bondCount_) +
                                                              " bonds are missing: it has no @<TRIPOS>BOND "
                                                              "section"));
        // Clearing the flag keeps the note to one per molecule, as the lambda runs both at a new
        // molecule and after the loop.
        bondsMissing = false;
    };
    for (;;) {
        lines.ReplaceSeparators();
        bool atHeader = false;
        ErrCode err = 0;
        if (StartsWith(lines.line, "@<TRIPOS>ATOM")) {
            err = ReadAtoms(record, lines, table, atHeader);
        } else if (StartsWith(lines.line, "@<TRIPOS>BOND")) {
            bondsMissing = false;
            err = ReadBonds(record, lines, atHeader);
        } else if (StartsWith(lines.line, "@<TRIPOS>MOLECULE")) {
            // This has to run before ReadMolecule, because the note quotes bondCount_ and
            // ReadMolecule overwrites it with the new molecule's count.
            noteMissingBonds();
            moleculeLine = lines.Number();
            err = ReadMolecule(record, lines, atHeader);
            bondsMissing = bondCount_ > 0;
        } else if (StartsWith(lines.line, "@<TRIPOS>SUBSTRUCTURE")) {
            err = ReadSubstructures(record, lines, atHeader);
        }
        if (err) return err;
        bool ended = false;
        // Passes over what no method took: sections without a reader, and lines beyond a section's
        // count. A method that stopped on a header skips this loop, so its header is not lost. The
        // end of the data is the normal way out; another error ends the read.
        while (!atHeader) {
            if (ErrCode e = lines.Next()) {
                if (!IsErrEndOfData(e)) return e;
                ended = true;
                break;
            }
            atHeader = IsHeader(lines);
        }
        if (ended) break;
    }
    // The last molecule has no MOLECULE header after it to trigger its note, so it is asked for
    // once more here.
    noteMissingBonds();
    FinishRecord(record);
    return 0;
}

// Takes the name line and the counts line, and opens the molecule that the following sections
// fill. Of the counts only the number of atoms is required; the lines after the counts are left to
// ReadRecord to skip.
ErrCode SYBYLMol2Filter::ReadMolecule(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader) {
    using namespace mol2_io;
    // Moves to the next line that holds something. A header also ends the search and returns 0, so
    // the callers have to test atHeader besides the error.
    auto next = [&]() -> ErrCode {
        do {
            if (ErrCode err = lines.Next()) return err;
            if ((atHeader = IsHeader(lines))) return 0;
        } while (IsNothing(lines));
        lines.ReplaceSeparators();
        return 0;
    };
    if (ErrCode err = next(); err || atHeader) return err;
    const char* cursor = lines.Begin();
    std::string name;
    ReadWordToken(cursor, lines.End(), name);
    // Four asterisks stand for an empty string in Mol2 text. The test looks at the start of the
    // word, so a longer run of asterisks is cleared too.
    if (name.rfind("****", 0) == 0) name.clear();
    moleculeIndex_ = static_cast<std::int32_t>(record.moleculeNames.size());
    record.moleculeNames.push_back(name);
    // Substructure ids start again at 1 in a molecule while record.residues runs through the file,
    // so id maps to entry firstResidue_ + id - 1. After a molecule with 3 substructures and no
    // backbone entry, firstResidue_ is 3, and id 2 of the next molecule is entry 4.
    firstResidue_ = static_cast<std::int32_t>(record.residues.size());
    record.fileName.clear(); // the model takes no name from the file
    // Zeroed before the counts line is read, so a count the line leaves out stays 0 and does not
    // keep the previous molecule's value.
    atomCount_ = bondCount_ = substructureCount_ = 0;
    if (ErrCode err = next(); err || atHeader) return err;

    cursor = lines.Begin();
    const char* end = lines.End();
    if (int code = ReadIntToken(cursor, end, atomCount_))
        return ReportLineReadError(kAtoms, kNumber, code, lines);
    // A molecule of no atoms is refused, and so is a negative count.
    if (atomCount_ < 1) return ReportLineReadError(kAtoms, kNumber, kBelowOne, lines);
    if (RestIsBlank(cursor, end)) return 0;
    if (int code = ReadIntToken(cursor, end, bondCount_))
        return ReportLineReadError(kBonds, kNumber, code, lines);
    if (RestIsBlank(cursor, end)) return 0;
    const std::string number = IndexedStringA(512, kNumber);
    if (int code = ReadIntToken(cursor, end, substructureCount_))
        return ReportLineFieldError(number, "substructures", code, lines);
    // Each substructure takes its entry now: a count no file of this size can hold is refused.
    if (substructureCount_ < 0) substructureCount_ = 0;
    if (!CountFitsData(lines, substructureCount_, 1))
        return ReportLineFieldError(number, "substructures", kInsufficientMemory, lines);
    // The entries are made here, still unnamed, because the ATOM section comes before the
    // SUBSTRUCTURE section: atoms are attached to them first, and ReadSubstructures adds names,
    // numbers and chains later.
    record.residues.resize(record.residues.size() + static_cast<std::size_t>(substructureCount_));
    return 0;
}

ErrCode SYBYLMol2Filter::ReadAtoms(ModelFileRecord& record, RecordTextLines& lines,
                                   FilterAtomTypeTable& table, bool& atHeader) {
    using namespace mol2_io;
    // Atom ids are unique only within a molecule, so the map is emptied for a new ATOM section.
    // Bonds are therefore looked up among the atoms of the latest one.
    serialMap_.clear();
    // record.atomCount runs on through the molecules. The atoms of this section are those from
    // first upwards, and only they are translated and renamed below.
    const std::int32_t first = record.atomCount;
    std::vector<std::int32_t> backbone;
    std::int32_t taken = 0;
    const ErrCode err = ForSectionLines(lines, atomCount_, atHeader, taken, [&]() -> ErrCode {
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        const std::int32_t p = record.atomCount;
        // p is the atom's index from 0, used for the lists; n is the same position from 1, used in
        // messages and as the serial number. The id in the file goes into serialMap_ alone.
        const std::int32_t n = p + 1;
        const auto k = static_cast<std::size_t>(p);
        ++record.atomCount;
        // The per-atom lists grow before the line is parsed, so they keep equal lengths even when
        // the line ends early at one of the optional fields.
        for (auto* list : {&record.atomNames, &record.typeTexts, &record.symbols})
            list->resize(k + 1);
        record.positions.resize(k + 1);
        record.serialNumbers.push_back(n);
        record.charges.push_back(0);
        record.atomMolecules.push_back(moleculeIndex_);
        std::int32_t serial = 0;
        if (int code = ReadIntToken(cursor, end, serial)) return ReportLineAtomError(n, kSerial, code, lines);
        // emplace keeps the first entry when an id occurs twice: the second atom is still read,
        // but bonds that name the id go to the first.
        serialMap_.emplace(serial, p);
        std::string name;
        ReadWordToken(cursor, end, name);
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        // The noun for the message follows the axis: kX + 0, 1 and 2 give 18, 19 and 20 for x, y
        // and z.
        for (int axis = 0; axis < 3; ++axis)
            if (int code = ReadRealToken(cursor, end, *axes[axis]))
                return ReportLineAtomError(n, kX + axis, code, lines);
        ReadWordToken(cursor, end, record.typeTexts[k]);
        // The fields after the atom type are optional, and the line may stop after any of them.
        // What was read up to there stands, and the charge keeps the 0 it was given above.
        if (RestIsBlank(cursor, end)) return 0;
        std::int32_t id = 0;
        if (int code = ReadIntToken(cursor, end, id)) return ReportLineAtomError(n, kData, code, lines);
        if (RestIsBlank(cursor, end)) return 0;
        std::string substructure;
        ReadWordToken(cursor, end, substructure);
        // An atom belongs to a residue only if its id lies within the promised count, which also
        // keeps the index into record.residues in range, and if its substructure name is not the
        // empty-string marker.
        const bool inResidue = id >= 1 && id <= substructureCount_ && substructure.rfind("****", 0) != 0;
        if (inResidue) record.residues[static_cast<std::size_t>(firstResidue_ + id - 1)].atoms.push_back(p);
        if (RestIsBlank(cursor, end)) return 0;
        // The returned code is not looked at, so an unreadable charge does not refuse the file as
        // an unreadable coordinate does.
        ReadRealToken(cursor, end, record.charges[k]);
        // The remaining words are status flags, and the loop ends when no word is left. The flag
        // is searched for inside the word, so it is also found where several flags are joined into
        // one.
        for (std::string word;;) {
            ReadWordToken(cursor, end, word);
            if (word.empty()) break;
            if (inResidue && ContainsNoCase(word, "BACKBONE")) backbone.push_back(p);
        }
        // Reached only when the line goes on past the substructure name, so an atom whose line
        // ends earlier, or that is in no residue, keeps an empty name.
        if (inResidue) record.atomNames[k] = name;
        return 0;
    });
    // Data that ends inside the section is accepted with the atoms read so far, and the steps
    // below still run for them. Other errors end the read.
    if (err && !IsErrEndOfData(err)) return err;
    if (!backbone.empty()) {
        // One entry named "Backbone" gathers the flagged atoms of all molecules, beside the
        // residues they belong to. It is added behind the current molecule's entries, so the ids
        // of that molecule still map to the right ones, and a later molecule sets its
        // firstResidue_ behind it.
        auto entry = std::find_if(record.residues.begin(), record.residues.end(),
                                  [](const ModelFileResidue& r) { return r.residueName == "Backbone"; });
        if (entry == record.residues.end()) {
            record.residues.push_back({"Backbone", {}, {}, {}});
            // push_back may move the list's storage, so the iterator is taken afresh.
            entry = record.residues.end() - 1;
        }
        entry->atoms.insert(entry->atoms.end(), backbone.begin(), backbone.end());
    }
    const auto count = static_cast<std::size_t>(record.atomCount);
    for (auto* list : {&record.doubleCounts, &record.tripleCounts, &record.delocalizedCounts})
        Grow(*list, count);
    Grow(record.geometries, count);
    // The table turns the file's type texts into elements for the new atoms. If it reports a
    // failure, the symbols are taken from the type texts themselves.
    if (table.TranslateAtomTypes(record, first, record.atomCount - first, false) != 0)
        record.SymbolsFromTypeTexts(first, record.atomCount);
    // Names as PDB columns hold them: a one-letter element's name (and a hydrogen's) starts with a blank.
    for (std::size_t i = static_cast<std::size_t>(first); i < count; ++i) {
        // The blank tells a carbon from a calcium: "CA" with the symbol C becomes " CA", while
        // "CA" with the symbol Ca stays as it is. Empty names are left empty.
        std::string& name = record.atomNames[i];
        if (!name.empty() && (record.symbols[i].size() == 1 || AtomicNumber(record.symbols[i]) <= 1))
            name = " " + name;
    }
    return 0;
}

// Turns the bond lines into pairs of record indices with an order code. An unreadable atom id or
// type, or a bond from an atom to itself, refuses the file; an id that no atom has only drops the
// bond with a note.
ErrCode SYBYLMol2Filter::ReadBonds(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader) {
    using namespace mol2_io;
    std::int32_t taken = 0;
    const ErrCode err = ForSectionLines(lines, bondCount_, atHeader, taken, [&]() -> ErrCode {
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        // Bonds are numbered by their place in the file, through all molecules. The id on the line
        // is read only to get past it.
        const std::int32_t b = ++bondsRead_;
        std::string id;
        ReadWordToken(cursor, end, id);
        std::int32_t serials[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
            if (int code = ReadIntToken(cursor, end, serials[k]))
                return ReportLineBondError(b, kFirstAtom + k, code, lines);
        if (serials[0] == serials[1]) return ReportLineBondError(b, kFirstAtom + 1, kSameAtom, lines);
        const auto u = serialMap_.find(serials[0]), v = serialMap_.find(serials[1]);
        // The note names the first of the two ids that was not found. Nothing has been stored for
        // the bond yet, so returning here leaves the bond lists and bondCount in step.
        if (u == serialMap_.end() || v == serialMap_.end()) {
            record.notes.push_back(ReadNote(
                lines.Number(),
                LeftOutBondText("bond " + std::to_string(serials[0]) + "-" + std::to_string(serials[1]), "id",
                                std::to_string(serials[u == serialMap_.end() ? 0 : 1]))));
            return 0;
        }
        while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
            ++cursor;
        // Two characters are copied without moving the cursor, so that a numeric type can still be
        // read whole by ReadIntToken below. The comparison is case-sensitive, and text such as
        // "AR" goes to the number branch.
        const std::string type(cursor, std::min<std::size_t>(2, static_cast<std::size_t>(end - cursor)));
        std::uint8_t code = 1;
        if (type == "am") {
            const std::string& s1 = record.symbols[static_cast<std::size_t>(u->second)];
            const std::string& s2 = record.symbols[static_cast<std::size_t>(v->second)];
            // An amide bond between carbon and nitrogen is stored as single, code 1. Between other
            // elements "am" is stored as code 4, which the writer counts as delocalised.
            code = (s1 == "N" && s2 == "C") || (s1 == "C" && s2 == "N") ? 1 : 4;
        } else if (type == "ar") {
            // FinishRecord turns these codes into single and double bonds, except in a protein
            // without hydrogens, where they stay.
            code = 5;
        } else if (type == "du" || type == "un") {
            code = 0;
        } else if (type == "nc") {
            return 0; // "not connected": the line names two atoms without a bond between them
        } else {
            std::int32_t value = 0;
            if (int c = ReadIntToken(cursor, end, value)) return ReportLineBondError(b, kBondOrder, c, lines);
            // Types 1 to 3 are stored as they are. Another number, 7 for example, keeps the
            // initial code 1 and leaves a note.
            if (value >= 1 && value <= 3) {
                code = static_cast<std::uint8_t>(value);
            } else {
                record.notes.push_back(
                    ReadNote(lines.Number(), "bond " + std::to_string(b) + " has the unknown bond type \"" +
                                                 std::to_string(value) + "\" and is read as a single bond"));
            }
        }
        // The map's values are stored, not the ids of the file: they are indices from 0 into the
        // whole record, so bonds of a second molecule need no offset.
        record.bondAtoms1.push_back(u->second);
        record.bondAtoms2.push_back(v->second);
        record.bondOrders.push_back(code);
        ++record.bondCount;
        return 0;
    });
    // As with the atoms, fewer bonds than promised are accepted when the data ends; ReadRecord
    // meets the end again in its skip loop and leaves there.
    if (err && !IsErrEndOfData(err)) return err;
    return 0;
}

// Fills in the entries ReadMolecule made, found by id. A line with an unreadable id or one out of
// range changes nothing but still counts as taken.
ErrCode SYBYLMol2Filter::ReadSubstructures(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader) {
    using namespace mol2_io;
    std::int32_t taken = 0;
    const ErrCode err = ForSectionLines(lines, substructureCount_, atHeader, taken, [&]() -> ErrCode {
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        // The fields this reader does not use are not checked, on any line.
        std::int32_t id = 0;
        // The pointer stays valid for the line because nothing in this section adds to
        // record.residues.
        ModelFileResidue* entry = nullptr;
        if (ReadIntToken(cursor, end, id) == 0 && id >= 1 && id <= substructureCount_)
            entry = &record.residues[static_cast<std::size_t>(firstResidue_ + id - 1)];
        std::string name;
        ReadWordToken(cursor, end, name);
        if (entry && !name.empty() && name != "****") {
            // The residue number is the last run of digits (letters after it, an insertion code, are
            // dropped: ALA12B is ALA 12), the name what stands before it, digits included (5DN401 is 5DN).
            auto digit = [&](std::size_t k) {
                return std::isdigit(static_cast<unsigned char>(name[k])) != 0;
            };
            // Inside this block end is an index into the name and hides the pointer to the end of
            // the line. For "ALA12B" it steps back from 6 to 5, past the B, and start then goes
            // from 5 to 3, which gives "ALA" and "12".
            std::size_t end = name.size();
            while (end > 0 && !digit(end - 1))
                --end;
            std::size_t start = end;
            while (start > 0 && digit(start - 1))
                --start;
            // Without a digit, as in "HOH", both indices reach 0: the whole name is kept and the
            // number is empty. A name made of digits alone gives an empty name and that number.
            entry->residueName = end == 0 ? name : name.substr(0, start);
            entry->residueNumber = name.substr(start, end - start);
        }
        std::int32_t unused = 0;
        ReadIntToken(cursor, end, unused); // the root atom
        if (RestIsBlank(cursor, end)) return 0;
        std::string word;
        ReadWordToken(cursor, end, word); // the substructure type
        if (RestIsBlank(cursor, end)) return 0;
        ReadIntToken(cursor, end, unused); // the dictionary type
        if (RestIsBlank(cursor, end)) return 0;
        ReadWordToken(cursor, end, word); // the chain
        // The marker for an empty string means no chain, so the entry's chainId is left alone.
        if (word == "****") word.clear();
        if (entry && !word.empty()) entry->chainId = word;
        return 0;
    });
    // Unlike atoms and bonds, substructures cut off by the end of the data are an error, which
    // names the first one not read: with 5 promised and 3 lines taken, it is substructure 4. A
    // section that stops early at another header is accepted, and so is an end of data when the
    // count is 0.
    if (IsErrEndOfData(err) && taken < substructureCount_)
        return FormatReadError(IndexedStringA(512, 3), "substructure " + std::to_string(taken + 1),
                               IndexedStringA(513, kFileEnds - 3), nullptr, lines.Number() + 1);
    return IsErrEndOfData(err) ? 0 : err;
}

// Runs once after the last section, as its tests need the residues, atoms and bonds of the whole
// file.
void SYBYLMol2Filter::FinishRecord(ModelFileRecord& record) {
    using namespace mol2_io;
    // A file whose only chain is "A" reads as one without chains.
    const bool onlyA =
        std::all_of(record.residues.begin(), record.residues.end(), [](const ModelFileResidue& r) {
            // The gathered backbone entry gets no chain from the file, so it must not count
            // against the test. An ordinary residue without a chain does count: with chains "A"
            // and "" the "A" is kept.
            return r.chainId == "A" || r.residueName == "Backbone";
        });
    if (onlyA)
        for (ModelFileResidue& r : record.residues)
            r.chainId.clear();

    // A protein read without hydrogens: no "H" at all, and a carbon, a nitrogen, an oxygen and a carbon
    // whose bond order codes do not add up to 4 (the scan stops at the first "H").
    const auto n = static_cast<std::size_t>(record.atomCount);
    // The sums use the codes as read, so this must come before KekulizeBonds. A carbonyl carbon of
    // a peptide has 2 + 1 + 1 = 4 and counts as filled; an alpha carbon bonded to N, C and CB has
    // 3 and shows that its hydrogen is absent.
    std::vector<int> orderSums(n, 0);
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        orderSums[static_cast<std::size_t>(record.bondAtoms1[k])] += record.bondOrders[k];
        orderSums[static_cast<std::size_t>(record.bondAtoms2[k])] += record.bondOrders[k];
    }
    bool hydrogen = false, carbon = false, nitrogen = false, oxygen = false, openCarbon = false;
    // Stopping at the first "H" loses nothing: the other flags no longer matter once hydrogen is
    // true.
    for (std::size_t i = 0; i < n && !hydrogen; ++i) {
        const std::string& s = record.symbols[i];
        hydrogen = s == "H";
        carbon = carbon || s == "C";
        nitrogen = nitrogen || s == "N";
        oxygen = oxygen || s == "O";
        openCarbon = openCarbon || (s == "C" && orderSums[i] != 4);
    }
    hydrogenlessProtein_ = !hydrogen && carbon && nitrogen && oxygen && openCarbon;

    // The charges of the file are set aside because the list is worked on below, and the metal
    // loop at the end needs them as read. A zinc with 2.0 gets its 2 back; one with 0.65 does not,
    // since trunc gives 0.
    const std::vector<double> read = record.charges;
    record.charges.resize(n, 0);
    // A protein without hydrogens keeps its bond codes and geometries and asks for its valences to
    // be filled. Otherwise the bonds are made single and double first, because the formal charges
    // are derived from them, and the geometries are dropped.
    if (hydrogenlessProtein_) {
        record.fillValences = 1;
    } else {
        record.KekulizeBonds();
        record.FormalChargesFromBonds();
        record.geometries.clear();
    }
    // A metal ion keeps a whole charge the file gave it.
    for (std::size_t i = 0; i < n && i < read.size(); ++i)
        if (IsMetalElement(AtomicNumber(record.symbols[i])) && std::trunc(read[i]) == read[i])
            record.charges[i] = read[i];
}

// --- writing ---

ErrCode SYBYLMol2Filter::BeginWrite(ModelFileRecord& record) {
    // The model's atom order, as the molfile has it, each residue's atoms together for its substructure
    // line: grouping the atoms by fragment moved a salt's ion behind the hydrogens of its partner, so
    // that other readers saw the atoms renumbered.
    record.coordinateOption = 5;
    // These options belong to the record, so they have to be set before FillRecord hands it to the
    // base class.
    record.keepLonePairs = 0;
    record.bondOrderByType = 1;
    record.writeBondFlags = 1;
    // WriteRecord later reads names, residues, chains, charges and backbone flags from these lists
    // by atom index, so what is listed here has to match what is used there.
    for (auto* list : {&record.symbols, &record.atomNames, &record.residueNameList, &record.atomResidueNames,
                       &record.atomChainNames})
        list->resize(1);
    record.positions.resize(1);
    record.serialNumbers.resize(1);
    record.charges.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    record.atomResidueNumbers.resize(1);
    record.atomBackboneFlags.resize(1);
    return 0;
}

// Needs recordAtoms, so it can run only after the base class has filled the record; typeTexts then
// has one entry per record atom, in the same order.
void SYBYLMol2Filter::AssignSybylTypes(ViewableModel& model, ModelFileRecord& record) {
    // The atoms of the aromatic rings, as the chemistry core perceives them from the model: a ring the
    // model holds in single and double bonds (as a Mol2 file's "ar" bonds read) is typed aromatic too.
    // Without a core molecule the model's own delocalised bonds decide alone.
    std::unordered_set<const Atom*> aromatic;
    // Trouble in the chemistry core does not stop the write. The set is emptied in the handler, so
    // that a partly filled one does not type some atoms of a ring as aromatic and others not.
    try {
        // Position k in this list is the model atom that became core atom k, which is how the
        // numbers in m_asDelocalized lead back to model atoms.
        std::vector<Atom*> converted;
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(&converted, true, false));
        if (mkPercep* percep = core ? core->GetPercep() : nullptr)
            for (std::size_t k = 0; k < converted.size(); ++k)
                if (percep->m_asDelocalized.IsMember(static_cast<int>(k))) aromatic.insert(converted[k]);
    } catch (const std::exception&) {
        aromatic.clear();
    }
    record.typeTexts.assign(recordAtoms.size(), std::string());
    for (std::size_t i = 0; i < recordAtoms.size(); ++i)
        record.typeTexts[i] = SybylAtomType(*recordAtoms[i], &aromatic);
}

ErrCode SYBYLMol2Filter::FillRecord(ViewableModel& model, ModelFileRecord& record,
                                    std::u16string_view tableFile) {
    if (ErrCode err = HVWFilter::FillRecord(model, record, tableFile)) return err;
    AssignSybylTypes(model, record);
    // The model's molecule groups (labelled "M" and a number, as the reading makes them) become molecules,
    // when every child of the main group is one.
    record.moleculeNames.clear();
    // -1 means "in no molecule". An early return below leaves this and the empty moleculeNames
    // behind, and WriteRecord then writes the whole record as one molecule.
    record.atomMolecules.assign(static_cast<std::size_t>(record.atomCount), -1);
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    // The groups a read makes stand in the main group below the root.
    ModelGroup* top =
        hierarchy ? (hierarchy->GetMainGroup() ? hierarchy->GetMainGroup() : hierarchy->GetRoot()) : nullptr;
    if (!top) return 0;
    const ModelGroup::ChildList& children = top->GetChildren();
    std::vector<ModelGroup*> molecules;
    for (ModelObject* child : children) {
        auto* group = dynamic_cast<ModelGroup*>(child);
        // Of the label only the leading M and a length of at least 2 are tested. One child that
        // fails ends the grouping for the whole model, and no molecule name has been added by
        // then.
        if (!group || group->GetLabel().size() < 2 || group->GetLabel()[0] != 'M') return 0;
        molecules.push_back(group);
    }
    // Molecules in the order of their first atoms in the model (the order the file gave them), whatever
    // the order of the groups.
    std::vector<std::pair<std::int32_t, std::vector<ModelObject*>>> atomsOf(molecules.size());
    for (std::size_t g = 0; g < molecules.size(); ++g) {
        molecules[g]->CollectMatching(atomsOf[g].second, IsAtomF(), true, false);
        // A group without atoms keeps this largest value and so sorts behind the groups that have
        // some.
        atomsOf[g].first = std::numeric_limits<std::int32_t>::max();
        for (ModelObject* object : atomsOf[g].second)
            atomsOf[g].first = std::min(atomsOf[g].first, static_cast<Atom*>(object)->GetIndex());
    }
    // Indices are sorted, not the groups, so molecules and atomsOf keep matching. With first atoms
    // 12 and 0 the order becomes 1, 0; the stable sort leaves groups with equal values in their
    // present sequence.
    std::vector<std::size_t> order(molecules.size());
    for (std::size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return atomsOf[a].first < atomsOf[b].first; });
    for (std::size_t g : order) {
        const auto m = static_cast<std::int32_t>(record.moleculeNames.size());
        record.moleculeNames.push_back(molecules[g]->GetName());
        for (ModelObject* object : atomsOf[g].second) {
            const auto index = static_cast<std::size_t>(static_cast<Atom*>(object)->GetIndex());
            // A model atom may have no place in the record; it then has a negative entry, or none,
            // and is passed over.
            if (index < atomToRecord.size() && atomToRecord[index] >= 0)
                record.atomMolecules[static_cast<std::size_t>(atomToRecord[index])] = m;
        }
    }
    return 0;
}

namespace mol2_io {

// The substructure name of a record atom: its residue name in upper case (at most 7 characters) and number
// (0 written as 1), else "****".
std::string SubstructureName(const ModelFileRecord& record, std::size_t i) {
    // The residue "ala" with number 12 gives "ALA12", and with number 0 "ALA1".
    const std::string& residue = record.atomResidueNames[i];
    if (residue.empty() || residue.size() > 7) return "****";
    std::string name = residue;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::int32_t number = record.atomResidueNumbers[i];
    return name + std::to_string(number == 0 ? 1 : number);
}

// Width 10 and 4 decimals are also what WriteRecord passes to CheckWritablePositions, so the two
// have to change together.
std::string Fixed(double v) {
    return FormatFixedPadded(v, 10, 4, false);
}

} // namespace mol2_io

ErrCode SYBYLMol2Filter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace mol2_io;
    // Checked before anything is written, so that coordinates the columns cannot hold leave the
    // stream untouched.
    if (ErrCode err = CheckWritablePositions(record, 10, 4)) return err;
    const auto n = static_cast<std::size_t>(std::max(record.atomCount, 0));
    record.atomMolecules.resize(n, -1);
    // Without molecule groups the record becomes a single unnamed molecule that owns every atom.
    // The resize above has made the list as long as the atoms, so fill reaches them all.
    if (record.moleculeNames.empty()) {
        record.moleculeNames.push_back("****");
        std::fill(record.atomMolecules.begin(), record.atomMolecules.end(), 0);
    }
    const bool anyChain = std::any_of(record.atomChainNames.begin(), record.atomChainNames.end(),
                                      [](const std::string& c) { return !c.empty(); });
    // A record without chains is written with chain "A", which FinishRecord removes again on
    // reading. If at least one atom has a chain, the others are written as "****".
    if (!anyChain) std::fill(record.atomChainNames.begin(), record.atomChainNames.end(), "A");
    const std::size_t molecules = record.moleculeNames.size();
    std::vector<std::vector<std::size_t>> atomsOf(molecules), bondsOf(molecules);
    // Atom numbers restart at 1 in each molecule: five atoms in molecules 0, 0, 1, 1, 0 get 1, 2,
    // 1, 2, 3. An atom in no molecule keeps 0 and gets no line.
    std::vector<std::int32_t> numberInMolecule(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t m = record.atomMolecules[i];
        if (m < 0 || static_cast<std::size_t>(m) >= molecules) continue;
        atomsOf[static_cast<std::size_t>(m)].push_back(i);
        numberInMolecule[i] = static_cast<std::int32_t>(atomsOf[static_cast<std::size_t>(m)].size());
    }
    for (std::size_t b = 0; b < static_cast<std::size_t>(std::max(record.bondCount, 0)); ++b) {
        // A bond goes to the molecule of its first atom.
        const std::int32_t m = record.atomMolecules[static_cast<std::size_t>(record.bondAtoms1[b])];
        if (m >= 0 && static_cast<std::size_t>(m) < molecules)
            bondsOf[static_cast<std::size_t>(m)].push_back(b);
    }
    for (std::size_t m = 0; m < molecules; ++m) {
        const std::vector<std::size_t>& atoms = atomsOf[m];
        // Atom lines, and the substructure lines they open: a new substructure wherever the name changes.
        std::string atomLines, substructures;
        std::string previous;
        std::int32_t id = 0;
        bool named = false;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            const std::size_t i = atoms[k];
            const std::string substructure = SubstructureName(record, i);
            // Only the previous atom's name is compared, so a name that comes back opens another
            // substructure: ALA1, GLY2, ALA1 get the ids 1, 2, 3. This is why a residue's atoms
            // have to stand together.
            if (k == 0 || substructure != previous) {
                ++id;
                const std::size_t next = k + 1 < atoms.size() ? atoms[k + 1] : i;
                // The root atom is the alpha carbon if it comes second in the residue. For N, CA,
                // C starting at k = 0 the line gives atom k + 2 = 2; otherwise it gives the
                // residue's first atom, k + 1. Both are numbers within the molecule, as k counts
                // its atoms from 0.
                const bool nextIsCA =
                    k + 1 < atoms.size() && record.atomNames[next].find("CA") != std::string::npos;
                const std::string chain =
                    record.atomChainNames[i].empty() ? "****" : record.atomChainNames[i];
                substructures += FormatIntPadded(id, 6) +
                                 (substructure.size() > 8 ? " " + substructure : PadLeft(substructure, 9)) +
                                 " " +
                                 FormatIntPadded(static_cast<std::int32_t>(nextIsCA ? k + 2 : k + 1), 4) +
                                 " RESIDUE 1 " + chain + "\n";
            }
            previous = substructure;
            std::string name = record.atomNames[i];
            // Removes the blanks that pad names to PDB columns, since a blank would split the
            // field on reading.
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            // Set before the symbol stands in for an empty name, so that only real atom names make
            // the molecule a PROTEIN below.
            if (!name.empty()) named = true;
            if (name.empty()) name = record.symbols[i];
            // An atom name always stands apart from the x coordinate after it.
            atomLines += FormatIntPadded(numberInMolecule[i], 7) + " " +
                         (name.size() >= 8 ? name + " " : PadRight(name, 8));
            atomLines +=
                Fixed(record.positions[i].x) + Fixed(record.positions[i].y) + Fixed(record.positions[i].z);
            atomLines += " " + PadRight(record.typeTexts[i], 6) + FormatIntPadded(id, 5) + " " +
                         PadLeft(substructure, 8) + Fixed(record.charges[i]) +
                         (record.atomBackboneFlags[i] ? " BACKBONE" : "") + "\r\n";
        }
        // The counts line can be put together only after the atom loop, when id holds the number
        // of substructures opened.
        std::string text = "@<TRIPOS>MOLECULE\r\n" + record.moleculeNames[m] + "\r\n";
        text += std::to_string(atoms.size()) + " " + std::to_string(bondsOf[m].size()) + " " +
                std::to_string(id) + " 0 0\r\n";
        text += named ? "PROTEIN\r\n" : "SMALL\r\n";
        text += "USER_CHARGES\r\n\r\n\r\n@<TRIPOS>ATOM\r\n" + atomLines;
        // The formal charges again as the atoms' "charge" property, where readers that take the charge
        // column for a partial charge look for them.
        std::string charged;
        // An atom numbered 3 with charge -1 gives the line "3 1", for one property, and then
        // "charge -1". Zero, fractional charges such as 0.25 and values beyond 8 in size are left
        // out.
        for (std::size_t i : atoms) {
            const double q = i < record.charges.size() ? record.charges[i] : 0;
            if (q != 0 && std::trunc(q) == q && std::abs(q) <= 8)
                charged += std::to_string(numberInMolecule[i]) + " 1\r\ncharge " +
                           std::to_string(static_cast<int>(q)) + "\r\n";
        }
        if (!charged.empty()) text += "@<TRIPOS>UNITY_ATOM_ATTR\r\n" + charged;
        // bondCount is that of the whole record, so a molecule without bonds still gets an empty
        // BOND section when another molecule has some.
        if (record.bondCount > 0) {
            text += "@<TRIPOS>BOND\r\n";
            std::int32_t j = 0;
            for (std::size_t b : bondsOf[m]) {
                const std::uint8_t order = b < record.bondOrders.size() ? record.bondOrders[b] : 0;
                const bool delocalised = (b < record.bondFlags.size() && record.bondFlags[b]) ||
                                         order == 255 || order == 4 || order == 5;
                // An atom without a type text gives an empty string, which matches neither the
                // ring nor the amide test.
                auto typeOf = [&](std::int32_t atom) {
                    const auto i = static_cast<std::size_t>(atom);
                    return i < record.typeTexts.size() ? record.typeTexts[i] : std::string();
                };
                const std::string t1 = typeOf(record.bondAtoms1[b]), t2 = typeOf(record.bondAtoms2[b]);
                // The length test asks for an element in front of ".ar", as in "C.ar".
                auto aromatic = [](const std::string& t) { return t.size() > 3 && t.ends_with(".ar"); };
                // "ar" stands for a bond of an aromatic ring (a furan's C-O too) and of a carboxylate or
                // phosphate's O.co2; another delocalised bond (a nitro group's) is written with its Kekule
                // order, which readers would otherwise take for a ring's. A carbonyl carbon's single bond to
                // an amide nitrogen is "am".
                const bool ring = aromatic(t1) || aromatic(t2) || t1 == "O.co2" || t2 == "O.co2";
                const bool amide = order == 1 && !delocalised &&
                                   ((t1 == "N.am" && t2 == "C.2") || (t1 == "C.2" && t2 == "N.am"));
                // The order of the cases matters. A flagged bond of order 2 between two C.ar atoms
                // is "ar"; a flagged one of order 2 outside a ring falls through to "2"; codes 4,
                // 5 and 255 have no Kekule order to give and are "ar" anywhere; an unflagged order
                // 0 is "du", which ReadBonds turns back into 0.
                std::string type = delocalised && (ring || order < 1 || order > 3) ? "ar"
                                   : amide                                         ? "am"
                                   : order >= 1 && order <= 3                      ? std::to_string(order)
                                                                                   : "du";
                // Bond numbers restart at 1 in each molecule, and the atoms are given by their
                // numbers within it, matching the ATOM lines above.
                text += FormatIntPadded(++j, 6) + " " +
                        FormatIntPadded(numberInMolecule[static_cast<std::size_t>(record.bondAtoms1[b])], 5) +
                        " " +
                        FormatIntPadded(numberInMolecule[static_cast<std::size_t>(record.bondAtoms2[b])], 5) +
                        " " + PadLeft(type, 5) + "\r\n";
            }
        }
        if (record.residueCount > 0 && !substructures.empty())
            text += "@<TRIPOS>SUBSTRUCTURE\n" + substructures;
        // A molecule is written in one piece once its text is complete; if that fails, the
        // molecules before it are already in the stream.
        if (ErrCode err = WriteStringBytes(stream, text)) return err;
    }
    return 0;
}

ErrCode SYBYLMol2Filter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, mol2_io::kTableList, mol2_io::kTableItem);
}

ErrCode SYBYLMol2Filter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                   HVWFileInfo& nameFile, std::u16string_view) {
    // The shared helper gets this filter itself and works through it; the last parameter of this
    // method is not used.
    return SaveRecordDocumentToFile(*this, document, file, nameFile, {});
}
