/*
 * Reads a Gaussian input into a record and writes a record back as a Cartesian input. ReadRecord
 * walks the text strictly forward through one RecordTextLines, whose current line is shared by the
 * helpers, so each step must leave the first line of the next section current. AtomLineReader
 * turns an atom line into a z-matrix entry or a position, finding earlier atoms through LabelIndex
 * and leaving symbolic values in a VariableUseList. The definitions after the atoms then fill
 * those fields, and only after that can mixed input be converted to positions. The record leaves
 * with either positions or a z-matrix, not both.
 */
#include "fileio/filters/GaussianFilter.h"

#include <cctype>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace gaussian_io {

// The string list with the words of this format: 1 and 2 are the headings of the variables and
// constants, 3 and 4 the text before and after the name of an undefined variable.
constexpr int kWords = 604;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kSymbol = 5, kBondAtom = 8, kDistance = 9, kAngleAtom = 10, kAngle = 11, kThirdAtom = 12,
              kThird = 13, kKind = 14, kX = 18, kMolecule = 34, kTotalCharge = 46, kMultiplicity = 47;
// These codes are returned beside those of the number readers, so both kinds can go straight into
// ReportLineAtomError.
constexpr int kLineEnds = 5, kBelowOne = 8, kSameAsBondAtom = 15, kSameAsAngleAtom = 16, kNotPositioned = 23;

// A line as the reader takes it: the text from "!" on dropped, and unless it is a Link 0 line ("%") its
// tabs, commas and slashes made blanks.
ErrCode NextLine(RecordTextLines& lines) {
    if (ErrCode err = lines.Next()) return err;
    std::string& line = lines.line;
    // A line that starts with "!" becomes empty here, so the test for an empty line has to come
    // before the look at line[0] below.
    if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
    // Link 0 lines keep their slashes because the checkpoint name may be a path; elsewhere
    // "C,0.0/1.0" becomes "C 0.0 1.0", which lets the later code split at blanks alone.
    if (line.empty() || line[0] != '%')
        for (char& c : line)
            if (c == '\t' || c == ',' || c == '/') c = ' ';
    return 0;
}

// Reads lines while they are blank; 0 with the first other line current.
ErrCode SkipBlankLines(RecordTextLines& lines) {
    // The current line is tested before anything is read, so a call on a line that is not blank
    // consumes nothing.
    while (lines.IsBlank())
        if (ErrCode err = NextLine(lines)) return err;
    return 0;
}

// Reads lines while they are not blank, then while they are.
ErrCode SkipSection(RecordTextLines& lines) {
    // The line current on entry is dropped without a test, so this must be called on a line of the
    // section to be passed over, not on the blank line before it.
    do {
        if (ErrCode err = NextLine(lines)) return err;
    } while (!lines.IsBlank());
    return SkipBlankLines(lines);
}

// Splits at blanks only and relies on NextLine having replaced the other separators. Runs of
// blanks count as one, so "H,,1" gives the two tokens "H" and "1" and an omitted field leaves no
// empty token.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        if (at > start) out.push_back(line.substr(start, at - start));
    }
    return out;
}

// A case-sensitive prefix test, so the heading may be followed directly by a colon or other text.
bool StartsWithWord(const std::string& line, const std::string& word) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line.compare(first, word.size(), word) == 0;
}

