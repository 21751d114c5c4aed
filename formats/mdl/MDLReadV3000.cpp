// Reading a V3000 connection table: "M  V30 " lines joined into logical lines, the COUNTS line and the
// ATOM, BOND, SGROUP, OBJ3D and COLLECTION blocks with their KEY=value attributes, and LINKNODE lines.
#include <cctype>
#include <istream>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLV3000Syntax.h"
#include "formats/mdl/TextLineReader.h"
#include "hvutil/TextUtil.h"

namespace {
constexpr const char* kNotMolfile = "This does not appear to be an MDL Molfile.";
// The COUNTS line sizes the record lists: counts are held to this, and to what the rest of the input can
// hold (every record line takes more than this many bytes).
constexpr std::int64_t kMaxV3000Records = 1000000;
constexpr std::int64_t kMinBytesPerRecord = 16;

// The cut to the prefix's length is clamped to the text, so a text shorter than the prefix
// compares unequal and needs no length check first.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The preset 0 is what callers get for text that holds no number. A missing field reaches this as
// an empty token, so short record lines read as if their absent numbers were 0. Given a list value
// such as "2 4 5", the result is the leading count.
std::int32_t ToInt(std::string_view text) {
    int value = 0;
    hv::ScanNumber(text, value);
    return value;
}

double ToDouble(std::string_view text) {
    double value = 0.0;
    hv::ScanNumber(text, value);
    return value;
}

std::string Decimal(std::int32_t value) {
    return hv::IntToString(value);
}

// Bytes left in a seekable stream; nothing for a stream that cannot tell.
std::optional<std::int64_t> RemainingBytes(std::istream& stream) {
    // The position is saved, the end measured and the position restored, so the caller's next read
    // goes on where it was. The result is only a bound for plausibility checks; a caller must cope
    // with getting none.
    if (!stream.good()) return std::nullopt;
    const std::streampos here = stream.tellg();
    if (here == std::streampos(-1)) return std::nullopt;
    stream.seekg(0, std::ios::end);
    const std::streampos end = stream.tellg();
    stream.seekg(here);
    if (end == std::streampos(-1) || !stream.good()) {
        // A failed seek leaves error flags set, and a stream with those set refuses further seeks
        // and reads. They are cleared before the position is put back so that line reading can
        // continue.
        stream.clear();
        stream.seekg(here);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(end - here);
}
} // namespace

// Gives the next blank-delimited word from the cursor on and leaves the cursor just behind it. The
// result is a view into the text and lives no longer than that text. An empty result means the
// text is used up, or that the token was a pair of quotes with nothing between; the cursor tells
// the two apart.
std::string_view ReadV3000Token(std::string_view text, std::size_t& cursor) {
    while (cursor < text.size() && IsBlank(text[cursor]))
        ++cursor;
    const std::size_t start = cursor;
    // A token in double quotes may hold blanks ("NOT [N,O]"); it is given without its quotes.
    if (cursor < text.size() && text[cursor] == '"') {
        const std::size_t close = text.find('"', start + 1);
        // Without a closing quote the token falls through to the plain rule below: it ends at the
        // next blank and keeps its opening quote.
        if (close != std::string_view::npos) {
            cursor = close + 1;
            return text.substr(start + 1, close - start - 1);
        }
    }
    while (cursor < text.size() && !IsBlank(text[cursor]))
        ++cursor;
    return text.substr(start, cursor - start);
}

// Reads one KEY=value pair and moves the cursor past it; callers loop until it returns false. Keys
// are made upper case so handlers can compare them directly, while values keep their case. False
// means no further "=", an "=" that ends the text, or a bare value that is empty, as in "CHG=
// MASS=13". The pairs behind such a bare empty value are then not read by those loops.
bool ReadV3000KeyValue(std::string_view text, std::size_t& cursor, std::string& key, std::string& value) {
    key.clear();
    value.clear();
    while (cursor < text.size() && IsBlank(text[cursor]))
        ++cursor;
    // The search starts one past the cursor, so a key has at least one character.
    const std::size_t equals = cursor + 1 < text.size() ? text.find('=', cursor + 1) : std::string_view::npos;
    if (equals == std::string_view::npos || equals + 1 >= text.size()) {
        cursor = text.size();
        return false;
    }
    key.assign(text.substr(cursor, equals - cursor));
    // The cast to unsigned char is required: toupper has undefined behaviour for a negative char,
    // which bytes above 127 can be.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t start = equals + 1;
    std::size_t end;
    bool enclosed = false;
    const char open = text[start];
    // Brackets and quotes let a value hold blanks. For "ATOMS=(2 4 5)" start is 6 and the closing
    // bracket is at 12, so end becomes 13 and the value is the 5 characters from 7 on, "2 4 5".
    // With no closing mark the value runs to the end of the text and keeps its opening character.
    if (open == '(' || open == '"') {
        const std::size_t close = text.find(open == '(' ? ')' : '"', start + 1);
        if (close == std::string_view::npos) {
            end = text.size();
        } else {
            enclosed = true;
            end = close + 1;
        }
    } else {
        end = start;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
    }
    cursor = end;
    value.assign(enclosed ? text.substr(start + 1, end - start - 2) : text.substr(start, end - start));
    // An enclosed empty value ("" or ()) is a pair all the same, so the pairs after it are read too.
    return !value.empty() || enclosed;
}

namespace {
// The numbers of a list value: the count first, then the entries up to the first that is no number.
std::vector<std::string_view> ListWords(std::string_view list) {
    std::vector<std::string_view> words;
    std::size_t cursor = 0;
    // An empty token ends the loop, so an empty quoted entry ends the list as well. The words are
    // views into the caller's string, which must stay unchanged while they are in use.
    for (std::string_view word = ReadV3000Token(list, cursor); !word.empty();
         word = ReadV3000Token(list, cursor))
        words.push_back(word);
    return words;
}

// The entries after the count, up to the first that is no number.
template <class Number> std::vector<Number> ListValues(std::string_view list) {
    std::vector<Number> numbers;
    const std::vector<std::string_view> words = ListWords(list);
    // The loop starts at 1 to step over the count, which is not compared with the number of
    // entries: "3 7 8" gives 7 and 8. A caller that needs the count takes it from the same value
    // with ToInt and must check the list's size besides.
    for (std::size_t i = 1; i < words.size(); ++i) {
        Number value{};
        if (hv::ScanNumber(words[i], value) == 0) break;
        numbers.push_back(value);
    }
    return numbers;
}

std::vector<std::int32_t> ListNumbers(std::string_view list) {
    return ListValues<int>(list);
}
std::vector<double> ListReals(std::string_view list) {
    return ListValues<double>(list);
}

// The atom type of an atom line: an element or special symbol (in the element table's case), or an atom
// list "[N,O]" or "NOT [N,O]", which becomes the atom's list with an empty symbol as in a V2000 table.
void SetAtomType(MDLAtom& atom, std::string_view type) {
    std::string_view list = type;
    const bool exclusive = StartsWith(list, "NOT ");
    // The four characters are "NOT" and its blank. They arrive in one token only when the file
    // puts the type in quotes, since an unquoted blank would end the token.
    if (exclusive) list.remove_prefix(4);
    while (!list.empty() && IsBlank(list.front()))
        list.remove_prefix(1);
    if (list.size() >= 2 && list.front() == '[' && list.back() == ']') {
        std::vector<std::int32_t> elements;
        std::size_t start = 1;
        // Each pass takes the text up to the next comma, or up to the closing bracket for the last
        // entry. In "[N,O]" the first entry spans 1 to 2 and the second 3 to 4; start then becomes
        // 5, the list's length, and the loop ends. Entries whose symbol gives no atom number are
        // passed over.
        while (start < list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string_view::npos) end = list.size() - 1;
            const std::string symbol = UsualAtomSymbol(hv::Trim(list.substr(start, end - start)));
            if (const std::int32_t element = AtomNumberFromSymbol(symbol); element != 0)
                elements.push_back(element);
            start = end + 1;
        }
        // The atom becomes a list atom only if at least one entry was recognized. Otherwise it is
        // left untouched here and the whole text, brackets included, is stored as its symbol
        // below.
        if (!elements.empty()) {
            atom.m_atomList = std::move(elements);
            atom.m_listExclusive = exclusive;
            atom.m_symbol.clear();
            return;
        }
    }
    atom.m_symbol = UsualAtomSymbol(std::string(type));
}

// Carries one read of a connection table. Run splits the input into logical lines and hands each
// to the handler of the current block, which writes straight into the table. Table and reader are
// held by reference and must outlive the object. COUNTS has to come first, because Atom and Bond
// fill records that ReadCounts has sized and do not append any.
class V3000Reader {
public:
    V3000Reader(MDLConnTab& table, TextLineReader& reader) : m_table(table), m_reader(reader) {}

