/*
 * Reads and writes atom lists in which each line carries a serial number, symbol, coordinates, a
 * type number and the serial numbers of bonded atoms. One class serves several variants, and the
 * variant number selects both the support table and the pairs that translate between program and
 * Tinker types. Reading makes a bond when a later atom names an earlier one that had already named
 * it, then derives orders and charges, as the text holds neither. Writing rebuilds the connection
 * lists from the record's bonds, naming every bond from both its ends so that the reader accepts
 * it.
 */
#include "fileio/filters/TinkerFilter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "compat/text/Text.h"
#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace tinker_io {

// The variant number serves as the item in this list, so each variant finds its own table name.
constexpr int kTableList = 529;
// Limits the bonds made from one atom line, not the numbers on it: connections to atoms still to
// come do not count.
constexpr int kMaxBondsPerLine = 12;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kSerial = 17, kX = 18, kBondedAtom = 28;
// The reason given when an atom names an earlier atom that did not name it.
constexpr int kNotBondedBack = 17;

// (program type number, Tinker type number); -1: the program type has no Tinker number. Order matters:
// both columns repeat values, and the first pair found answers.
struct TypePair {
    std::int32_t program, tinker;
};

// The row order decides between repeats: program type 161 gives 15 because that pair stands before
// the one with -1. Numbers of the MM2 set are answered by IsMM2SetType before this table is
// searched.
constexpr TypePair kMM2Pairs[] = {
    {474, -1}, {473, -1}, {134, -1}, {133, -1}, {333, -1}, {851, -1}, {794, -1}, {793, -1}, {27, 27},
    {26, 26},  {560, -1}, {99, -1},  {833, -1}, {13, 13},  {350, 13}, {1, 1},    {2, 2},    {4, 4},
    {30, 30},  {3, 3},    {3, 3},    {4, 4},    {63, 29},  {22, 22},  {38, 38},  {64, 2},   {61, 30},
    {62, 2},   {3, 3},    {200, -1}, {483, -1}, {12, 12},  {170, 12}, {276, 65}, {274, 66}, {275, 66},
    {246, -1}, {244, -1}, {243, -1}, {550, -1}, {294, -1}, {293, -1}, {36, 36},  {0, 36},   {11, 11},
    {90, 11},  {269, 61}, {266, 61}, {264, 61}, {265, 61}, {314, -1}, {313, -1}, {31, 31},  {5, 5},
    {21, 21},  {28, 28},  {23, 23},  {48, 48},  {24, 24},  {28, 28},  {28, 28},  {44, 44},  {724, -1},
    {723, -1}, {801, -1}, {802, -1}, {803, -1}, {14, 14},  {530, 14}, {493, -1}, {776, -1}, {779, -1},
    {774, -1}, {190, -1}, {573, -1}, {97, -1},  {98, -1},  {20, 20},  {120, 59}, {250, -1}, {256, -1},
    {257, -1}, {255, -1}, {426, -1}, {424, -1}, {423, -1}, {9, 9},    {8, 8},    {39, 39},  {45, 45},
    {71, 10},  {37, 37},  {40, 40},  {9, 9},    {37, 37},  {50, 74},  {72, 72},  {10, 10},  {46, 46},
    {37, 37},  {50, 72},  {40, 40},  {9, 9},    {110, -1}, {416, -1}, {414, -1}, {413, -1}, {284, -1},
    {6, 6},    {81, 6},   {7, 7},    {6, 6},    {47, 47},  {6, 6},    {81, 6},   {49, 49},  {6, 6},
    {41, 41},  {89, -1},  {47, 47},  {82, -1},  {7, -1},   {83, -1},  {81, -1},  {766, -1}, {767, -1},
    {764, -1}, {765, -1}, {51, 60},  {25, 25},  {33, 33},  {464, -1}, {842, -1}, {843, -1}, {784, -1},
    {370, -1}, {756, -1}, {755, -1}, {456, -1}, {454, -1}, {446, -1}, {444, -1}, {445, -1}, {18, 18},
    {16, 16},  {17, 17},  {161, 15}, {161, -1}, {15, 15},  {15, 15},  {42, 42},  {516, -1}, {513, -1},
    {213, -1}, {34, 34},  {19, 19},  {32, 32},  {380, -1}, {736, -1}, {734, -1}, {733, -1}, {436, -1},
    {435, -1}, {35, 35},  {226, -1}, {224, -1}, {223, -1}, {813, -1}, {236, -1}, {234, -1}, {233, -1},
    {746, -1}, {744, -1}, {743, -1}, {393, -1}, {300, -1}, {303, -1}, {414, -1}, {403, -1},
};