// The cast matters: isalpha is undefined for a negative char, which bytes above 127 can be.
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The route's Geom keyword as written ("geom=allcheck", "Geom=(Check,NewDefinition)") when one of its
// options takes the molecule from the checkpoint file (Check, AllCheck, Checkpoint); empty otherwise. The
// route's commas and slashes are blanks here, as the reader made them.
std::string GeometryFromCheckpoint(const std::string& route) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto startsWith = [&](std::size_t at, std::string_view word) {
        if (at + word.size() > route.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lower(route[at + k]) != word[k]) return false;
        return true;
    };
    for (std::size_t at = 0; at < route.size(); ++at) {
        // The keyword has to start a word: at the start of the route, after a blank or directly
        // after "#".
        if ((at > 0 && route[at - 1] != ' ' && route[at - 1] != '#') || !startsWith(at, "geom")) continue;
        std::size_t end = at + 4;
        // Passes over the rest of a longer spelling such as "geometry", then over "=" and blanks,
        // so that "geom=check", "geom = check" and "geom(check)" all reach their options.
        while (end < route.size() && IsLetter(route[end]))
            ++end;
        while (end < route.size() && (route[end] == '=' || route[end] == ' '))
            ++end;
        // A list runs to its closing parenthesis, which is kept in the result; a single option
        // ends before the next blank. For "geom=check " the option starts at 5 and stop is 10,
        // giving "geom=check".
        const bool list = end < route.size() && route[end] == '(';
        const std::size_t close = list ? route.find(')', end) : route.find(' ', end);
        const std::size_t stop = close == std::string::npos ? route.size() : close + (list ? 1 : 0);
        // Options are tested only where a word starts, and as prefixes, so "check" also covers
        // "checkpoint". The index word - 1 is valid because end lies at least four characters into
        // the route.
        for (std::size_t word = end + (list ? 1 : 0); word < stop; ++word)
            if ((route[word - 1] == ' ' || route[word - 1] == '(' || route[word - 1] == '=') &&
                (startsWith(word, "check") || startsWith(word, "allcheck")))
                return route.substr(at, stop - at);
        at = stop;
    }
    return {};
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The atoms read so far as label references find them: the latest atom of a symbol, and of a symbol and a
// serial number.
struct LabelIndex {
    std::map<std::string, std::int32_t> bySymbol;
    std::map<std::pair<std::string, std::int32_t>, std::int32_t> bySymbolAndSerial;
    // A repeated symbol or label replaces the earlier entry. For the unnumbered atoms C, H, H the
    // serials are 1, 2, 3, so afterwards "H" and "H3" find index 2 and "H2" finds index 1.
    void Add(const std::string& symbol, std::int32_t serial, std::int32_t index) {
        bySymbol[symbol] = index;
        bySymbolAndSerial[{symbol, serial}] = index;
    }
};

// An atom reference: 0 with the atom's index (-1: none), or the code of why the token is none.
int ReadReference(const std::string& token, const LabelIndex& labels, std::int32_t& index) {
    // Read uses a failure here as a decision, not always as an error: for the second token of a
    // line, a nonzero code means that the token is taken as the first coordinate. EarlierAtom
    // reports the same codes to the user.
    if (token.empty()) return kLineEnds;
    if (IsDigit(token[0]) || token[0] == '-') {
        // A decimal point is what tells a coordinate from an atom number: "1.5" is refused here,
        // while "1" goes on as a reference.
        for (char c : token)
            if (!IsDigit(c) && c != '-') return 13;
        const char* cursor = token.c_str();
        std::int32_t v = 0;
        if (int code = ReadIntToken(cursor, token.c_str() + token.size(), v)) return code;
        // 0 and -1 are none; any other number below 1 names no atom (-2, without computing v - 1).
        index = v >= 1 ? v - 1 : v >= -1 ? -1 : -2;
        return 0;
    }
    if (!IsLetter(token[0])) return kNotPositioned;
    std::size_t n = 0;
    std::string letters;
    // A fourth letter is left in the token and then fails as a serial number, so a longer word
    // does not pass for a label.
    while (n < token.size() && n < 3 && IsLetter(token[n])) {
        const char c = token[n++];
        letters += static_cast<char>(letters.empty() ? std::toupper(static_cast<unsigned char>(c))
                                                     : std::tolower(static_cast<unsigned char>(c)));
    }
    // Dummy atoms are stored as "Du", so a reference written with X has to be looked up under that
    // symbol.
    if (letters == "X") letters = "Du";
    if (n == token.size()) {
        const auto it = labels.bySymbol.find(letters);
        if (it == labels.bySymbol.end()) return kNotPositioned;
        index = it->second;
        return 0;
    }
    const char* cursor = token.c_str() + n;
    std::int32_t serial = 0;
    // The serial must use up the token; a remainder means that this is no label.
    if (ReadIntToken(cursor, token.c_str() + token.size(), serial) != 0 ||
        cursor != token.c_str() + token.size())
        return kNotPositioned;
    const auto it = labels.bySymbolAndSerial.find({letters, serial});
    if (it == labels.bySymbolAndSerial.end()) return kNotPositioned;
    index = it->second;
    return 0;
}

// The one mapping from field numbers to places in the record, used for values read at once and for
// variables filled in later. The reference is to be used immediately, since appending another atom
// can move the vectors.
double& Field(ModelFileRecord& record, std::int32_t atom, std::int32_t field) {
    const auto k = static_cast<std::size_t>(atom);
    switch (field) {
    case kDistance:
        return record.zMatrix[k].distance;
    case kAngle:
        return record.zMatrix[k].angle;
    case kThird:
        return record.zMatrix[k].third;
    case kX:
        return record.positions[k].x;
    case kX + 1:
        return record.positions[k].y;
    default:
        return record.positions[k].z;
    }
}