    void Run();

private:
    void Warn(const std::string& message) {
        m_table.ReportWarning(message, m_reader.lineNumber, m_reader.line);
    }
    void ReadCounts();
    void Atom(std::string_view text);
    void Bond(std::string_view text);
    void LinkNode(std::string_view text);
    void SGroup(std::string_view text);
    void Object3D(std::string_view text);
    void Collection(std::string_view text);

    MDLConnTab& m_table;
    TextLineReader& m_reader;
    // Scratch strings shared by the handlers, overwritten by every ReadV3000KeyValue call.
    // Anything kept from a pair has to be copied out before the next one is read, including the
    // views ListWords makes of the value.
    std::string m_key;
    std::string m_value;
    // The position of every collection in the table's list by its name.
    std::unordered_map<std::string, std::size_t> m_collectionIndex;
};

// Expects the reader to stand on the "BEGIN CTAB" line already. Input that is at its end on entry,
// or that ends right after that line, gives a table without records and no error.
void V3000Reader::Run() {
    if (m_reader.AtEnd()) return;
    if (!StartsWith(m_reader.line, "M  V30 BEGIN CTAB")) m_reader.Fail(kNotMolfile);
    m_reader.ReadLine();
    if (m_reader.AtEnd() || StartsWith(m_reader.line, "M  END")) return;
    if (!StartsWith(m_reader.line, "M  V30 COUNTS")) m_reader.Fail(kNotMolfile);
    ReadCounts();

    std::string logical;
    std::string block;
    for (;;) {
        const std::string& line = m_reader.ReadLine();
        // An empty line ends the table just as the end of input does. Only "M  END" sets
        // m_endSeen, so a caller can tell the proper end from the other ways out, "END CTAB" among
        // them.
        if (m_reader.AtEnd() || line.empty()) return;
        if (StartsWith(line, "M  END")) {
            m_table.m_endSeen = true;
            return;
        }
        if (!StartsWith(line, "M  V30 ")) m_reader.Fail(kNotMolfile);
        if (StartsWith(line, "M  V30 END CTAB")) return;
        const std::string_view rest = std::string_view(line).substr(7);
        // BEGIN and END count as block marks only at the start of a logical line. While a
        // continued line is pending, the same words are part of its data.
        if (logical.empty()) {
            if (StartsWith(rest, "BEGIN ")) {
                // The block's name starts at column 13, behind "M  V30 BEGIN ". Four characters
                // are enough to tell the blocks apart, which is why the comparisons below use
                // "SGRO", "OBJ3" and "COLL".
                block.assign(FixedText(line, 13, 4));
                continue;
            }
            if (StartsWith(rest, "END ")) {
                block.clear();
                continue;
            }
        }
        logical.append(rest);
        if (logical.empty()) m_reader.Fail(kNotMolfile);
        // A final "-" means the next line continues this one. It is removed and the pieces are
        // joined with nothing added: "1 C 0 -" followed by "0 0 0" gives "1 C 0 0 0 0". A blank
        // needed between two fields must therefore stand before the "-" or at the start of the
        // next piece.
        if (logical.back() == '-') {
            logical.pop_back();
            continue;
        }
        // Logical lines of other blocks match no branch and are dropped, but they are still joined
        // first so that their continuation lines are not mistaken for records. LINKNODE is
        // accepted only outside a block, and only with at least one character behind the keyword.
        if (block == "ATOM")
            Atom(logical);
        else if (block == "BOND")
            Bond(logical);
        else if (block == "SGRO")
            SGroup(logical);
        else if (block == "OBJ3")
            Object3D(logical);
        else if (block == "COLL")
            Collection(logical);
        else if (block.empty() && logical.size() >= 10 && StartsWith(logical, "LINKNODE "))
            LinkNode(std::string_view(logical).substr(9));
        logical.clear();
    }
}

// Takes the sizes from the COUNTS line and makes the atom and bond lists full length at once, so
// that later lines can address records by number in whatever order they come.
void V3000Reader::ReadCounts() {
    std::size_t cursor = 0;
    const std::string_view text = FixedText(m_reader.line, 14, std::string::npos);
    std::int32_t* fields[] = {&m_table.m_atomCount, &m_table.m_bondCount, &m_table.m_stextCount, nullptr,
                              nullptr};
    std::int32_t objects = 0, chiral = -1;
    fields[3] = &objects;
    fields[4] = &chiral;
    // The fields are positional: atoms, bonds, S-groups, 3D objects, chiral flag. The first
    // missing or unreadable one ends the loop and the rest keep their earlier values. The object
    // count is read only to reach the flag behind it.
    for (std::int32_t* field : fields) {
        int value = 0;
        const std::string_view word = ReadV3000Token(text, cursor);
        if (word.empty() || hv::ScanNumber(word, value) == 0) break;
        *field = value;
    }
    // The start value -1 stands for a flag that was not given; then, as for values other than 0
    // and 1, m_chiral stays as it was.
    if (chiral == 0 || chiral == 1) m_table.m_chiral = chiral == 1;

    // The counts are widened to 64 bits before they are added and multiplied. With 100 atoms and
    // 100 bonds the input must still hold at least 3200 bytes. A stream that cannot tell its size
    // is held to the fixed limit alone.
    const std::int64_t atoms = m_table.m_atomCount, bonds = m_table.m_bondCount,
                       groups = m_table.m_stextCount;
    bool fits = atoms >= 0 && bonds >= 0 && groups >= 0 && atoms <= kMaxV3000Records &&
                bonds <= kMaxV3000Records && groups <= kMaxV3000Records;
    if (fits) {
        const std::optional<std::int64_t> remaining = RemainingBytes(*m_reader.stream);
        if (remaining && (atoms + bonds) * kMinBytesPerRecord > *remaining) fits = false;
    }
    // This must stay ahead of the resizing, which relies on Fail not returning: a negative count
    // cast to size_t would ask for an enormous list.
    if (!fits) m_reader.Fail("Number of atoms, bonds or S-groups is out of range.");
    if (atoms != 0 || bonds != 0 || m_table.m_atomListCount != 0 || groups != 0) {
        m_table.m_atoms.resize(std::size_t(atoms));
        m_table.m_bonds.resize(std::size_t(bonds));
        // S-groups are appended as their lines are read, so their count is only a hint for the
        // reservation. It is not part of the size check above, hence the cap of 4096; a longer
        // list simply grows.
        m_table.m_sgroups.reserve(std::size_t(std::min<std::int64_t>(groups, 4096)));
    }
}

// The first six fields go by position: number, type, three coordinates, atom map. One left out
// would shift all that follow. Attributes with a checked range are reset to 0 with a warning when
// they fall outside it, and the read goes on. Keys not named here are ignored.
void V3000Reader::Atom(std::string_view text) {
    std::size_t cursor = 0;
    const std::int32_t index = ToInt(ReadV3000Token(text, cursor));
    // The number comes from the file and is used to find the record, so it has to be checked
    // before AtomByNumber.
    m_table.CheckAtomNumber(index, m_reader);
    MDLAtom& atom = m_table.AtomByNumber(index);
    atom.m_number = index;
    SetAtomType(atom, ReadV3000Token(text, cursor));
    atom.m_x = ToDouble(ReadV3000Token(text, cursor));
    atom.m_y = ToDouble(ReadV3000Token(text, cursor));
    atom.m_z = ToDouble(ReadV3000Token(text, cursor));
    atom.m_atomMap = ToInt(ReadV3000Token(text, cursor));
    while (ReadV3000KeyValue(text, cursor, m_key, m_value)) {
        const std::int32_t number = ToInt(m_value);
        if (m_key == "CHG") {
            if (number < -15 || number > 15) Warn("Unrecognized charge (" + Decimal(number) + ") -- removed");
            atom.m_charge = number < -15 || number > 15 ? 0 : number;
        } else if (m_key == "RAD") {
            if (number < 0 || number > 3) Warn("Unrecognized radical (" + Decimal(number) + ") -- removed");
            atom.m_radical = number < 0 || number > 3 ? 0 : number;
        } else if (m_key == "CFG") {
            if (number < 0 || number > 3)
                Warn("Unrecognized stereo parity (" + Decimal(number) + ") -- removed");
            atom.m_parity = number < 0 || number > 3 ? 0 : number;
        } else if (m_key == "MASS") {
            atom.m_isotope = number;
        } else if (m_key == "VAL") {
            // The file's -1 means a valence of zero. It is stored as 15, the V2000 code for that,
            // because 0 there means no valence is given. ATTCHPT below is treated likewise: -1,
            // both attachment points, becomes 3.
            atom.m_valence = number == -1 ? 15 : number;
        } else if (m_key == "HCOUNT") {
            if (number < -1 || number > 5)
                Warn("Unrecognized hydrogen count (" + Decimal(number) + ") -- removed");
            atom.m_hCount = number < -1 || number > 5 ? 0 : number;
        } else if (m_key == "STBOX") {
            atom.m_stereoCare = number != 0;
        } else if (m_key == "INVRET") {
            atom.m_invRet = number;
        } else if (m_key == "EXACHG") {
            atom.m_exactChange = number != 0;
        } else if (m_key == "SUBST") {
            atom.m_substCount = number;
        } else if (m_key == "UNSAT") {
            atom.m_unsaturated = number != 0;
        } else if (m_key == "RBCNT") {
            atom.m_ringBondCount = number;
        } else if (m_key == "ATTCHPT") {
            atom.m_attachPoint = number == -1 ? 3 : number;
        } else if (m_key == "RGROUPS") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            // Only the first R-group of the list is kept.
            if (ToInt(m_value) > 0 && !list.empty()) atom.m_rgroup = list[0];
        } else if (m_key == "ATTCHORD") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            const std::int32_t pairs = ToInt(m_value);
            atom.m_attachOrderCount = 0;
            // The loop stops at two pairs, at the stated count or when the list runs short,
            // whichever comes first. "2 5 1 8 2" fills both pairs, (5, 1) and (8, 2); "2 5 1"
            // fills one, and m_attachOrderCount is then 1.
            for (int pair = 0; pair < 2 && pair < pairs && list.size() >= std::size_t(2 * pair + 2); ++pair) {
                atom.m_attachOrder[2 * pair] = list[std::size_t(2 * pair)];
                atom.m_attachOrder[2 * pair + 1] = list[std::size_t(2 * pair + 1)];
                atom.m_attachOrderCount = pair + 1;
            }
        }
    }
}