// Must not be shorter than the table above, whose length bounds the searches in both. Here too the
// first pair wins: program type 28 is written as 21, although a later pair has 28.
constexpr TypePair kMM3Pairs[] = {
    {474, -1}, {473, -1},  {134, -1},  {133, -1}, {333, -1},  {851, -1}, {794, -1}, {793, -1}, {27, 27},
    {26, 26},  {560, 127}, {99, -1},   {833, -1}, {13, 13},   {350, 13}, {1, 1},    {2, 2},    {4, 4},
    {30, 30},  {3, 3},     {3, 3},     {4, 4},    {63, 29},   {22, 22},  {38, 38},  {64, 2},   {61, 30},
    {62, 2},   {3, 3},     {200, 125}, {483, -1}, {12, 12},   {170, 12}, {276, 65}, {274, 66}, {275, 66},
    {246, -1}, {244, -1},  {243, -1},  {550, -1}, {294, -1},  {293, -1}, {36, 36},  {0, 36},   {11, 11},
    {90, 11},  {269, 61},  {266, 61},  {264, 61}, {265, 61},  {314, -1}, {313, -1}, {31, 31},  {5, 5},
    {21, 21},  {28, 21},   {23, 23},   {48, 48},  {24, 24},   {28, 28},  {28, 28},  {44, 44},  {724, -1},
    {723, -1}, {801, -1},  {802, -1},  {803, -1}, {14, 14},   {530, 14}, {493, -1}, {776, -1}, {779, -1},
    {774, -1}, {190, -1},  {573, 128}, {97, -1},  {98, -1},   {20, 20},  {120, -1}, {250, -1}, {256, -1},
    {257, -1}, {255, -1},  {426, -1},  {424, -1}, {423, -1},  {9, 9},    {8, 8},    {39, 39},  {45, 45},
    {71, -1},  {37, 37},   {40, 8},    {9, 9},    {37, 37},   {50, -1},  {72, 72},  {10, 10},  {46, 46},
    {37, 37},  {50, -1},   {40, 40},   {9, 9},    {110, -1},  {416, -1}, {414, -1}, {413, -1}, {284, -1},
    {6, 6},    {81, 81},   {7, 7},     {6, 6},    {47, 47},   {6, 6},    {81, 81},  {49, 49},  {6, 6},
    {41, 6},   {89, 89},   {47, 47},   {82, 82},  {7, 7},     {83, 83},  {81, 81},  {766, -1}, {767, -1},
    {764, -1}, {765, -1},  {51, -1},   {25, 25},  {33, 33},   {464, -1}, {842, -1}, {843, -1}, {784, -1},
    {370, -1}, {756, -1},  {755, -1},  {456, -1}, {454, -1},  {446, -1}, {444, -1}, {445, -1}, {18, 18},
    {16, 16},  {17, 17},   {161, -1},  {161, -1}, {15, 15},   {15, 15},  {42, 42},  {516, -1}, {513, -1},
    {213, -1}, {34, 34},   {19, 19},   {32, 32},  {380, 126}, {736, -1}, {734, -1}, {733, -1}, {436, -1},
    {435, -1}, {35, 35},   {226, -1},  {224, -1}, {223, -1},  {813, -1}, {236, -1}, {234, -1}, {233, -1},
    {746, -1}, {744, -1},  {743, -1},  {393, -1}, {300, -1},  {303, -1}, {414, -1}, {403, -1},
};

const TypePair* PairsOf(int variant) {
    // Variant 19 alone has the first table; every other variant shares the second. The pointer
    // carries no length, so callers supply the bound.
    return variant == 19 ? kMM2Pairs : kMM3Pairs;
}

// The program's type numbers are those of the MM2 (1991) set: the MM2 variant writes and reads each of the
// set's numbers as itself (the set has no types 56 to 58, 67 and 68), and the pairs answer for the others.
bool IsMM2SetType(std::int32_t number) {
    // This check overrides the pairs. Type 50 lies within 1 to 55, so variant 19 answers 50 and
    // does not reach the pair that would give 74.
    return (number >= 1 && number <= 55) || (number >= 59 && number <= 66) || (number >= 69 && number <= 75);
}

// The leading integer of a type text; -1 when it starts with no digit (no program type).
std::int32_t LeadingTypeNumber(const std::string& text) {
    // A minus sign is let through as well, so a text of "-1" is read as a number and gives the
    // same answer as a text with no number. WriteRecord treats any negative result as no type.
    const char* cursor = text.c_str();
    std::int32_t value = 0;
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return -1;
    return ReadIntToken(cursor, cursor + text.size(), value) == 0 ? value : -1;
}

} // namespace tinker_io