// One atom line, atom number n (1-based, the atom's entries already appended).
class AtomLineReader {
public:
    AtomLineReader(RecordTextLines& lines, ModelFileRecord& record, LabelIndex& labels, VariableUseList& uses)
        : lines_(lines), record_(record), labels_(labels), uses_(uses) {}

    // The line's second token decides its form: no reference at all means coordinates from token 1
    // on, 0 or -1 means coordinates from token 2 on, and an earlier atom means a z-matrix line. "C
    // 0.0 0.0 1.2" and "C 0 0.0 0.0 1.2" therefore give the same position.
    ErrCode Read(std::int32_t n) {
        n_ = n;
        index_ = n - 1;
        tokens_ = Tokens(lines_.line);
        const auto k = static_cast<std::size_t>(index_);
        ZMatrixEntry& entry = record_.zMatrix[k];
        if (tokens_.empty()) return Error(kSymbol, kLineEnds);
        const std::string& label = tokens_[0];
        // Without digits in its label an atom's serial number is its place in the input, so labels
        // and plain counting can be mixed in references.
        std::int32_t serial = n;
        std::string& symbol = record_.symbols[k];
        if (IsDigit(label[0])) {
            const char* cursor = label.c_str();
            std::int32_t z = 0;
            if (int code = ReadIntToken(cursor, label.c_str() + label.size(), z)) return Error(kSymbol, code);
            symbol = hv::gPeriodicTable
                         ? hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(std::max(z, 0)))
                         : "?";
        } else {
            std::size_t letters = 0;
            // Whatever follows the letters and digits of a label is ignored: "C1(Iso=13)" gives
            // the symbol C and the serial number 1.
            while (letters < 2 && letters < label.size() && IsLetter(label[letters]))
                ++letters;
            symbol = label.substr(0, letters);
            if (symbol == "X" || symbol == "Bq") symbol = "Du";
            std::size_t end = letters;
            while (end < label.size() && IsDigit(label[end]))
                ++end;
            if (end > letters) {
                const char* cursor = label.c_str() + letters;
                std::int32_t digits = 0;
                ReadIntToken(cursor, label.c_str() + end, digits);
                if (digits != 0) serial = digits;
            }
        }
        record_.serialNumbers[k] = serial;
        // The atom is entered before its own references are read, so a line can find itself; the
        // comparisons with index_ below and in EarlierAtom refuse that.
        labels_.Add(symbol, serial, index_);
        if (tokens_.size() == 1) return 0; // the first atom of a z-matrix

        std::int32_t reference = -1;
        const int code = ReadReference(tokens_[1], labels_, reference);
        // This also covers symbolic coordinates: in "C x1 y1 z1" the token x1 is looked up as
        // dummy atom 1 and, when there is none, becomes a variable.
        if (code != 0) return Cartesian(1);
        if (reference == -1) return Cartesian(2);
        if (reference < -1) return Error(kBondAtom, kBelowOne);
        // References may only point backwards. ReadRecord depends on this when it computes
        // positions in a single pass in input order.
        if (reference >= index_) return Error(kBondAtom, kNotPositioned);
        // For a fourth atom "H 2 1.09 1 109.5 3 120.0" the entry gets distance atom 1, angle atom
        // 0 and third atom 2, counted from 0, with the values 1.09, 109.5 and 120. A line may stop
        // after any complete pair of atom and value.
        entry.distanceAtom = reference;
        if (ErrCode err = Value(2, kDistance)) return err;
        if (tokens_.size() <= 3) return 0;
        if (ErrCode err = EarlierAtom(3, kAngleAtom, entry.angleAtom)) return err;
        // The atoms that define a position must differ from one another, or the angle or dihedral
        // would have no meaning.
        if (entry.angleAtom == entry.distanceAtom) return Error(kAngleAtom, kSameAsBondAtom);
        if (ErrCode err = Value(4, kAngle)) return err;
        if (tokens_.size() <= 5) return 0;
        if (ErrCode err = EarlierAtom(5, kThirdAtom, entry.thirdAtom)) return err;
        if (entry.thirdAtom == entry.distanceAtom) return Error(kThirdAtom, kSameAsBondAtom);
        if (entry.thirdAtom == entry.angleAtom) return Error(kThirdAtom, kSameAsAngleAtom);
        if (ErrCode err = Value(6, kThird)) return err;
        if (tokens_.size() <= 7) return 0;
        const char* cursor = tokens_[7].c_str();
        std::int32_t kind = 0;
        if (int c = ReadIntToken(cursor, cursor + tokens_[7].size(), kind)) return Error(kKind, c);
        // For a nonzero kind the sign of the angle moves to the kind: kind 1 with -120 is stored
        // as kind -1 with 120.
        if (kind != 0 && entry.third < 0) {
            kind = -kind;
            entry.third = -entry.third;
        }
        entry.kind = kind;
        return 0;
    }