void V3000Reader::Bond(std::string_view text) {
    std::size_t cursor = 0;
    const std::int32_t index = ToInt(ReadV3000Token(text, cursor));
    m_table.CheckBondNumber(index, m_reader);
    MDLBond& bond = m_table.BondByNumber(index);
    bond.m_number = index;
    bond.m_type = ToInt(ReadV3000Token(text, cursor));
    // Types 1 to 8 as in V2000; 9 is a coordinate (dative) bond from the first atom to the second.
    if (bond.m_type < 1 || bond.m_type > kMDLBondDative) {
        Warn("Unrecognized bond type (" + Decimal(bond.m_type) + ") -- converted to a single bond");
        bond.m_type = 1;
    }
    bond.m_atom1 = ToInt(ReadV3000Token(text, cursor));
    bond.m_atom2 = ToInt(ReadV3000Token(text, cursor));
    // A bond that is left out gets no entry in its atoms' m_bondRefs and its attributes are not
    // read. Its record stays in the list until ReadV3000 drops it at the end. The test has to come
    // before the two AtomByNumber calls, which use atom numbers straight from the file.
    if (m_table.LeavesOutBond(bond, m_reader)) return;
    m_table.AtomByNumber(bond.m_atom1).m_bondRefs.push_back(index);
    m_table.AtomByNumber(bond.m_atom2).m_bondRefs.push_back(index);
    while (ReadV3000KeyValue(text, cursor, m_key, m_value)) {
        const std::int32_t number = ToInt(m_value);
        if (m_key == "CFG") {
            // CFG=2 is "either": a wavy single bond, or a double bond of unknown geometry.
            std::int32_t stereo = number == 2 ? (bond.m_type == 2 ? 3 : 4) : number == 3 ? 6 : number;
            // CFG is first turned into the V2000 stereo code, then checked against the bond type.
            // CFG=3 on a single bond becomes 6 and is kept; on a double bond 6 is not known, so it
            // is reported and set to 0. The type must already be final here, since both steps
            // depend on it.
            bool known = true;
            if (bond.m_type == 1)
                known = stereo == 0 || stereo == 1 || stereo == 4 || stereo == 6;
            else if (bond.m_type == 2)
                known = stereo == 0 || stereo == 3;
            if (!known) {
                Warn("Unrecognized bond stereo type (" + Decimal(stereo) + ") -- removed");
                stereo = 0;
            }
            bond.m_stereo = stereo;
        } else if (m_key == "TOPO") {
            if (number < 0 || number > 2)
                Warn("Unrecognized bond topology (" + Decimal(number) + ") -- converted to either");
            bond.m_topology = number < 0 || number > 2 ? 0 : number;
        } else if (m_key == "RXCTR") {
            if (number < -1 || number > 15)
                Warn("Unrecognized bond reacting center status (" + Decimal(number) +
                     ") -- converted to unmarked");
            bond.m_rxnCenter = number < -1 || number > 15 ? 0 : number;
        } else if (m_key == "STBOX") {
            bond.m_stereoCare = m_value != "0";
        }
    }
}