// Program type 200 shows the difference between variants: 125 with the second table, but -1 for
// variant 19, where it is outside the set and its pair holds -1.
std::int32_t TinkerNumberOfProgramType(int variant, std::int32_t programType) {
    if (variant == 19 && tinker_io::IsMM2SetType(programType)) return programType;
    const tinker_io::TypePair* pairs = tinker_io::PairsOf(variant);
    for (std::size_t k = 0; k < std::size(tinker_io::kMM2Pairs); ++k)
        if (pairs[k].program == programType) return pairs[k].tinker;
    return -1;
}

// Not a strict inverse of the function above, because several program types share a Tinker number.
// With the second table 350 is written as 13, and 13 is read back as program type 13, whose pair
// comes first.
std::int32_t ProgramTypeOfTinkerNumber(int variant, std::int32_t tinkerNumber) {
    if (variant == 19 && tinker_io::IsMM2SetType(tinkerNumber)) return tinkerNumber;
    const tinker_io::TypePair* pairs = tinker_io::PairsOf(variant);
    // Without the test for -1, an atom of no Tinker type would match the first pair and turn into
    // program type 474.
    for (std::size_t k = 0; k < std::size(tinker_io::kMM2Pairs); ++k)
        if (pairs[k].tinker == tinkerNumber && tinkerNumber != -1) return pairs[k].program;
    return -1;
}

// The variant is registered along with the class and kept for choosing the table and the pairs in
// every later call.
TinkerFilter::TinkerFilter(int variant) : variant_(variant) {
    Register(FilterRowOf<TinkerFilter>(variant));
}

const char* TinkerFilter::GetClassName() const {
    // Any variant other than 19 and 20 gets the last name.
    return variant_ == 19 ? "TinkerFilter(19)" : variant_ == 20 ? "TinkerFilter(20)" : "TinkerFilter(21)";
}

// Fields are read one after another as tokens, with no fixed columns. The connections are resolved
// during the same pass, which works because every bond is named on both atoms' lines and can wait
// for the second of them.
ErrCode TinkerFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace tinker_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, variant_), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    std::int32_t count = 0;
    const char* cursor = nullptr;
    // A negated count is how the writer marks a file with atoms of no Tinker type: it counts as its size.
    if (ErrCode err = ReadAtomCountLine(lines, count, cursor, true)) return err;
    SizeRecordAtoms(record, count, true, true);
    const auto n = static_cast<std::size_t>(count);

    std::unordered_map<std::int32_t, std::int32_t> serialIndex; // serial -> position, earlier atoms only
    PendingConnections pending;
    for (std::int32_t p = 0; p < count; ++p) {
        if (ErrCode err = lines.NextNonBlank())
            return IsErrEndOfData(err) ? ReportAtomAtEnd(p + 1, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        const char* end = lines.End();
        const auto k = static_cast<std::size_t>(p);
        std::int32_t serial = 0;
        if (int code = ReadIntToken(cursor, end, serial))
            return ReportLineAtomError(p + 1, kSerial, code, lines);
        record.serialNumbers[k] = serial;
        record.serialToIndex[serial] = p;
        // The null pointer stands where a charge could be returned; here only the symbol is kept,
        // and charges are derived at the end.
        ReadSymbolAndCharge(cursor, end, record.symbols[k], nullptr);
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        for (int axis = 0; axis < 3; ++axis)
            if (int code = ReadRealToken(cursor, end, *axes[axis]))
                return ReportLineAtomError(p + 1, kX + axis, code, lines);
        ReadWordToken(cursor, end, record.typeTexts[k]);
        std::int32_t other = 0;
        // Ends at the first thing that is not an integer, at the end of the line, or once the
        // limit of bonds is made. If atom 1 lists 2 and 3, both are unknown and wait as pending;
        // when atom 2 then lists 1, the pending entry is taken and the bond between positions 0
        // and 1 is made.
        for (int made = 0; made < kMaxBondsPerLine && ReadIntToken(cursor, end, other) == 0;) {
            if (auto found = serialIndex.find(other); found != serialIndex.end()) {
                // Take succeeds only if the earlier atom's line named this one. A one-sided
                // connection to an earlier atom is an error, whereas one to a later atom is merely
                // left out.
                if (!pending.Take(other, serial))
                    return ReportLineAtomError(serial, kBondedAtom, kNotBondedBack, lines);
                // Order 0 is a placeholder until the atom types are known and the orders can be
                // worked out below.
                AddRecordBond(record, found->second, p, 0);
                ++made;
            } else if (other != 0) {
                // A zero names no atom and is passed over; any other unknown number waits for its
                // atom, with the line number kept for a message.
                pending.Add(serial, other, lines.Number());
            }
        }
        // Entered after the connections are read, so an atom that lists its own number does not
        // find itself and no bond to itself is made.
        serialIndex.emplace(serial, p);
    }
    // Must wait until every atom line is read, since until then a partner could still turn up.
    pending.LeaveOutMissingPartners(record);
    // Tinker numbers to program numbers, which key the support table's rows.
    for (std::string& text : record.typeTexts)
        text = std::to_string(ProgramTypeOfTinkerNumber(variant_, LeadingTypeNumber(text)));
    // Kept from before the translation, which may change the symbols. Atoms left without one
    // afterwards get back the symbol read from the file.
    const std::vector<std::string> fileSymbols = record.symbols;
    if (table.TranslateAtomTypes(record, 0, -1, true) != 0)
        for (std::size_t k = 0; k < n; ++k)
            if (record.symbols[k].empty()) record.symbols[k] = fileSymbols[k];
    // Connections that a later atom does not name back give no bond.
    record.BondOrdersFromAtomTypes();
    // The order of these steps matters: the orders taken from the types are adjusted first, and
    // the formal charges come last because they depend on the finished bonds.
    record.KekulizeBonds();
    record.DoubleBondsForOpenValences();
    record.FormalChargesFromBonds();
    return 0;
}

