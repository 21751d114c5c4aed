/*
 * Reads one SMILES or SMIRKS text, left to right in a single scan, into the atoms and bonds of a
 * LinearGraph. An atom is held back until the next symbol shows that it is complete; it is then
 * appended together with the bond to the atom before it, while a stack of branch levels remembers
 * where later atoms attach. Bond lists keep the written order of the neighbours, since the stereo
 * marks are defined by that order. Tetrahedral and direction marks are therefore only recorded
 * during the scan and turned into ligand lists after the last atom, when the ring closures are
 * filled in. Syntax errors leave as ffSMILESError, except inside brackets, where unreadable
 * content becomes a labelled atom.
 */
#include "formats/linear/SMILESParser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "formats/mdl/TextLineReader.h"
#include "hvutil/PeriodicTable.h"

namespace {

// What the next atom needs to know about its bond. An m_fromAtom of -1 means there is nothing to
// bond to, as at the start of the text or after a dot. m_topology is 0 for no condition, 1 for a
// ring bond (";@") and 2 for a chain bond (";!@").
struct PendingBond {
    int m_fromAtom = -1;
    int m_code = kLinearSingle;
    int m_topology = 0;
    bool m_fromAromatic = false;
};

// One entry per open parenthesis, plus a bottom entry for the main chain. It holds the last atom
// written at that level, which is where the chain resumes once a deeper branch closes.
struct BranchLevel : PendingBond {
    int m_depth = 0;
};

// A ring-closure digit seen once and waiting for its partner. m_slot is the place reserved in the
// opening atom's bond list, so that the closure bond keeps the position of the digit among the
// neighbours.
struct OpenRingClosure {
    int m_atom = -1;
    int m_code = kLinearSingle;
    int m_topology = 0;
    bool m_aromatic = false;
    int m_number = 0;
    std::size_t m_slot = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// One scan of one text over a graph.
class SMILESScanner {
public:
    // The bottom level is pushed here so that Top() is valid from the first symbol on. Atom
    // numbers are counted from zero, so the graph handed in has to be empty.
    explicit SMILESScanner(LinearGraph& graph) : m_graph(graph) { m_branches.push_back(BranchLevel{}); }

    void Scan(std::string_view text);

private:
    [[noreturn]] void Fail(const char* message) const {
        throw ffSMILESError(message, static_cast<std::int64_t>(m_cursor));
    }
    bool AtEnd() const { return m_cursor >= m_end; }
    // Gives '\0' beyond the end, which lets callers compare without testing the length first. Scan
    // cuts the text at its first '\0', so that value cannot be a real character of the text.
    char Peek(std::size_t ahead = 0) const {
        return m_cursor + ahead < m_end ? m_text[m_cursor + ahead] : '\0';
    }
    std::size_t Remaining() const { return m_end - m_cursor; }
    BranchLevel& Top() { return m_branches.back(); }
    // Copies the level's bond part and drops its depth. It has to follow a change to the top
    // level, because CommitAtom builds the bond from m_pending and not from the stack.
    void RefreshPending() { m_pending = Top(); }
    bool AtomPending() const { return m_atom.m_element != -1; }

    void CommitAtom();
    void AddBond(LinearGraphBond bond);
    void ParseAtomSymbol();
    void ParseBracketAtom();
    void ParseBondSymbol();
    void OpenBranch();
    void CloseBranch();
    void RingClosure();
    void RingClosureDigit(int number);
    int ParseChirality();
    void ParseHydrogenCount();
    void ParseCharge();
    void ParseClass();
    void ParseDegree();
    int ReadNumber();
    void Dot();
    void Separator();
    void CloseFragment();
    void CheckEnd() const;
    void ResolveChirality();
    void ResolveDoubleBonds();
    void FindCumuleneMiddles();
    int OtherAtom(const LinearGraphBond& bond, int atom) const {
        return bond.m_atom1 == atom ? bond.m_atom2 : bond.m_atom1;
    }