void V3000Reader::LinkNode(std::string_view text) {
    std::size_t cursor = 0;
    // The numbers are the least and greatest repeat, the count of outer bonds, then an atom pair
    // for each bond with the link atom first. "1 4 2 5 3 5 7" makes atom 5 a link node repeated up
    // to 4 times between neighbors 3 and 7. Fields missing at the end read as 0.
    std::int32_t numbers[7] = {0, 0, 0, 0, 0, 0, 0};
    for (std::int32_t& number : numbers)
        number = ToInt(ReadV3000Token(text, cursor));
    const std::int32_t bonds = numbers[2];
    if (bonds <= 0) return;
    m_table.CheckAtomNumber(numbers[3], m_reader);
    MDLAtom& atom = m_table.AtomByNumber(numbers[3]);
    atom.m_linkRepeat = numbers[1];
    atom.m_linkNeighbor1 = numbers[4];
    if (bonds > 1) atom.m_linkNeighbor2 = numbers[6];
}

void V3000Reader::SGroup(std::string_view text) {
    std::size_t cursor = 0;
    const std::string_view first = ReadV3000Token(text, cursor);
    // A default-class line gives defaults of the following S-groups; it is no S-group itself.
    if (first == "DEFAULT") return;
    const std::int32_t index = ToInt(first);
    const std::string type(ReadV3000Token(text, cursor));
    const std::int32_t external = ToInt(ReadV3000Token(text, cursor));
    m_table.m_sgroups.emplace_back(index, type);
    // The reference is good only until the next S-group is appended, as that may move the list;
    // the loop below appends to the group alone. Keys that add to a list may occur several times
    // on a line, and their entries gather in file order.
    MDLSGroup& group = m_table.m_sgroups.back();
    group.m_label = external;
    while (ReadV3000KeyValue(text, cursor, m_key, m_value)) {
        if (m_key == "ATOMS") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            group.m_atoms.insert(group.m_atoms.end(), list.begin(), list.end());
        } else if (m_key == "XBONDS" || m_key == "CBONDS") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            group.m_bonds.insert(group.m_bonds.end(), list.begin(), list.end());
        } else if (m_key == "PATOMS") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            group.m_parentAtoms.insert(group.m_parentAtoms.end(), list.begin(), list.end());
        } else if (m_key == "SUBTYPE") {
            group.m_subtype = MDLSGroupSubtypeCode(m_value.substr(0, 3));
        } else if (m_key == "MULT" || m_key == "LABEL") {
            group.m_subscript = m_value;
        } else if (m_key == "CONNECT") {
            if (m_value == "HH")
                group.m_connect = 0;
            else if (m_value == "HT")
                group.m_connect = 1;
            else if (m_value == "EU")
                group.m_connect = 2;
            else
                m_reader.Fail("Unrecognized sgroup connectivity");
        } else if (m_key == "PARENT") {
            group.m_parent = ToInt(m_value);
        } else if (m_key == "COMPNO") {
            group.m_component = ToInt(m_value);
        } else if (m_key == "XBCORR") {
            const std::vector<std::int32_t> list = ListNumbers(m_value);
            const std::int32_t count = ToInt(m_value);
            // m_crossing is filled up to four entries, limited also by the stated count and by
            // what the list really holds.
            for (std::size_t i = 0; i < 4 && std::int64_t(i) < count && i < list.size(); ++i)
                group.m_crossing[i] = list[i];
        } else if (m_key == "BRKXYZ") {
            const std::vector<double> list = ListReals(m_value);
            // The entries are points of three coordinates, of which x and y of the first two are
            // kept. "9 1.5 2 0 1.5 4 0 0 0 0" gives 1.5, 2, 1.5, 4. Each BRKXYZ adds one such
            // group of four; a shorter list adds nothing.
            if (list.size() >= 5) {
                group.m_brackets.push_back(list[0]);
                group.m_brackets.push_back(list[1]);
                group.m_brackets.push_back(list[3]);
                group.m_brackets.push_back(list[4]);
            }
        } else if (m_key == "ESTATE") {
            group.m_expanded = m_value == "E";
        } else if (m_key == "CSTATE") {
            // The bond number shares its list with the vector's coordinates, so all are read as
            // reals and the number is converted back.
            const std::vector<double> list = ListReals(m_value);
            if (list.size() >= 3) {
                MDLBondVector vector;
                vector.m_bond = static_cast<std::int32_t>(list[0]);
                vector.m_x = list[1];
                vector.m_y = list[2];
                group.m_bondVectors.push_back(vector);
            }
        } else if (m_key == "FIELDNAME") {
            group.m_fieldName = m_value;
        } else if (m_key == "FIELDDISP") {
            const std::string& disp = m_value;
            // The value is a fixed-column text, so its blanks count; quotes in the file preserve
            // them, and columns are counted from just inside the quotes. This helper gives a blank
            // for a column past the end, so a short text needs no further checks.
            auto column = [&](std::size_t at) { return at < disp.size() ? disp[at] : ' '; };
            group.m_dispX = ParseFixedReal(disp, 0, 10);
            group.m_dispY = ParseFixedReal(disp, 10, 10);
            group.m_detached = column(24) == 'D';
            group.m_relative = column(25) == 'R';
            group.m_showUnits = column(26) == 'U';
            std::string chars(3, ' ');
            for (std::size_t i = 0; i < 3; ++i)
                chars[i] = column(30 + i);
            group.m_dispChars = ParseFixedInt(chars, 0, 3);
            group.m_tagChar = column(40);
            group.m_daspPos = column(43);
        } else if (m_key == "QUERYTYPE") {
            group.m_queryType = m_value;
        } else if (m_key == "QUERYOP") {
            group.m_queryOp = m_value;
        } else if (m_key == "FIELDDATA") {
            group.m_data.push_back(m_value);
        } else if (m_key == "BRKTYP") {
            if (m_value == "PAREN") group.m_bracketStyle = 1;
        }
    }
}