private:
    ErrCode Error(int field, int code) { return ReportLineAtomError(n_, field, code, lines_); }

    // The atom's x, y and z from the three tokens from `first` on.
    ErrCode Cartesian(std::size_t first) {
        // The -1 marks the atom as Cartesian; ReadRecord tells the two forms apart by it, in the
        // atom loop and again in the conversion.
        record_.zMatrix[static_cast<std::size_t>(index_)].distanceAtom = -1;
        for (int axis = 0; axis < 3; ++axis)
            if (ErrCode err = Value(first + static_cast<std::size_t>(axis), kX + axis)) return err;
        return 0;
    }

    // Unlike the bond atom, these references have no "none" form: 0 and -1 are errors here,
    // because a value is expected to follow them.
    ErrCode EarlierAtom(std::size_t token, int field, std::int32_t& out) {
        std::int32_t index = -1;
        if (int code = ReadReference(tokens_[token], labels_, index)) return Error(field, code);
        if (index < 0) return Error(field, kBelowOne);
        if (index >= index_) return Error(field, kNotPositioned);
        out = index;
        return 0;
    }

    // A number, or a variable whose value comes later.
    ErrCode Value(std::size_t token, int field) {
        if (token >= tokens_.size()) return Error(field, kLineEnds);
        const std::string& text = tokens_[token];
        // A token from Tokens is not empty, so text[0] exists. The sign is passed over just to see
        // whether a name follows: "-d1" is a variable, "-1.5" a number.
        const std::size_t first = text[0] == '-' ? 1 : 0;
        if (first < text.size() && IsLetter(text[first])) {
            std::string name = text;
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The field keeps its initial value until the definition is read, so nothing may be
            // computed from it before then.
            uses_.Add(std::move(name), index_, field);
            return 0;
        }
        const char* cursor = text.c_str();
        double value = 0;
        if (int code = ReadRealToken(cursor, text.c_str() + text.size(), value)) return Error(field, code);
        Field(record_, index_, field) = value;
        return 0;
    }

    // References to objects of ReadRecord, which must outlive the reader; one reader serves the
    // whole atom section, and Read resets the members below for its line.
    RecordTextLines& lines_;
    ModelFileRecord& record_;
    LabelIndex& labels_;
    VariableUseList& uses_;
    std::vector<std::string> tokens_;
    std::int32_t n_ = 0, index_ = 0;
};

// A definition line: the name up to a blank or "=", an optional "=", and the value (0 when none reads).
void ReadDefinition(const std::string& line, VariableUseList& uses, ModelFileRecord& record) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) return;
    // "R1=1.09" and "R1 1.09" both give the name "R1" and the value 1.09, since the name ends at a
    // blank or at "=", whichever comes first.
    const std::size_t end = line.find_first_of(" =", at);
    const std::string name = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? line.size() : end;
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at < line.size() && line[at] == '=') ++at;
    const char* cursor = line.c_str() + at;
    double value = 0;
    if (ReadRealToken(cursor, line.c_str() + line.size(), value) != 0) value = 0;
    uses.Assign(name, value, record);
}

} // namespace gaussian_io

// Expects the name already in lower case. The use is kept as atom index and field number, not as
// an address, because the record's vectors still grow while atoms are read.
void VariableUseList::Add(std::string name, std::int32_t atom, std::int32_t field) {
    const std::string key = !name.empty() && name[0] == '-' ? name.substr(1) : name;
    // The size before the push is the index of the new use. Entries are not removed from uses_, so
    // the indexes held in byName_ and waiting_ stay valid.
    byName_[key].push_back(uses_.size());
    waiting_.insert(uses_.size());
    uses_.push_back({std::move(name), atom, field});
}