    LinearGraph& m_graph;
    std::vector<BranchLevel> m_branches;
    PendingBond m_pending;
    LinearGraphAtom m_atom;
    std::vector<OpenRingClosure> m_openRings;
    int m_atomCounter = 0;
    // Chirality marks by atom index, 1 for anticlockwise and 2 for clockwise. They wait here until
    // the neighbours written after the atom are known.
    std::map<int, int> m_marks;
    // Bonds written with a direction mark between two aromatic atoms: aromatic once the marks are read.
    std::vector<int> m_aromaticMarked;
    std::string_view m_text;
    std::size_t m_cursor = 0;
    std::size_t m_end = 0;
    bool m_inBracket = false;
    bool m_atomAromatic = false;
    int m_separators = 0;
};

// Dispatches on the character at the cursor; the called methods move the cursor past what they
// read. The steps after the loop depend on their order: the last atom is committed, the end state
// checked, the final fragment closed, and only then are the stereo marks resolved.
void SMILESScanner::Scan(std::string_view text) {
    m_text = text;
    m_cursor = 0;
    m_end = std::min(text.size(), text.find('\0'));
    // The first entry of the fragment tables is the start of the first fragment. CloseFragment
    // later adds the end of each non-empty one, so "C.N" gives atom starts 0, 1, 2 and the last
    // entry serves as the end bound.
    m_graph.m_fragmentAtomStarts.push_back(static_cast<int>(m_graph.m_atoms.size()));
    m_graph.m_fragmentBondStarts.push_back(static_cast<int>(m_graph.m_bonds.size()));
    while (!AtEnd()) {
        const char c = Peek();
        switch (c) {
        case '\n':
        case '\r':
            ++m_cursor;
            break;
        case ' ':
        case '\t': // "SMILES<TAB>name" lines end the text as a blank does
            m_cursor = m_end;
            break;
        case '#':
        case '-':
        case '/':
        case ':':
        case '=':
        case '@':
        case '\\':
        case '~':
            ParseBondSymbol();
            break;
        case '*':
        case 'B':
        case 'C':
        case 'F':
        case 'I':
        case 'N':
        case 'O':
        case 'P':
        case 'S':
        case 'a':
        case 'c':
        case 'n':
        case 'o':
        case 'p':
        case 's':
            CommitAtom();
            ParseAtomSymbol();
            break;
        case '[':
            ParseBracketAtom();
            break;
        case '(':
            OpenBranch();
            break;
        case ')':
            CloseBranch();
            break;
        case '.':
            Dot();
            break;
        case '>':
            Separator();
            break;
        default:
            if (IsDigit(c) || c == '%') {
                RingClosure();
                break;
            }
            Fail("unexpected character");
        }
    }
    CommitAtom();
    // Must come before the stereo passes: an unmatched closure leaves -1 in an atom's bond list,
    // and those passes use the entries as bond indices.
    CheckEnd();
    if (m_separators == 1) Fail("exactly two reaction separators required in SMIRKS strings");
    CloseFragment();
    ResolveChirality();
    ResolveDoubleBonds();
    // A mark between two aromatic atoms gives the neighbouring double bond its configuration and leaves
    // the bond itself aromatic, as other toolkits read it (the exocyclic C=C of an aromatic ring).
    for (int b : m_aromaticMarked)
        m_graph.m_bonds[static_cast<std::size_t>(b)].m_code = kLinearAromatic;
}

// Appends the held atom and joins it to m_pending.m_fromAtom. Methods that start a new symbol call
// it first; with no atom held it does nothing, so repeated calls do no harm. m_atomCounter must
// stay equal to the number of atoms in the graph, since bonds take their end from it.
void SMILESScanner::CommitAtom() {
    if (!AtomPending()) return;
    const int index = static_cast<int>(m_graph.m_atoms.size());
    m_atom.m_index = index;
    m_graph.m_atoms.push_back(std::move(m_atom));
    if (m_pending.m_fromAtom >= 0) {
        LinearGraphBond bond;
        bond.m_code = m_pending.m_code == 0 ? kLinearSingle : m_pending.m_code;
        // Two aromatic neighbours with no other order written between them get an aromatic bond,
        // as in "cc". "c=c" keeps its double bond because its code is not in this list.
        if (m_pending.m_fromAromatic && m_atomAromatic &&
            (m_pending.m_code == 0 || m_pending.m_code == kLinearSingle ||
             m_pending.m_code == kLinearAromatic))
            bond.m_code = kLinearAromatic;
        // The direction code has to survive until ResolveDoubleBonds has read it, so the bond is
        // only noted here and turned aromatic at the end of Scan.
        const bool aromaticMarked = m_pending.m_fromAromatic && m_atomAromatic &&
                                    (bond.m_code == kLinearUp || bond.m_code == kLinearDown);
        bond.m_atom1 = m_pending.m_fromAtom;
        bond.m_atom2 = m_atomCounter;
        bond.m_topology = m_pending.m_topology;
        AddBond(std::move(bond));
        if (aromaticMarked) m_aromaticMarked.push_back(static_cast<int>(m_graph.m_bonds.size()) - 1);
    }
    // The new atom becomes the attachment point of its level and the bond state returns to its
    // defaults, so a symbol written before this atom cannot leak into the next bond.
    BranchLevel& top = Top();
    top.m_fromAtom = m_atomCounter;
    top.m_code = kLinearSingle;
    top.m_topology = 0;
    top.m_fromAromatic = m_atomAromatic;
    ++m_atomCounter;
    m_atomAromatic = false;
    RefreshPending();
    m_atom = LinearGraphAtom{};
}

// Both atoms must already be in the graph. Appending the index at the end of their lists keeps the
// neighbours in written order, which the chirality pass relies on.
void SMILESScanner::AddBond(LinearGraphBond bond) {
    const int index = static_cast<int>(m_graph.m_bonds.size());
    bond.m_index = index;
    m_graph.m_atoms[static_cast<std::size_t>(bond.m_atom1)].m_bonds.push_back(index);
    m_graph.m_atoms[static_cast<std::size_t>(bond.m_atom2)].m_bonds.push_back(index);
    m_graph.m_bonds.push_back(std::move(bond));
}

// Reads one symbol, "#n", or a comma-separated list of them. A single element goes into m_element.
// With "C,N" the first pass sets m_element to 6; the second moves the 6 into the list, sets
// m_element to 0 and appends 7, leaving 0 with the list 6, 7.
void SMILESScanner::ParseAtomSymbol() {
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    m_atom.m_textPosition = static_cast<int>(m_cursor);
    if (Peek() == '*') {
        m_atom.m_element = 0;
        m_atom.m_symbol = "A";
        ++m_cursor;
        return;
    }
    for (;;) {
        if (Peek() == ',' && (m_atom.m_element != 0 || !m_atom.m_elementList.empty())) ++m_cursor;
        if (AtEnd()) Fail("bad atom symbol");
        int element = 0;
        std::size_t length = 0;
        const char c = Peek();
        if (c == '#') {
            ++m_cursor;
            const int number = ReadNumber();
            // The number indexes the element table: one beyond it names no element.
            if (number < 0 || static_cast<std::size_t>(number) >= table.GetTableSize())
                Fail("bad atom symbol");
            element = table.GetElementByIndex(static_cast<std::uint32_t>(number)).number;
            if (number != 0 && element == 0) Fail("bad atom symbol");
            element = number;
        } else if (IsLower(c)) {
            // The flag is still set from the previous entry when a list holds two lowercase
            // symbols in a row, as in "c,n", so such a list is refused.
            if (m_atomAromatic) Fail("bad aromatic structure description");
            m_atomAromatic = true;
            // Two-letter aromatic symbols are tried before the single letter; otherwise "se" would
            // be read as aromatic sulfur followed by a stray "e".
            const std::string_view two = m_text.substr(m_cursor, Remaining() >= 2 ? 2 : 0);
            if (two == "se")
                element = 34, length = 2;
            else if (two == "as")
                element = 33, length = 2;
            else if (two == "si")
                element = 14, length = 2;
            else {
                const char upper[1] = {static_cast<char>(c - 'a' + 'A')};
                element = table.LookupSymbol(std::string_view(upper, 1), &length);
            }
            if (element == 0) Fail("bad atom symbol");
        } else {
            // In a list the last symbol decides: an uppercase entry after a lowercase one makes
            // the atom non-aromatic.
            m_atomAromatic = false;
            if (Remaining() >= 2 && IsLower(Peek(1))) {
                element = table.LookupSymbol(m_text.substr(m_cursor, 2), &length);
            } else {
                switch (c) {
                case 'C':
                    element = 6, length = 1;
                    break;
                case 'F':
                    element = 9, length = 1;
                    break;
                case 'H':
                    element = 1, length = 1;
                    break;
                case 'K':
                    element = 19, length = 1;
                    break;
                case 'N':
                    element = 7, length = 1;
                    break;
                case 'O':
                    element = 8, length = 1;
                    break;
                case 'P':
                    element = 15, length = 1;
                    break;
                case 'S':
                    element = 16, length = 1;
                    break;
                default:
                    element = table.LookupSymbol(m_text.substr(m_cursor, 1), &length);
                }
            }
            // Outside brackets a two-letter symbol may really be two atoms. In "Sc1ccccc1" the
            // letters "Sc" name scandium, which needs brackets, so the first letter is looked up
            // alone and the "c" is left for the next atom.
            if (!m_inBracket && element != 0 && SMILESNeedsBracket(element))
                element = table.LookupSymbol(m_text.substr(m_cursor, 1), &length);
            if (element == 0) Fail("bad atom symbol");
        }
        m_cursor += length;
        // The wildcard value 0 with an empty list counts as not yet set, so it is replaced rather
        // than moved into the list.
        if ((m_atom.m_element == -1 || m_atom.m_element == 0) && m_atom.m_elementList.empty()) {
            m_atom.m_element = element;
        } else {
            if (m_atom.m_element != 0 && m_atom.m_element != -1) {
                m_atom.m_elementList.push_back(static_cast<std::uint16_t>(m_atom.m_element));
                m_atom.m_element = 0;
            }
            m_atom.m_elementList.push_back(static_cast<std::uint16_t>(element));
        }
        if (!AtEnd() && Peek() == ',') continue;
        break;
    }
    // Catches what the second lookup does not cover, such as a bare "se": the aromatic path sets
    // element 34 directly, and that element is legal only in brackets. A list has m_element 0 and
    // passes.
    if (!m_inBracket && SMILESNeedsBracket(m_atom.m_element) && m_atom.m_element != 0)
        Fail("missing bracket where bracket is needed");
}

// Returns 0 when no digit stands at the cursor, which callers with an optional number, such as the
// isotope, rely on.
int SMILESScanner::ReadNumber() {
    // Saturates: a longer run of digits than any count, mass or class needs is held at a bound that the
    // sums of the consumers' valence arithmetic cannot carry out of range.
    constexpr int kLargest = 999999;
    int value = 0;
    while (!AtEnd() && IsDigit(Peek())) {
        value = std::min(kLargest, value * 10 + (Peek() - '0'));
        ++m_cursor;
    }
    return value;
}

// Reads the parts in one fixed order: isotope, symbol, chirality, hydrogens, charge, class,
// degree. If a part fails or text is left before the bracket closes, the whole content becomes the
// symbol of an atom with element 0. "[C-H]" ends up there, since the "H" comes after the charge.
void SMILESScanner::ParseBracketAtom() {
    CommitAtom();
    m_inBracket = true;
    const std::size_t open = m_cursor;
    // The closing bracket is searched for first, because it marks both where a successful parse
    // must stop and where scanning resumes after a failed one.
    const std::size_t close = m_text.substr(0, m_end).find(']', open + 1);
    if (close == std::string_view::npos) Fail("bracket mismatch");
    ++m_cursor;
    bool failed = false;
    int mark = 0;
    try {
        m_atom.m_isotope = ReadNumber();
        ParseAtomSymbol();
        mark = ParseChirality();
        ParseHydrogenCount();
        ParseCharge();
        ParseClass();
        ParseDegree();
    } catch (const std::exception&) {
        failed = true;
    }
    // Starts from a fresh atom so that an isotope, charge or element read before the failure does
    // not stay on the label atom.
    if (failed || m_cursor != close) {
        m_atom = LinearGraphAtom{};
        m_atom.m_element = 0;
        m_atom.m_symbol = std::string(m_text.substr(open + 1, close - open - 1));
        m_atomAromatic = false;
    } else if (mark != 0) {
        // The atom itself is appended later, by CommitAtom. The previous one was committed on
        // entry, so the present size of the atom list is the index this one will get.
        m_marks[static_cast<int>(m_graph.m_atoms.size())] = mark;
    }
    // Reached after a failed parse too, since the exception is caught above; left set, the flag
    // would let later bare symbols skip the bracket rule.
    m_inBracket = false;
    m_cursor = close + 1;
}

// Returns the mark to record (1 anticlockwise, 2 clockwise) or 0.
int SMILESScanner::ParseChirality() {
    if (Peek() != '@') return 0;
    ++m_cursor;
    int value = 1;
    bool tetrahedral = true;
    const char c = Peek();
    if (c == '@' || c == '2') {
        value = 2;
        ++m_cursor;
    } else if (c == '1') {
        ++m_cursor;
    } else if (Remaining() >= 3 && c >= 'A' && c <= 'Z' && Peek(1) >= 'A' && Peek(1) <= 'Z' &&
               IsDigit(Peek(2))) {
        const std::string_view name = m_text.substr(m_cursor, 2);
        if (name != "TH" && name != "AL" && name != "SP" && name != "TB" && name != "OH")
            Fail("unknown chiral class");
        tetrahedral = name == "TH";
        m_cursor += 2;
        value = ReadNumber();
    }
    // ResolveChirality puts the implicit hydrogen last. After a preceding atom the hydrogen stands
    // second, and moving it from there to the end is an even permutation. With nothing before the
    // atom it stands first, and the same move is odd, so the mark is reversed here to make up for
    // it.
    if (m_pending.m_fromAtom < 0 && Peek() == 'H') value = value == 1 ? 2 : 1;
    // The other chiral classes are read and accepted, but their marks are dropped: the atom is
    // kept without a configuration. "TH" numbers other than 1 and 2 are dropped as well.
    return tetrahedral && value <= 2 && value >= 1 ? value : 0;
}

// The count is set to 0 explicitly when no "H" is written. In "[H]" the letter has already been
// taken as the element, so the count is 0 there too.
void SMILESScanner::ParseHydrogenCount() {
    if (Peek() != 'H') {
        m_atom.m_hCount = 0;
        return;
    }
    ++m_cursor;
    m_atom.m_hCount = IsDigit(Peek()) ? ReadNumber() : 1;
}

// Accepts a sign with a number or a run of signs: "+2" and "++" both give 2, "---" gives -3.
void SMILESScanner::ParseCharge() {
    const char sign = Peek();
    if (sign != '+' && sign != '-') return;
    ++m_cursor;
    int charge = sign == '+' ? 1 : -1;
    if (IsDigit(Peek())) {
        charge *= ReadNumber();
    } else if (Peek() == '+' || Peek() == '-') {
        const char run = Peek();
        while (Peek() == run) {
            charge += run == '+' ? 1 : -1;
            ++m_cursor;
        }
    }
    // Within the charges the exchange format holds (its top byte); larger values would also meet the
    // core's query markers.
    m_atom.m_charge = std::clamp(charge, -127, 127);
}

void SMILESScanner::ParseClass() {
    if (Peek() != ':' || !IsDigit(Peek(1))) return;
    ++m_cursor;
    m_atom.m_mapNumber = ReadNumber();
}

// Reads the degree condition ";D" with its number, as in "[C;D3]". Other conditions are left at
// the cursor, which makes the caller keep the bracket text as a label.
void SMILESScanner::ParseDegree() {
    if (Peek() != ';' || Peek(1) != 'D' || !IsDigit(Peek(2))) return;
    m_cursor += 2;
    m_atom.m_queryDegree = ReadNumber();
}

void SMILESScanner::ParseBondSymbol() {
    CommitAtom();
    // Right after "(" the new level has no atom yet, while m_pending still points to the atom
    // before the parenthesis. The symbol in "C(=O)" therefore goes into m_pending directly, and
    // refreshing from the level afterwards would lose it.
    const bool toTop = Top().m_fromAtom >= 0;
    PendingBond& target = toTop ? static_cast<PendingBond&>(Top()) : m_pending;
    // A code other than the default means that a symbol was already read for this bond, as in
    // "C=#C".
    if (target.m_code != kLinearSingle) Fail("non-atomic symbol where atomic symbol is expected");
    const char c = Peek();
    ++m_cursor;
    const bool pair = Remaining() >= 2 && Peek() == ',';
    const char second = pair ? Peek(1) : '\0';
    int code = kLinearSingle;
    switch (c) {
    case '#':
        code = kLinearTriple;
        break;
    case '/':
    case '\\':
        code = c == '/' ? kLinearUp : kLinearDown;
        if (Peek() == '?') {
            // Relies on the order of the bond codes: the forms with a question mark must stay
            // exactly two above kLinearUp and kLinearDown.
            code += 2;
            ++m_cursor;
        }
        break;
    case ':':
        code = kLinearAromatic;
        if (pair && second == '-')
            code = kLinearSingleOrAromatic, m_cursor += 2;
        else if (pair && second == '=')
            code = kLinearDoubleOrAromatic, m_cursor += 2;
        break;
    case '=':
        code = kLinearDouble;
        if (pair && second == '-')
            code = kLinearSingleOrDouble, m_cursor += 2;
        else if (pair && second == ':')
            code = kLinearDoubleOrAromatic, m_cursor += 2;
        break;
    case '@':
        code = kLinearAnyRing;
        break;
    case '~':
        code = kLinearAny;
        break;
    default: // '-'
        if (pair && second == '=')
            code = kLinearSingleOrDouble, m_cursor += 2;
        else if (pair && second == ':')
            code = kLinearSingleOrAromatic, m_cursor += 2;
    }
    target.m_code = code;
    if (m_text.substr(m_cursor, std::min<std::size_t>(Remaining(), 3)).starts_with(";!@")) {
        target.m_topology = 2;
        m_cursor += 3;
    } else if (m_text.substr(m_cursor, std::min<std::size_t>(Remaining(), 2)).starts_with(";@")) {
        target.m_topology = 1;
        m_cursor += 2;
    }
    // A bond symbol belongs after the parenthesis, as in "C(=O)". Before it, the code would be
    // stored on the parent level and used by the wrong bond.
    if (Peek() == '(') Fail("parenthesis misplaced");
    if (toTop) RefreshPending();
}

void SMILESScanner::OpenBranch() {
    CommitAtom();
    if (Top().m_fromAtom < 0) Fail("bad atom symbol");
    m_atomAromatic = false;
    // The new level starts without an atom, and m_pending is deliberately left alone: it still
    // names the parent atom, to which the first atom of the branch will be joined.
    BranchLevel level;
    level.m_depth = Top().m_depth + 1;
    m_branches.push_back(level);
    ++m_cursor;
}

// Goes back to the parent level, whose last atom becomes the attachment point again. Popping the
// bottom level empties the stack, which is how a surplus ")" is recognised.
void SMILESScanner::CloseBranch() {
    CommitAtom();
    m_branches.pop_back();
    if (m_branches.empty()) Fail("parenthesis mismatch");
    if (Top().m_fromAtom >= 0) RefreshPending();
    ++m_cursor;
}

// A digit in parentheses of its own, as in "C(1)", belongs to the atom before them. The level
// opened by "(" is dropped first, and the matching ")" is skipped at the end because it has no
// level left to close.
void SMILESScanner::RingClosure() {
    const bool afterParenthesis = m_cursor > 0 && m_text[m_cursor - 1] == '(';
    if (afterParenthesis) {
        CommitAtom();
        m_branches.pop_back();
        if (m_branches.empty()) Fail("parenthesis mismatch");
        if (Top().m_fromAtom >= 0) RefreshPending();
    }
    int number;
    if (Peek() == '%') {
        if (Remaining() < 3 || !IsDigit(Peek(1)) || !IsDigit(Peek(2)))
            Fail("non-digit character where two digit branching index is expected");
        // Closures are matched by value, so "%01" gives 1 and pairs with a plain "1".
        number = (Peek(1) - '0') * 10 + (Peek(2) - '0');
        m_cursor += 3;
    } else {
        number = Peek() - '0';
        ++m_cursor;
    }
    RingClosureDigit(number);
    if (afterParenthesis && Peek() == ')') ++m_cursor;
}

// The first use of a number opens a closure on the level's last atom and the second one closes it.
// The record is then erased, so the number can be used again later in the text.
void SMILESScanner::RingClosureDigit(int number) {
    CommitAtom();
    BranchLevel& top = Top();
    if (top.m_fromAtom < 0) Fail("non-atomic symbol where atomic symbol is expected");
    auto open = std::find_if(m_openRings.begin(), m_openRings.end(),
                             [number](const OpenRingClosure& r) { return r.m_number == number; });
    if (open == m_openRings.end()) {
        m_atomAromatic = false;
        std::vector<int>& bonds = m_graph.m_atoms[static_cast<std::size_t>(top.m_fromAtom)].m_bonds;
        OpenRingClosure record;
        record.m_atom = top.m_fromAtom;
        record.m_code = top.m_code;
        record.m_topology = top.m_topology;
        record.m_aromatic = top.m_fromAromatic;
        record.m_number = number;
        record.m_slot = bonds.size();
        // Keeps the digit's place in the neighbour order. The -1 is replaced when the closure is
        // completed, and CheckEnd rejects a text where it was not.
        bonds.push_back(-1);
        m_openRings.push_back(record);
    } else {
        // A copy, because the record is still needed while the bond is built and the original is
        // erased below.
        const OpenRingClosure record = *open;
        const int closing = top.m_code;
        int code = record.m_code;
        auto plain = [](int c) { return c == kLinearSingle || c == kLinearUp || c == kLinearDown; };
        auto direction = [](int c) { return c == kLinearUp || c == kLinearDown; };
        auto weak = [](int c) { return c == 0 || c == kLinearSingle || c == kLinearAromatic; };
        if (record.m_aromatic) {
            // Between two aromatic atoms the closure is aromatic, as a bond written between them is, unless
            // a digit gives it another order that the other does not contradict ("c=1", the fused four-ring
            // of a biphenylene), or a direction mark: then it is the single bond of a double bond's
            // configuration.
            const bool given = !weak(closing) || !weak(record.m_code);
            const bool agreed = weak(closing) || weak(record.m_code) || closing == record.m_code;
            if (top.m_fromAromatic && !direction(closing) && !direction(record.m_code) && !(given && agreed))
                code = kLinearAromatic;
        } else if (!plain(closing) && !plain(record.m_code) && closing != record.m_code) {
            Fail("bond order mismatch");
        }
        // A closure's direction mark is stored as read from the closing atom. A mark at the
        // closing digit is therefore taken as it stands, and wins over one at the opening digit. A
        // mark given only at the opening digit is read from the other side and has to be reversed:
        // "/" there is stored as down. An order such as "=" at the closing digit also lands here.
        if (plain(code)) {
            if (closing != kLinearSingle)
                code = closing;
            else if (code == kLinearUp)
                code = kLinearDown;
            else if (code == kLinearDown)
                code = kLinearUp;
        }
        LinearGraphBond bond;
        bond.m_index = static_cast<int>(m_graph.m_bonds.size());
        bond.m_code = code;
        bond.m_atom1 = record.m_atom;
        bond.m_atom2 = top.m_fromAtom;
        bond.m_topology = record.m_topology;
        bond.m_ringClosure = true;
        // The opening atom gets the bond in its reserved slot, the closing atom at the end of its
        // list; for both this is where the digit was written.
        m_graph.m_atoms[static_cast<std::size_t>(record.m_atom)].m_bonds[record.m_slot] = bond.m_index;
        m_graph.m_atoms[static_cast<std::size_t>(top.m_fromAtom)].m_bonds.push_back(bond.m_index);
        if (record.m_aromatic && top.m_fromAromatic && direction(code))
            m_aromaticMarked.push_back(bond.m_index);
        m_graph.m_bonds.push_back(std::move(bond));
        m_openRings.erase(open);
    }
    // The symbol before the digit has been used up by the closure. In "C=1CC" the next carbon must
    // be joined by a single bond again.
    top.m_code = kLinearSingle;
    top.m_topology = 0;
    RefreshPending();
}

// Records the current sizes as the end of one fragment and the start of the next. Nothing is added
// when no atom or bond has come since the last entry, so "C..N" has two fragments and not three.
void SMILESScanner::CloseFragment() {
    const int atoms = static_cast<int>(m_graph.m_atoms.size());
    const int bonds = static_cast<int>(m_graph.m_bonds.size());
    if (m_graph.m_fragmentAtomStarts.back() == atoms && m_graph.m_fragmentBondStarts.back() == bonds) return;
    m_graph.m_fragmentAtomStarts.push_back(atoms);
    m_graph.m_fragmentBondStarts.push_back(bonds);
}

// Cuts the link to the previous atom, so the next one starts without a bond. Open ring closures
// are kept on purpose: "C1.C1" still joins its two carbons.
void SMILESScanner::Dot() {
    CommitAtom();
    CloseFragment();
    BranchLevel& top = Top();
    top.m_fromAtom = -1;
    top.m_code = kLinearSingle;
    top.m_topology = 0;
    top.m_fromAromatic = false;
    m_atomAromatic = false;
    RefreshPending();
    ++m_cursor;
}

// Notes where the agents and the products begin. In "CC>O>N" the agents start at atom 2 and the
// products at atom 3. For ">>" both separators are taken in one call, only the product start is
// set, and the agent start keeps its -1.
void SMILESScanner::Separator() {
    if (++m_separators > 2) Fail("exactly two reaction separators required in SMIRKS strings");
    if (m_separators == 1 && Peek(1) == '>') {
        ++m_separators;
        ++m_cursor;
    }
    // The last atom before the separator is still held back; committed later, it would be missing
    // from the counts and fall on the wrong side of the boundary.
    CommitAtom();
    const int atoms = static_cast<int>(m_graph.m_atoms.size());
    const int bonds = static_cast<int>(m_graph.m_bonds.size());
    if (m_separators == 1) {
        m_graph.m_firstAgentAtom = atoms;
        m_graph.m_firstAgentBond = bonds;
    } else {
        m_graph.m_firstProductAtom = atoms;
        m_graph.m_firstProductBond = bonds;
    }
    Dot();
}

void SMILESScanner::CheckEnd() const {
    if (!m_openRings.empty()) Fail("non-matching branch");
    if (m_branches.size() > 1) Fail("parenthesis mismatch");
    if (m_graph.m_atoms.empty()) Fail("empty structure");
}

// Turns each recorded mark into a ligand list of bond indices, with -1 for an implicit hydrogen.
// The list is stored in the clockwise sense: an anticlockwise mark is expressed by swapping the
// last two ligands, so readers of the list need no separate mark.
void SMILESScanner::ResolveChirality() {
    const std::size_t atomCount = m_graph.m_atoms.size();
    auto isCumuleneCentre = [this](const LinearGraphAtom& a) {
        return a.m_bonds.size() == 2 &&
               m_graph.m_bonds[static_cast<std::size_t>(a.m_bonds[0])].m_code == kLinearDouble &&
               m_graph.m_bonds[static_cast<std::size_t>(a.m_bonds[1])].m_code == kLinearDouble;
    };
    // The end of a cumulated chain, walked from a centre along one of its bonds: the first atom that is no
    // centre and the bond that reaches it, or -1 as the atom when the chain closes into a ring of centres.
    // Each walk leaves its result on every bond it crossed, in the direction it crossed it, so a chain of
    // marked centres is walked once in each direction and not once per centre.
    struct ChainEnd {
        int atom = -2;
        int bond = -1;
    };
    std::map<std::pair<int, int>, ChainEnd> ends; // (bond, atom it leads to)
    auto chainEnd = [&](int index, int b) {
        std::vector<std::pair<int, int>> crossed;
        int d = OtherAtom(m_graph.m_bonds[static_cast<std::size_t>(b)], index);
        ChainEnd end;
        for (std::size_t steps = 0;; ++steps) {
            if (auto known = ends.find({b, d}); known != ends.end()) {
                end = known->second;
                break;
            }
            crossed.push_back({b, d});
            if (d == index || steps >= atomCount) {
                end = {-1, b};
                break;
            }
            const LinearGraphAtom& da = m_graph.m_atoms[static_cast<std::size_t>(d)];
            if (!isCumuleneCentre(da)) {
                end = {d, b};
                break;
            }
            const int next = da.m_bonds[0] == b ? da.m_bonds[1] : da.m_bonds[0];
            d = OtherAtom(m_graph.m_bonds[static_cast<std::size_t>(next)], d);
            b = next;
        }
        for (const auto& key : crossed)
            ends[key] = end;
        return end;
    };
    for (const auto& [index, mark] : m_marks) {
        if (index < 0 || static_cast<std::size_t>(index) >= atomCount) continue;
        LinearGraphAtom& atom = m_graph.m_atoms[static_cast<std::size_t>(index)];
        std::vector<int> ligands;
        // The ligands of a cumulated centre sit on the ends of its chain, two per end. In
        // "FC(Cl)=[C@]=C(F)Cl" the ends give bonds 0, 1 and 4, 5; the anticlockwise mark then
        // makes the list 0, 1, 5, 4.
        if (isCumuleneCentre(atom)) {
            for (std::size_t k = 0; k < 2; ++k) {
                // A ring made only of cumulated double bonds comes back to the centre: no ligands there.
                const ChainEnd end = chainEnd(index, atom.m_bonds[k]);
                if (end.atom >= 0) {
                    // An end with one ligand of its own carries an implicit hydrogen, which follows the
                    // atom the end is written after (as a bracket atom's hydrogen does) and comes first
                    // when nothing is written before the end.
                    std::vector<int> endBonds = m_graph.m_atoms[static_cast<std::size_t>(end.atom)].m_bonds;
                    if (endBonds.size() == 2) {
                        const LinearGraphBond& first = m_graph.m_bonds[static_cast<std::size_t>(endBonds[0])];
                        const bool preceded = !first.m_ringClosure && OtherAtom(first, end.atom) < end.atom;
                        endBonds.insert(endBonds.begin() + (preceded ? 1 : 0), -1);
                    }
                    for (int other : endBonds)
                        if (other != end.bond && ligands.size() < 2 * k + 2) ligands.push_back(other);
                }
                while (ligands.size() < 2 * k + 2)
                    ligands.push_back(-1);
            }
            // The sense of the mark holds for the chain's ends as for the neighbours of a centre.
            if (mark == 1) std::swap(ligands[2], ligands[3]);
        } else {
            // Takes the bonds in written order. For "N[C@H](C)O" they are 0, 1, 2; the mark swaps
            // the last two, and the hydrogen is appended, giving 0, 2, 1, -1. The swap has to come
            // before the append, as it is meant for the written neighbours.
            ligands = atom.m_bonds;
            if (mark == 1 && ligands.size() >= 2)
                std::swap(ligands[ligands.size() - 1], ligands[ligands.size() - 2]);
            if (ligands.size() == 3) ligands.push_back(-1);
        }
        atom.m_stereoLigands = std::move(ligands);
    }
}

// Finds chains with an odd number of cumulated double bonds, whose end ligands lie in one plane
// like those of a simple double bond, and stores the two chain ends on the middle bond. Chains
// with an even number are left out, since their ends are perpendicular and are described by a
// chirality mark on the central atom.
void SMILESScanner::FindCumuleneMiddles() {
    auto& bonds = m_graph.m_bonds;
    const auto& atoms = m_graph.m_atoms;
    auto inner = [&](int atom) {
        const std::vector<int>& own = atoms[static_cast<std::size_t>(atom)].m_bonds;
        return own.size() == 2 && bonds[static_cast<std::size_t>(own[0])].m_code == kLinearDouble &&
               bonds[static_cast<std::size_t>(own[1])].m_code == kLinearDouble;
    };
    // Each chain is walked once, from its first bond met, to both ends: the cost is linear in the text.
    std::vector<char> seen(bonds.size(), 0);
    for (std::size_t d = 0; d < bonds.size(); ++d) {
        if (bonds[d].m_code != kLinearDouble || seen[d]) continue;
        seen[d] = 1;
        // A double bond with no cumulated neighbour needs no end atoms of its own;
        // ResolveDoubleBonds uses its two atoms.
        if (!inner(bonds[d].m_atom1) && !inner(bonds[d].m_atom2)) continue;
        // The chain's atoms and bonds in order, from the end on m_atom1's side to the other.
        std::vector<int> sideAtoms[2], sideBonds[2];
        bool ring = false;
        for (int k = 0; k < 2 && !ring; ++k) {
            int atom = k == 0 ? bonds[d].m_atom1 : bonds[d].m_atom2;
            int from = static_cast<int>(d);
            sideAtoms[k].push_back(atom);
            while (inner(atom)) {
                const std::vector<int>& own = atoms[static_cast<std::size_t>(atom)].m_bonds;
                from = own[0] == from ? own[1] : own[0];
                if (seen[static_cast<std::size_t>(from)]) {
                    ring = true; // a ring made only of cumulated double bonds has no ends
                    break;
                }
                seen[static_cast<std::size_t>(from)] = 1;
                atom = OtherAtom(bonds[static_cast<std::size_t>(from)], atom);
                sideAtoms[k].push_back(atom);
                sideBonds[k].push_back(from);
            }
        }
        const std::size_t count = 1 + sideBonds[0].size() + sideBonds[1].size();
        if (ring || count % 2 == 0) continue;
        // The first side was walked outwards and is reversed here, so that chainBonds[i] joins
        // chainAtoms[i] and chainAtoms[i + 1].
        std::vector<int> chainAtoms(sideAtoms[0].rbegin(), sideAtoms[0].rend());
        chainAtoms.insert(chainAtoms.end(), sideAtoms[1].begin(), sideAtoms[1].end());
        std::vector<int> chainBonds(sideBonds[0].rbegin(), sideBonds[0].rend());
        chainBonds.push_back(static_cast<int>(d));
        chainBonds.insert(chainBonds.end(), sideBonds[1].begin(), sideBonds[1].end());
        // The chain closes on a single atom, so there are no two separate ends to compare.
        if (chainAtoms.front() == chainAtoms.back()) continue;
        // For "F/C=C=C=C/F" the chain has bonds 1, 2, 3 and atoms 1, 2, 3, 4, so bond 2 is the
        // middle one, with ends 1 and 4. The test below keeps m_end1 on the side of m_atom1,
        // whichever way the chain was walked.
        const std::size_t m = count / 2;
        LinearGraphBond& middle = bonds[static_cast<std::size_t>(chainBonds[m])];
        const bool forward = middle.m_atom1 == chainAtoms[m];
        middle.m_end1 = forward ? chainAtoms.front() : chainAtoms.back();
        middle.m_end2 = forward ? chainAtoms.back() : chainAtoms.front();
    }
}

// Reads the direction marks around each double bond into four ligands: two at the first end, then
// two at the second, with -1 for an implicit hydrogen. In the stored order the first and third
// ligands lie on opposite sides. The set of used marks lets the final loop reject marks that no
// double bond accounts for.
void SMILESScanner::ResolveDoubleBonds() {
    std::set<int> used;
    auto& bonds = m_graph.m_bonds;
    auto bondAt = [&bonds](int i) -> LinearGraphBond& { return bonds[static_cast<std::size_t>(i)]; };
    auto isDirection = [](int code) { return code == kLinearUp || code == kLinearDown; };
    FindCumuleneMiddles();
    for (std::size_t d = 0; d < bonds.size(); ++d) {
        if (bonds[d].m_code != kLinearDouble) continue;
        // The ends of the configuration and the double bond that reaches each: the bond's own atoms, or
        // the ends of the cumulated chain whose middle bond this is.
        const int x = bonds[d].End1();
        const int y = bonds[d].End2();
        int xIn = static_cast<int>(d), yIn = static_cast<int>(d);
        if (bonds[d].m_end1 >= 0) {
            for (int e : m_graph.m_atoms[static_cast<std::size_t>(x)].m_bonds)
                if (bondAt(e).m_code == kLinearDouble) xIn = e;
            for (int e : m_graph.m_atoms[static_cast<std::size_t>(y)].m_bonds)
                if (bondAt(e).m_code == kLinearDouble) yIn = e;
        }
        const std::vector<int>& xBonds = m_graph.m_atoms[static_cast<std::size_t>(x)].m_bonds;
        const std::vector<int>& yBonds = m_graph.m_atoms[static_cast<std::size_t>(y)].m_bonds;
        // An end without a neighbour of its own ("C/C(=N)/C") or a cumulated end ("F/C=C=C/F", the outer
        // bonds of "F/C=C=C=C/F") gives the bond no configuration; the marks at its other end are then legal
        // and say nothing.
        auto bare = [&](const std::vector<int>& ends, int in) {
            if (ends.size() < 2) return true;
            for (int e : ends)
                if (e != in && bondAt(e).m_code == kLinearDouble) return true;
            return false;
        };
        const bool xBare = bare(xBonds, xIn), yBare = bare(yBonds, yIn);
        if (xBare || yBare) {
            for (int e : xBare ? yBonds : xBonds)
                if (isDirection(bondAt(e).m_code)) used.insert(e);
            if (xBare && yBare)
                for (int e : xBonds)
                    if (isDirection(bondAt(e).m_code)) used.insert(e);
            continue;
        }
        // The list has room for two ligands per end besides the double bond itself.
        if (xBonds.size() > 3 || yBonds.size() > 3) continue;
        std::vector<int> list;
        std::vector<std::size_t> a, b;
        for (int e : xBonds) {
            if (e == xIn) continue;
            if (isDirection(bondAt(e).m_code)) a.push_back(list.size());
            list.push_back(e);
        }
        if (list.size() < 2) list.push_back(-1);
        for (int e : yBonds) {
            if (e == yIn) continue;
            if (isDirection(bondAt(e).m_code)) b.push_back(list.size());
            list.push_back(e);
        }
        if (list.size() < 4) list.push_back(-1);
        // Marks at one end alone define no configuration and are not counted as used, so "F/C=CF"
        // is rejected by the last loop unless another double bond uses the mark.
        if (a.empty() || b.empty()) {
            bonds[d].m_ligands.clear();
            continue;
        }
        const LinearGraphBond& q = bondAt(list[a[0]]);
        const int n = OtherAtom(q, x);
        // True when the mark is read starting from the double-bond atom and not towards it. Atom
        // numbers follow the text, so a lower neighbour was written first; for ring closures the
        // relation turns round, because their mark is read from the closing atom.
        const bool xFlag = (n > x && !q.m_ringClosure) || (n < x && q.m_ringClosure);
        const LinearGraphBond& p = bondAt(list[b[0]]);
        const int m = OtherAtom(p, y);
        const bool yFlag = (m < y && !p.m_ringClosure) || (m > y && p.m_ringClosure);
        // Two marked bonds at one end must put their far atoms on opposite sides. A mark is read from the
        // bond's first atom, a ring closure's from the atom that closes it (its second).
        auto above = [](const LinearGraphBond& e, int end) {
            const bool away = (e.m_ringClosure ? e.m_atom2 : e.m_atom1) == end;
            return (e.m_code == kLinearUp) == away;
        };
        // "F/C(/Cl)=" is consistent, with fluorine below and chlorine above. "F/C(\Cl)=" puts both
        // below and is refused.
        if (a.size() == 2) {
            const LinearGraphBond& r = bondAt(list[a[1]]);
            if (above(q, x) == above(r, x)) throw ffSMILESError("bad double bond configuration");
            used.insert(r.m_index);
        }
        if (b.size() == 2) {
            const LinearGraphBond& s = bondAt(list[b[1]]);
            if (above(p, y) == above(s, y)) throw ffSMILESError("bad double bond configuration");
            used.insert(s.m_index);
        }
        used.insert(q.m_index);
        used.insert(p.m_index);
        // In "F/C=C/F" both codes are equal and neither flag is set, so t is true and the two
        // fluorines count as being on opposite sides. Each flag that is set means one mark was
        // read the other way round and reverses the result.
        bool t = q.m_code == p.m_code;
        if (xFlag) t = !t;
        if (yFlag) t = !t;
        // Brings the marked ligand to the front of its pair, since t compares just these two. For
        // ligands on the same side the second pair is then swapped: "F/C=C\F" gives 0, -1, -1, 2.
        if (a[0] == 1) std::swap(list[0], list[1]);
        if (b[0] == 3) std::swap(list[2], list[3]);
        if (!t) std::swap(list[2], list[3]);
        bonds[d].m_ligands = std::move(list);
    }
    // Bonds between aromatic atoms still carry their direction code at this point, so their marks
    // are checked too. One mark may serve two double bonds, as the middle one in "F/C=C/C=C/F"
    // does. A lone "C/C" ends here.
    for (const LinearGraphBond& bond : bonds)
        if (isDirection(bond.m_code) && !used.count(bond.m_index))
            throw ffSMILESError("bad double bond configuration");
}

} // namespace

// False for the elements that may be written bare, and for 0, which stands for the wildcard and
// for element lists. ParseAtomSymbol also depends on it to split letter pairs such as "Sc", so a
// change to this list changes how bare text is divided into atoms.
bool SMILESNeedsBracket(int element) {
    switch (element) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 15:
    case 16:
    case 17:
    case 35:
    case 53:
        return false;
    default:
        return true;
    }
}