void V3000Reader::Object3D(std::string_view text) {
    std::size_t cursor = 0;
    MDL3DFeature feature;
    ReadV3000Token(text, cursor); // the index
    feature.m_type = ToInt(ReadV3000Token(text, cursor));
    feature.m_color = ToInt(ReadV3000Token(text, cursor));
    // The name, quoted when it is empty or holds blanks.
    while (cursor < text.size() && IsBlank(text[cursor]))
        ++cursor;
    // The name is taken by hand because an unclosed quote is treated differently from
    // ReadV3000Token: the rest of the line becomes the name, without the opening quote, where the
    // token reader would stop at the first blank.
    if (cursor < text.size() && text[cursor] == '"') {
        const std::size_t close = text.find('"', cursor + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        feature.m_name.assign(text.substr(cursor + 1, end - cursor - 1));
        cursor = end == text.size() ? end : end + 1;
    } else {
        feature.m_name.assign(ReadV3000Token(text, cursor));
    }
    feature.m_value1 = ToDouble(ReadV3000Token(text, cursor));
    feature.m_value2 = ToDouble(ReadV3000Token(text, cursor));
    while (ReadV3000KeyValue(text, cursor, m_key, m_value)) {
        if (m_key == "BASIS" || m_key == "ALLOW") {
            const std::vector<std::string_view> words = ListWords(m_value);
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::string_view word = words[i];
                // Atoms and 3D objects share one numbering in m_basis, with the objects behind the
                // atoms: in a table of 10 atoms "O3D.3" is stored as 13. This needs the atom count
                // from COUNTS. The length test makes sure something follows the four-character
                // prefix.
                if (word.size() >= 5 && StartsWith(word, "O3D."))
                    feature.m_basis.push_back(m_table.m_atomCount + ToInt(word.substr(4)));
                else
                    feature.m_basis.push_back(ToInt(word));
            }
        } else if (m_key == "UNCONNOK") {
            feature.m_unconnectedOk = ToInt(m_value) != 0;
        } else if (m_key == "COMMENT") {
            feature.m_comment = m_value;
        }
    }
    m_table.m_features3D.push_back(std::move(feature));
}