// With uses "d1" and "-d1" waiting, a definition "D1 = 120" sets 120 in the first field and -120
// in the second.
void VariableUseList::Assign(const std::string& name, double value, ModelFileRecord& record) {
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = byName_.find(key);
    if (it == byName_.end()) return;
    for (std::size_t use : it->second) {
        const Use& u = uses_[use];
        gaussian_io::Field(record, u.atom, u.field) = u.name[0] == '-' ? -value : value;
        waiting_.erase(use);
    }
    // With the name gone, a later definition of the same variable finds no use, so the first
    // definition counts.
    byName_.erase(it);
}

GaussianFilter::GaussianFilter() {
    Register(FilterRowOf<GaussianFilter>());
}

// Atoms are appended and numbered from record.atomCount, so the count must match the lengths of
// the record's arrays on entry; otherwise AtomLineReader would index the wrong entries.
ErrCode GaussianFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace gaussian_io;
    // The atom section lists no bonds, so they are left to be found from the distances.
    record.bondByProximity = 1;
    record.computeAtomTypes = 1;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    RecordTextLines lines(stream);
    if (ErrCode err = NextLine(lines)) return err;
    if (ErrCode err = SkipBlankLines(lines)) return err;
    // The checkpoint file that Link 0 names (%chk=name), for the message of an input without a molecule.
    std::string checkpoint;
    while (!lines.line.empty() && lines.line[0] == '%') {
        std::string head = lines.line.substr(0, 5);
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The length is the last nonblank position less 4: in "%chk=a.chk" that is position 9,
        // giving the 5 characters of "a.chk". With nothing after "=" it is 0. A later %chk line
        // replaces an earlier one.
        if (head == "%chk=") checkpoint = lines.line.substr(5, lines.line.find_last_not_of(" \t\r") - 4);
        if (ErrCode err = NextLine(lines)) return err;
        if (ErrCode err = SkipBlankLines(lines)) return err;
    }
    // The route section, kept for what it says of where the molecule is.
    std::string route;
    // An input that ends before its molecule and whose route takes the geometry from the checkpoint holds
    // none to read: the message says where it is instead of calling the format unknown.
    auto endBeforeMolecule = [&](ErrCode err) {
        // Errors other than the end of the data pass through unchanged, as does an end of data
        // whose route says nothing of a checkpoint.
        const std::string keyword = IsErrEndOfData(err) ? GeometryFromCheckpoint(route) : std::string();
        if (keyword.empty()) return err;
        return SetErrorText(kErrMoleculeElsewhere,
                            "this Gaussian input holds no molecule: its route (" + keyword +
                                ") takes the geometry from the checkpoint file" +
                                (checkpoint.empty() ? std::string() : " " + checkpoint) +
                                "; open the checkpoint itself (formatted, as .fchk) to see it");
    };
    while (!lines.line.empty() && lines.line[0] == '#') {
        do {
            // Continuation lines of a route need no "#"; a blank line ends the section. The added
            // blank keeps the last word of one line apart from the first of the next.
            route += lines.line + ' ';
            if (ErrCode err = NextLine(lines)) return endBeforeMolecule(err);
        } while (!lines.IsBlank());
        if (ErrCode err = SkipBlankLines(lines)) return endBeforeMolecule(err);
    }
    // The title, unless the line already holds the charge and multiplicity.
    const char* cursor = lines.Begin();
    std::int32_t charge = 0, multiplicity = 0;
    // Two integers at the start of the line identify the charge line, so "0 1" is not skipped as a
    // title. Otherwise the whole title section and the blank lines after it are passed over.
    if (ReadIntToken(cursor, lines.End(), charge) != 0 ||
        ReadIntToken(cursor, lines.End(), multiplicity) != 0)
        if (ErrCode err = SkipSection(lines)) return endBeforeMolecule(err);
    // Starts the line again, because the trial above moved the cursor and the current line may
    // have changed since.
    cursor = lines.Begin();
    if (int code = ReadIntToken(cursor, lines.End(), charge))
        return ReportLineReadError(kMolecule, kTotalCharge, code, lines);
    // The multiplicity is read to check the line but is not stored in the record.
    if (int code = ReadIntToken(cursor, lines.End(), multiplicity))
        return ReportLineReadError(kMolecule, kMultiplicity, code, lines);
    record.totalCharge = charge;

    ErrCode err = NextLine(lines);
    if (err == 0 && lines.IsBlank()) {
        err = SkipBlankLines(lines);
        if (err == 0) err = NextLine(lines);
        if (err == 0) err = SkipBlankLines(lines);
    }
    // A file that ends before its first atom line holds no molecule.
    if (err) return endBeforeMolecule(err);

    const std::string variables = IndexedStringA(kWords, 1), constants = IndexedStringA(kWords, 2);
    LabelIndex labels;
    VariableUseList uses;
    AtomLineReader atomLine(lines, record, labels, uses);
    // Which forms have occurred; both can be true, and the end of the function then brings the
    // atoms to one form.
    bool cartesian = false, zmatrix = false;
    while (err == 0 && !lines.IsBlank() && !StartsWithWord(lines.line, variables)) {
        // The parallel arrays grow together before the line is read, since Read writes to the
        // entry at atomCount - 1 in them.
        record.positions.emplace_back();
        record.zMatrix.emplace_back();
        record.serialNumbers.push_back(0);
        record.symbols.emplace_back();
        record.charges.push_back(0);
        ++record.atomCount;
        if (ErrCode e = atomLine.Read(record.atomCount)) return e;
        (record.zMatrix.back().distanceAtom == -1 ? cartesian : zmatrix) = true;
        err = NextLine(lines);
    }
    // The end of the data right after an atom line is a normal end of the section, so here it is
    // not an error.
    if (err && !IsErrEndOfData(err)) return err;
    if (!uses.IsEmpty()) {
        // The variables follow up to a blank line; "Constants" lines are passed over. A "Variables:" line
        // that ended the atoms defines nothing.
        bool first = err == 0 && !lines.IsBlank();
        // Reading stops once no use is waiting. A blank line or the end of the data also stops it,
        // and uses still waiting then give the error below.
        while (!uses.IsEmpty()) {
            if (!first) {
                err = NextLine(lines);
                if (err) {
                    if (!IsErrEndOfData(err)) return err;
                    break;
                }
                if (lines.IsBlank()) break;
            }
            first = false;
            if (!StartsWithWord(lines.line, constants)) ReadDefinition(lines.line, uses, record);
        }
    }
    if (!uses.IsEmpty())
        return SetErrorText(ErrNotFound(),
                            IndexedStringA(kWords, 3) + uses.First().name + IndexedStringA(kWords, 4));
    // Must follow the variable definitions, since the positions depend on the distances and angles
    // they supply. Going upwards, an atom's reference atoms, which have lower indexes, already
    // have their positions.
    if (cartesian) {
        if (zmatrix)
            for (std::size_t k = 0; k < record.zMatrix.size(); ++k)
                if (record.zMatrix[k].distanceAtom != -1)
                    record.positions[k] = PositionFromZMatrixEntry(record, record.zMatrix[k]);
        record.zMatrix.clear();
    } else {
        // A pure z-matrix keeps its entries as they are; the positions appended for its atoms were
        // mere placeholders.
        record.positions.clear();
    }
    return 0;
}