// No array of bond orders is asked for, because the format lists connections alone. Unlike the
// SYBYL MOL writer, this one keeps lone pairs, which are then written as atoms of their own.
ErrCode TinkerFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.keepLonePairs = 1;
    record.positions.resize(1);
    record.charges.resize(1);
    record.symbols.resize(1);
    record.serialNumbers.resize(1);
    record.typeTexts.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    return 0;
}

ErrCode TinkerFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace tinker_io;
    // The width of 12 and the 6 decimals are those of the coordinate fields below. Checking first
    // means nothing is written when a position is refused.
    if (ErrCode err = CheckWritablePositions(record, 12, 6)) return err;
    const std::int32_t n = record.atomCount;
    // Holds positions in the record, not serial numbers. Each bond is entered at both of its
    // atoms, as ReadRecord rejects an atom that names an earlier one without being named by it.
    std::vector<std::vector<std::int32_t>> neighbours(static_cast<std::size_t>(n));
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const std::int32_t u = record.bondAtoms1[static_cast<std::size_t>(b)];
        const std::int32_t v = record.bondAtoms2[static_cast<std::size_t>(b)];
        neighbours[static_cast<std::size_t>(u)].push_back(v);
        neighbours[static_cast<std::size_t>(v)].push_back(u);
    }
    // A type text without a leading number names no program type: such an atom has no Tinker number (-1),
    // rather than that of program type 0.
    std::vector<std::int32_t> tinker(static_cast<std::size_t>(n), -1);
    // One atom without a Tinker number is enough to negate the count in the first line. Twelve
    // atoms give " 12" when all are numbered and " -12" otherwise, and the reader takes either as
    // twelve.
    bool allNumbered = true;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t program = LeadingTypeNumber(record.typeTexts[static_cast<std::size_t>(i)]);
        // A negative program number is caught here and never looked up.
        tinker[static_cast<std::size_t>(i)] = program < 0 ? -1 : TinkerNumberOfProgramType(variant_, program);
        allNumbered = allNumbered && tinker[static_cast<std::size_t>(i)] != -1;
    }
    // The title after the count, as Tinker files carry one (other readers of the format need it): the
    // record's, else the format's name.
    std::string title = SingleLineTitle(record.fileName);
    if (title.empty()) title = compat::text::Narrow(GetName());
    if (ErrCode err = WriteRecordLine(stream, (allNumbered ? FormatIntPadded(n, 3) : FormatIntPadded(-n, 4)) +
                                                  "  " + title))
        return err;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The record's own serial numbers are printed, and the connections below go through the
        // same array, so the two agree even when the numbering has gaps.
        std::string line = FormatIntPadded(record.serialNumbers[k], 5) + PadLeft(record.symbols[k], 3);
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            line += FormatFixedPadded(v, 12, 6, false);
        // An atom of no Tinker type is still written, with -1 in this field; on reading, that
        // becomes program type -1 again.
        line += SeparatedField(FormatIntPadded(tinker[k], 0), 5);
        // Sorts by position in the record, so the partners appear in the order of their atom
        // lines, which need not be the order of their serial numbers.
        std::sort(neighbours[k].begin(), neighbours[k].end());
        for (std::int32_t other : neighbours[k])
            line +=
                SeparatedField(FormatIntPadded(record.serialNumbers[static_cast<std::size_t>(other)], 0), 5);
        if (ErrCode err = WriteRecordLine(stream, line)) return err;
    }
    return 0;
}

ErrCode TinkerFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    // The variant doubles as the item number of the table name, just as in ReadRecord.
    return WriteDocument(document, stream, tinker_io::kTableList, static_cast<std::int16_t>(variant_));
}

// The table file passed by the caller is not used; the variant's own table name takes its place.
ErrCode TinkerFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile,
                                    IndexedString(tinker_io::kTableList, variant_));
}