// Lines with the same collection name add to one collection, whose members then gather over all of
// them.
void V3000Reader::Collection(std::string_view text) {
    std::size_t cursor = 0;
    const std::string name(ReadV3000Token(text, cursor));
    // The index starts from collections the table already holds, so that a name known there is
    // extended and not added twice.
    if (m_collectionIndex.empty())
        for (std::size_t i = 0; i < m_table.m_collections.size(); ++i)
            m_collectionIndex.emplace(m_table.m_collections[i].m_name, i);
    // The list's size before the append is the position the new collection will get. The entry and
    // the append belong together: if only one were done, later lookups would point at the wrong
    // collection.
    const auto [found, added] = m_collectionIndex.emplace(name, m_table.m_collections.size());
    if (added) {
        m_table.m_collections.emplace_back();
        m_table.m_collections.back().m_name = name;
    }
    MDLCollection* collection = &m_table.m_collections[found->second];
    while (ReadV3000KeyValue(text, cursor, m_key, m_value)) {
        if (m_key == "ATOMS")
            MDLCollection::AddNumbers(m_value, collection->m_atomSet);
        else if (m_key == "BONDS")
            MDLCollection::AddNumbers(m_value, collection->m_bondSet);
        else if (m_key == "SGROUPS")
            MDLCollection::AddNumbers(m_value, collection->m_sgroupSet);
        else if (m_key == "OBJ3DS")
            MDLCollection::AddNumbers(m_value, collection->m_objectSet);
        else if (m_key == "MEMBERS")
            MDLCollection::AddNames(m_value, collection->m_memberNames);
        else if (m_key == "RGROUPS")
            MDLCollection::AddNames(m_value, collection->m_rgroupNames);
    }
}
} // namespace

void MDLConnTab::ReadV3000(TextLineReader& reader) {
    V3000Reader(*this, reader).Run();
    // Left-out bonds are dropped only after all lines are read, because Bond finds records by
    // number in a list that must keep its size and order until then.
    DropLeftOutBonds();
}