// The single elements are not atom data: WriteRecord indexes positions and symbols up to
// atomCount, so the record has to be filled between the two calls.
ErrCode GaussianFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.positions.resize(1);
    record.charges.resize(1);
    record.symbols.resize(1);
    return 0;
}

ErrCode GaussianFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    // The written input is Cartesian, which reads back only within 500 Angstrom of the origin; positions
    // built from a z-matrix may lie farther out, and such a file would not open again.
    if (ErrCode err = CheckWritablePositions(record, 12, 6)) return err;
    // The second number written is the multiplicity, fixed at 1.
    const std::int32_t charge = RecordTotalCharge(record);
    if (ErrCode err =
            WriteStringBytes(stream, "# SP Test\r\n\r\n[No Title]\r\n\r\n" + FormatIntPadded(charge, 3) +
                                         FormatIntPadded(1, 3) + "\r\n"))
        return err;
    for (std::int32_t i = 0; i < record.atomCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The counterpart of the reader, which turns X back into "Du"; the change is made in the
        // caller's record itself.
        if (record.symbols[k] == "Du") record.symbols[k] = "X";
        // The 0 in the second column reads back as "no bond atom", so the three numbers after it
        // are taken as coordinates.
        std::string line = record.symbols[k] + " 0";
        // The width 12 and the 6 decimals have to agree with those given to CheckWritablePositions
        // above, or the check would not match what is written.
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            line += FormatFixedPadded(v, 12, 6, false);
        if (ErrCode err = WriteRecordLine(stream, line)) return err;
    }
    // A blank line closes the atom section, as the reading loop expects.
    return WriteStringBytes(stream, "\r\n");
}

ErrCode GaussianFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                  HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile, {});
}