// Takes a single line from the stream and parses it. An error in either constructor leaves as an
// exception, so the caller gets no half-filled parser.
SMILESParser::SMILESParser(std::istream& stream, char lineEnd) {
    TextLineReader reader(stream, lineEnd);
    Parse(reader.ReadLine());
}

SMILESParser::SMILESParser(std::string_view text) {
    Parse(text);
}

// The parser is itself the graph that the scanner fills. The element table has to be loaded before
// the first symbol is looked up.
void SMILESParser::Parse(std::string_view text) {
    hv::gPeriodicTable->EnsureLoaded();
    // The value -1 means that no such reaction part was found; Separator overwrites it when it
    // meets the arrows.
    m_firstAgentAtom = m_firstAgentBond = m_firstProductAtom = m_firstProductBond = -1;
    // Room for one atom and one bond per character, up to a bound: a long text grows the vectors as it goes.
    const std::size_t room = std::min<std::size_t>(text.size(), 1u << 16);
    m_atoms.reserve(m_atoms.size() + room);
    m_bonds.reserve(m_bonds.size() + room);
    {
        SMILESScanner scanner(*this);
        scanner.Scan(text);
    }
    // Runs after the scan because it needs the complete bond lists. A neutral carbon without
    // isotope is labelled "CH4" when it has no bonds and "C" when it stands between two double
    // bonds. The empty case is tested first, as allDouble stays true for an atom with no bonds.
    for (LinearGraphAtom& atom : m_atoms) {
        if (atom.m_element != 6 || atom.m_charge != 0 || atom.m_isotope != 0) continue;
        bool allDouble = true;
        for (int b : atom.m_bonds)
            if (m_bonds[static_cast<std::size_t>(b)].m_code != kLinearDouble) allDouble = false;
        if (atom.m_bonds.empty())
            atom.m_symbol = "CH4";
        else if (atom.m_bonds.size() == 2 && allDouble)
            atom.m_symbol = "C";
    }
}

// For reactions, checks that both atoms of a bond lie in the fragment whose range holds the bond.
// In "C1.C1>>CC" the closure bond is recorded in the second fragment, atoms 1 to 1, but starts at
// atom 0, so it is refused. Without reaction parts such a bond across a dot is allowed.
void LinearGraph::CheckFragmentBonds() const {
    if (!HasReactionParts()) return;
    for (int f = 0; f < FragmentCount(); ++f) {
        const int first = m_fragmentAtomStarts[static_cast<std::size_t>(f)];
        const int end = m_fragmentAtomStarts[static_cast<std::size_t>(f) + 1];
        for (int b = m_fragmentBondStarts[static_cast<std::size_t>(f)];
             b < m_fragmentBondStarts[static_cast<std::size_t>(f) + 1]; ++b) {
            const LinearGraphBond& bond = m_bonds[static_cast<std::size_t>(b)];
            if (bond.m_atom1 < first || bond.m_atom1 >= end || bond.m_atom2 < first || bond.m_atom2 >= end)
                throw ffSMILESError("ring closure joins separate components of a reaction");
        }
    }
}
