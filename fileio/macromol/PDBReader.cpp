#include "fileio/macromol/PDBReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "fileio/macromol/Hybrid36.h"
#include "hvutil/AtomNameElement.h"
#include "hvutil/TextUtil.h"
#include "platform/ReadReport.h"

namespace {

// Columns are 1-based and inclusive, as in the format's description; the line is padded to 80 characters.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    return line.substr(first - 1, last - first + 1);
}

char Column(std::string_view line, std::size_t column) {
    return line[column - 1];
}

// Leading blanks, an optional sign and the digits that follow; 0 without digits; saturates at the int range.
int IntField(std::string_view line, std::size_t first, std::size_t last) {
    std::size_t i = first - 1;
    const std::size_t end = last;
    while (i < end && line[i] == ' ')
        ++i;
    bool negative = false;
    if (i < end && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    if (end - i <= 9) {
        // Nine digits stay below the int range: no saturation on the way (the usual serial and number
        // fields).
        for (unsigned d; i < end && (d = static_cast<unsigned char>(line[i]) - unsigned{'0'}) <= 9; ++i)
            value = value * 10 + d;
    } else {
        for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) {
            value = value * 10 + (line[i] - '0');
            if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) value = -value;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// A serial or residue number: an integer field, or base 36 when the field starts with a letter (numbers past
// the field's decimal range, as large structures are written).
int NumberField(std::string_view line, std::size_t first, std::size_t last) {
    const char c = line[first - 1];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        const auto value = Hybrid36Decode(line.substr(first - 1, last - first + 1));
        return value ? static_cast<int>(*value) : 0;
    }
    return IntField(line, first, last);
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number written as digits with an optional point and fraction ("-12.345"), the way coordinates are,
// read from p up to the first character that does not belong to it; false for any other form (an
// exponent, no digits) or more than 15 digits. With at most 15 digits both the digits and the power of ten
// are exact doubles, so their quotient is the correctly rounded value, the one a full conversion gives.
bool PlainDecimal(const char* p, const char* end, double& value) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    const char* first = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    std::ptrdiff_t count = p - first, fraction = 0;
    if (p < end && *p == '.') {
        const char* point = ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        fraction = p - point;
        count += fraction;
    }
    if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E'))) return false;
    value = static_cast<double>(digits) / kExactPowersOfTen[fraction];
    if (negative) value = -value;
    return true;
}

// The usual coordinate field of eight columns, blanks, an optional minus and digits before a point in the
// fifth and three digits after it ("  -1.234"), read straight into `value`; false for any other form. The
// digits and the power of ten are those PlainDecimal takes, so the value is the one it gives.
bool CoordinateField(const char* p, const char* end, double& value) {
    if (end - p != 8 || p[4] != '.') return false;
    int i = 0;
    while (i < 4 && p[i] == ' ')
        ++i;
    const bool negative = i < 4 && p[i] == '-';
    if (negative) ++i;
    unsigned whole = 0;
    for (; i < 4; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        if (d > 9) return false;
        whole = whole * 10 + d;
    }
    const unsigned d5 = static_cast<unsigned char>(p[5]) - unsigned{'0'},
                   d6 = static_cast<unsigned char>(p[6]) - unsigned{'0'},
                   d7 = static_cast<unsigned char>(p[7]) - unsigned{'0'};
    if (d5 > 9 || d6 > 9 || d7 > 9) return false;
    value = static_cast<double>(((whole * 10 + d5) * 10 + d6) * 10 + d7) / 1e3;
    if (negative) value = -value;
    return true;
}

// Leading blanks, then a real number with optional sign, fraction and exponent; 0 when none (or not finite).
double RealField(std::string_view line, std::size_t first, std::size_t last) {
    const char* p = line.data() + first - 1;
    const char* end = line.data() + last;
    double value = 0.0;
    if (CoordinateField(p, end, value)) return value;
    while (p < end && *p == ' ')
        ++p;
    if (p < end && *p == '+') ++p;
    if (PlainDecimal(p, end, value)) return value;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a group's name is the text; the three characters of a residue name are compared in place.
bool SameName(const std::string& name, std::string_view text) {
    if (name.size() != text.size()) return false;
    return text.size() == 3 ? std::memcmp(name.data(), text.data(), 3) == 0 : name == text;
}

std::string DistanceText(double d) {
    return hv::DoubleToString(d);
}

} // namespace

// --- read state ---

PDBReadState::PDBReadState(PDBReader& owner, ExMacroMol& into) : reader(owner), target(into), model(&into) {
    tables.push_back(std::make_unique<ModelTables>(&into));
}

void PDBReadState::ModelTables::Add(int serial, ExAtom* atom) {
    if (!hashed) {
        if (ascending.empty() || serial > ascending.back().first) {
            ascending.emplace_back(serial, atom);
            return;
        }
        hashed = true;
        serials.reserve(ascending.size() * 2);
        for (const auto& entry : ascending)
            serials.emplace(entry);
        std::vector<std::pair<int, ExAtom*>>().swap(ascending);
    }
    serials.emplace(serial, atom);
}

ExAtom* PDBReadState::ModelTables::Find(int serial) const {
    if (hashed) {
        const auto it = serials.find(serial);
        return it == serials.end() ? nullptr : it->second;
    }
    const auto it = std::lower_bound(ascending.begin(), ascending.end(), serial,
                                     [](const auto& entry, int wanted) { return entry.first < wanted; });
    return it != ascending.end() && it->first == serial ? it->second : nullptr;
}

PDBReadState::ModelTables* PDBReadState::TablesOf(const ExGroup* of) {
    return const_cast<ModelTables*>(static_cast<const PDBReadState*>(this)->TablesOf(of));
}

// Atoms and residue bonding ask for one model many times in a row: the last answer is tried first, so that a
// file of many models does not pay a search through them per atom.
const PDBReadState::ModelTables* PDBReadState::TablesOf(const ExGroup* of) const {
    if (lastTables && lastTables->model == of) return lastTables;
    for (const auto& t : tables)
        if (t->model == of) return lastTables = t.get();
    return nullptr;
}

void PDBReadState::StartModel(int modelNumber) {
    auto* m = new ExMacroMol();
    m->number = modelNumber;
    target.AddChild(m);
    tables.push_back(std::make_unique<ModelTables>(m));
    model = m;
    chain = nullptr;
    residue = nullptr;
}

ExGroup* PDBReadState::GetResidue(char chainId, int resNumber, char insertion, std::string_view name,
                                  bool hetero) {
    if (name.size() == 3 &&
        (std::memcmp(name.data(), "HOH", 3) == 0 || std::memcmp(name.data(), "SO4", 3) == 0)) {
        // Solvent stays outside the chains, each molecule a group of its own that keeps its residue number
        // and insertion code (one shared group would lose them, and a save would write every water as one
        // residue).
        chain = nullptr;
        if (!model) StartModel(0);
        if (residue && residue->parent == model && residue->name == name && residue->number == resNumber &&
            residue->insertionCode == insertion && solventChain == chainId)
            return residue;
        solventChain = chainId;
        residue = model->Add(std::make_unique<ExGroup>(std::string(name), resNumber, insertion));
        residue->numbered = true;
        if (chainId != ' ') residue->values.SetText(kSolventChainValue, std::string(1, chainId), true);
        return residue;
    }
    if (!model) StartModel(0);
    if (!chain || chain->Identifier() != chainId) {
        chain = model->FindChildChain(chainId);
        if (!chain) chain = model->Add(std::make_unique<ExChain>(chainId));
        residue = nullptr;
    }
    if (residue && residue->number == resNumber && residue->insertionCode == insertion) {
        if (SameName(residue->name, name)) return residue;
        auto group = std::make_unique<ExGroup>(std::string(name), resNumber, insertion);
        group->numbered = true;
        residue = hetero ? residue->Add(std::move(group)) : chain->Add(std::move(group));
    } else {
        residue = chain->Add(std::make_unique<ExGroup>(std::string(name), resNumber, insertion));
        residue->numbered = true;
    }
    // A hetero group keeps its chain: the model may move its atoms out of the chain, and a save writes them
    // back in it.
    if (hetero && chainId != ' ') residue->values.SetText(kSolventChainValue, std::string(1, chainId), true);
    return residue;
}

ExGroup* PDBReadState::FindResidue(char chainId, int resNumber, char insertion, std::string_view name) const {
    if (!model) return nullptr;
    ExChain* c = model->FindChildChain(chainId);
    if (!c) return nullptr;
    ExGroup* g = c->FindChildGroup(resNumber, insertion);
    return g && g->name == name ? g : nullptr;
}

void PDBReadState::RegisterAtom(ExAtom* atom) {
    if (ModelTables* t = TablesOf(model)) t->Add(atom->number, atom);
}

bool PDBReadState::MakeConectBonds(int a, int b) {
    bool made = false;
    const std::int64_t key = BondedPairKey(a, b);
    for (auto& t : tables) {
        ExAtom* first = t->Find(a);
        ExAtom* second = t->Find(b);
        if (!first || !second) continue;
        const int listed = ++t->listings[static_cast<std::int64_t>(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b))];
        if (!t->bonded.insert(key).second) {
            const auto bonded = t->bondOfPair.find(key);
            if (listed <= 3 && bonded != t->bondOfPair.end() && bonded->second->core.m_order < listed)
                bonded->second->core.m_order = listed;
            continue;
        }
        auto* bond = new ExBond(first, second, 1);
        t->bondOfPair.emplace(key, bond);
        ExChain* chainA = first->parent
                              ? (first->parent->GetKind() == kExChain ? static_cast<ExChain*>(first->parent)
                                                                      : first->parent->GetChain())
                              : nullptr;
        ExChain* chainB = second->parent
                              ? (second->parent->GetKind() == kExChain ? static_cast<ExChain*>(second->parent)
                                                                       : second->parent->GetChain())
                              : nullptr;
        if (first->parent && first->parent == second->parent)
            first->parent->AddChild(bond);
        else if (chainA && chainA == chainB)
            chainA->AddChild(bond);
        else
            t->model->AddChild(bond);
        const double length = first->DistanceTo(*second);
        if (length > 2.15)
            reader.AddMessage("(CONNECT) Bond length is unusally long: " + DistanceText(length) + " " +
                              hv::IntToString(a) + "-" + hv::IntToString(b));
        made = true;
    }
    return made;
}

bool PDBReadState::HoldsPair(int a, int b) const {
    for (const auto& t : tables)
        if (t->Find(a) && t->Find(b)) return true;
    return false;
}

bool PDBReadState::HoldsSerial(int a) const {
    for (const auto& t : tables)
        if (t->Find(a)) return true;
    return false;
}

bool PDBReadState::IsBonded(const ExGroup* of, const ExAtom* a, const ExAtom* b) const {
    const ModelTables* t = TablesOf(of);
    return t && !t->bonded.empty() && t->bonded.count(BondedPairKey(a->number, b->number)) != 0;
}

// --- elements ---

int PDBReader::DeduceElement(const std::string& atomName, const std::string& elementField,
                             const std::string& residueName) {
    return hv::ElementOfAtomRecord(elementField, atomName, residueName);
}

void PDBReader::ResolveUnknownElements(ExGroup& group) {
    for (ExObject* child : group.Children()) {
        if (child->GetKind() >= kExGroup) {
            ResolveUnknownElements(*static_cast<ExGroup*>(child));
        } else if (child->GetKind() == kExAtom) {
            const auto* atom = static_cast<const ExAtom*>(child);
            // Names with Q in column 14 are the pseudo-atoms of NMR entries: no element is due.
            if (atom->Element() == 0 && !(atom->name.size() > 1 && atom->name[1] == 'Q'))
                AddMessage("Unknown atom: atom id=" + hv::IntToString(atom->number) +
                           " atom name=" + atom->name);
        }
    }
}

// --- records ---

// The group of one alternate location in its residue, made on first use.
ExGroup* PDBReader::AlternateGroup(ExGroup& residue, char altLoc, char chainId) {
    return AlternateLocationGroup(residue, altLoc, chainId, alternateGroups);
}

bool PDBReader::ReadAtom(std::string_view line, bool hetero) {
    const int serial = NumberField(line, 7, 11);
    const std::string_view atomName = Columns(line, 13, 16);
    const char altLoc = Column(line, 17);
    const std::string_view residueName = Columns(line, 18, 20);
    const char chainId = Column(line, 22);
    const int residueNumber = NumberField(line, 23, 26);
    const char insertion = Column(line, 27);
    const double x = RealField(line, 31, 38), y = RealField(line, 39, 46), z = RealField(line, 47, 54);
    std::string_view elementField;
    if (!IsDigit(Column(line, 77)) && !IsDigit(Column(line, 78))) elementField = Columns(line, 77, 78);

    ExGroup* group = nullptr;
    if (altLoc == ' ') {
        group = state->GetResidue(chainId, residueNumber, insertion, residueName, hetero);
    } else if (ExGroup* residue = state->FindResidue(chainId, residueNumber, insertion, residueName)) {
        group = AlternateGroup(*residue, altLoc, chainId);
    } else {
        group = state->GetResidue(chainId, residueNumber, insertion, residueName, hetero);
        if (group && StoredAltLocOf(*group) == ' ') {
            group->values.SetText(kAltLocValue, std::string(1, altLoc), true);
        } else if (group && StoredAltLocOf(*group) != altLoc) {
            // A further location of a residue outside the chains (a water): a group of its own in the
            // residue, as in a chain.
            group = AlternateGroup(*group, altLoc, chainId);
        }
    }
    if (!group) {
        errorText = "Cannot find a group.";
        return false;
    }
    // A group is a hetero group while all its atom records are HETATM records.
    const auto& members = group->Children();
    const bool firstAtom = std::none_of(members.begin(), members.end(),
                                        [](const ExObject* child) { return child->GetKind() == kExAtom; });
    group->hetero = hetero && (firstAtom || group->hetero);
    auto* atom = new ExAtom(atomName);
    atom->number = serial;
    // The element depends on these fields alone, and a protein repeats few combinations of them.
    char key[10] = {};
    std::memcpy(key, atomName.data(), 4);
    std::memcpy(key + 4, elementField.empty() ? "  " : elementField.data(), 2);
    std::memcpy(key + 6, residueName.data(), 3);
    static_assert(sizeof key == ElementKey::kSize);
    if (const int* known = elementOfFields.Find(ElementKey(key))) {
        atom->core.m_type = *known;
    } else {
        const int element =
            DeduceElement(std::string(atomName), std::string(elementField), std::string(residueName));
        elementOfFields.Insert(ElementKey(key), element);
        atom->core.m_type = element;
    }
    atom->core.m_xyz.Set(x, y, z);
    // The formal charge of columns 79-80: a digit and its sign ("1-", "2+").
    const char magnitude = Column(line, 79), sign = Column(line, 80);
    if (IsDigit(magnitude) && (sign == '+' || sign == '-'))
        atom->core.m_charge = (sign == '-' ? -1 : 1) * (magnitude - '0');
    group->AddChild(atom);
    state->RegisterAtom(atom);
    return true;
}

void PDBReader::ReadConect(std::string_view line) {
    const int first = NumberField(line, 7, 11);
    for (std::size_t column = 12; column <= 52; column += 5) {
        const int partner = NumberField(line, column, column + 4);
        if (partner == 0) break;
        if (state->MakeConectBonds(first, partner)) continue;
        AddMessage("Cannot create bond between: " + hv::IntToString(first) + "-" + hv::IntToString(partner));
        // A pair listed from both ends is bonded already; a pair without atoms is a bond lost.
        if (state->HoldsPair(first, partner)) continue;
        const std::string bond = "CONECT bond " + hv::IntToString(first) + "-" + hv::IntToString(partner);
        const int missing = state->HoldsSerial(first) ? partner : first;
        AddNote(state->HoldsSerial(missing)
                    ? "the " + bond + " is left out: its atoms lie in different models"
                    : LeftOutBondText(bond, "serial", hv::IntToString(missing)));
    }
}

void PDBReader::ReadModres(std::string_view line) {
    PDBModresRecord record;
    record.name = Columns(line, 13, 15);
    record.chain = Column(line, 17);
    record.number = NumberField(line, 19, 22);
    record.insertion = Column(line, 23);
    record.standardName = Columns(line, 25, 27);
    if (record.number != 0 && record.name != "   " && record.standardName != "   ")
        modifiedResidues.push_back(std::move(record));
}

namespace {

// Where one end of a HELIX or SHEET record stands: residue name (three columns), chain, number, insertion
// code.
struct SegmentEndColumns {
    std::size_t name, chain, numberFirst, numberLast, insertion;
};

void ReadSegmentEnds(std::string_view line, SegmentEndColumns start, SegmentEndColumns end,
                     PDBSegmentRecord& r) {
    r.startName = Columns(line, start.name, start.name + 2);
    r.startChain = Column(line, start.chain);
    r.startNumber = NumberField(line, start.numberFirst, start.numberLast);
    r.startInsertion = Column(line, start.insertion);
    r.endName = Columns(line, end.name, end.name + 2);
    r.endChain = Column(line, end.chain);
    r.endNumber = NumberField(line, end.numberFirst, end.numberLast);
    r.endInsertion = Column(line, end.insertion);
}

} // namespace

bool PDBReader::KeepSegment(const PDBSegmentRecord& r) {
    if (r.startChain == r.endChain) return true;
    AddMessage("Chain IDs of the beginning and ending residues are different: line " +
               hv::IntToString(lineNumber));
    return false;
}

void PDBReader::ReadHelix(std::string_view line) {
    PDBHelixRecord r;
    r.serial = IntField(line, 8, 10);
    r.identifier = Columns(line, 12, 14);
    r.lineNumber = lineNumber;
    ReadSegmentEnds(line, {16, 20, 22, 25, 26}, {28, 32, 34, 37, 38}, r);
    if (KeepSegment(r)) helices.push_back(std::move(r));
}

void PDBReader::ReadSheet(std::string_view line) {
    const std::string sheet(Columns(line, 12, 14));
    std::vector<PDBStrandRecord>& strands = sheets[sheet];
    PDBStrandRecord r;
    r.serial = IntField(line, 8, 10);
    r.identifier = sheet;
    r.lineNumber = lineNumber;
    ReadSegmentEnds(line, {18, 22, 23, 26, 27}, {29, 33, 34, 37, 38}, r);
    if (KeepSegment(r)) strands.push_back(std::move(r));
}

void PDBReader::ReadHeader(std::string_view line) {
    AddHeaderValue("classification", Columns(line, 11, 50));
    AddHeaderValue("deposition date", Columns(line, 51, 59));
    AddHeaderValue("pdbid", Columns(line, 63, 66));
}

void PDBReader::AddHeaderValue(const std::string& name, std::string_view text) {
    const std::string trimmed = TrimBlanks(text);
    if (trimmed.empty()) return;
    if (INameValue* existing = target->values.GetValue(name)) {
        if (existing->GetType() == kNameValueString)
            static_cast<NameValue<std::string>*>(existing)->value += trimmed;
        return;
    }
    target->values.SetText(name, trimmed, false);
}

// --- the read ---

ExMacroMol* PDBReader::Read(ExMacroMol* into) {
    if (!ExReader::Read(into)) return nullptr;
    state = std::make_unique<PDBReadState>(*this, *into);
    helices.clear();
    sheets.clear();
    modifiedResidues.clear();
    alternateGroups.clear();

    struct HeaderField {
        const char* record;
        const char* name;
        std::size_t first;
    };
    static const HeaderField kHeaderFields[] = {
        {"TITLE ", "title", 11},    {"COMPND", "compound", 11},   {"SOURCE", "source", 11},
        {"KEYWDS", "keywords", 11}, {"EXPDTA", "experiment", 11}, {"AUTHOR", "author", 11},
        {"JRNL  ", "journal", 13},
    };

    std::string_view line;
    // A file cut short ends inside its atom records, without an END record: the atoms read stand, and a
    // note says where the file stops.
    bool ended = false;
    int lastAtomLine = 0;
    while (!stream.eof()) {
        if (!ReadLineView(line, 80)) {
            errorText = "Read failed";
            return nullptr;
        }
        const std::string_view record(line.data(), 6);
        if (record != "      ") lastAtomLine = 0;
        if (record == "ATOM  " || record == "HETATM") {
            lastAtomLine = lineNumber;
            if (lastLineLength < 54) {
                AddNote("the atom record is cut short before the end of its coordinates "
                        "(column 54): the atom is left out");
                continue;
            }
            if (!ReadAtom(line, record[0] == 'H')) return nullptr;
        } else if (record == "ANISOU" || record == "SIGATM" || record == "SIGUIJ") {
            lastAtomLine = lineNumber;
        } else if (record.substr(0, 3) == "END" && record != "ENDMDL") {
            ended = true;
        } else if (record == "CONECT") {
            ReadConect(line);
        } else if (record == "TER   ") {
            state->EndChain();
        } else if (record == "MODRES") {
            ReadModres(line);
        } else if (record == "HELIX ") {
            ReadHelix(line);
        } else if (record == "SHEET ") {
            ReadSheet(line);
        } else if (record == "MODEL ") {
            state->StartModel(IntField(line, 11, 14));
        } else if (record == "ENDMDL") {
            state->EndModel();
        } else if (record == "HEADER") {
            ReadHeader(line);
        } else {
            for (const HeaderField& f : kHeaderFields)
                if (record == f.record) {
                    AddHeaderValue(f.name, Columns(line, f.first, 70));
                    break;
                }
        }
    }
    if (!ended && lastAtomLine > 0) {
        lineNumber = lastAtomLine;
        AddNote("the file ends here, inside its atom records and without an END record: it looks cut short, "
                "and the atoms after this line are missing");
    }
    lineNumber = -1;
    if (into->Children().empty() && into->values.IsEmpty()) return nullptr;
    KeepRecordKinds(*into);
    ApplyModifiedResidues();
    MergeAlternateLocations();
    ResolveUnknownElements(*into);
    ApplySecondaryStructure();
    DissolveBlankChains();
    if (!BondResidues(*into)) return nullptr;
    OrderLigandBonds(*into);
    return into;
}

std::vector<ExGroup*> PDBReader::ModelsThenTarget() const {
    std::vector<ExGroup*> models;
    for (ExObject* child : target->Children())
        if (child->GetKind() == kExMacroMol) models.push_back(static_cast<ExGroup*>(child));
    models.push_back(target);
    return models;
}

void PDBReader::KeepRecordKinds(ExGroup& group) {
    bool atoms = false;
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExAtom) atoms = true;
        if (child->GetKind() >= kExGroup) KeepRecordKinds(*static_cast<ExGroup*>(child));
    }
    if (atoms && group.GetKind() == kExGroup && group.hetero == IsAtomRecordName(group.name))
        group.values.SetText(kRecordKindValue, group.hetero ? "HETATM" : "ATOM", true);
}

void PDBReader::ApplyModifiedResidues() {
    for (ExGroup* model : ModelsThenTarget())
        for (const PDBModresRecord& r : modifiedResidues) {
            ExChain* chain = model->FindChildChain(r.chain);
            if (!chain) continue;
            ExGroup* g = chain->FindChildGroup(r.number, r.insertion);
            if (g && g->name == r.name) g->name = r.standardName;
        }
}

void PDBReader::MergeAlternateLocations() {
    ::MergeAlternateLocations(alternateGroups);
}

void PDBReader::ApplySecondaryStructure() {
    if (helices.empty() && sheets.empty()) {
        target->hasSecondaryStructure = false;
        AddMessage("There is no secondary-structure information recorded.");
        return;
    }
    target->hasSecondaryStructure = true;
    for (ExGroup* model : ModelsThenTarget()) {
        for (const PDBHelixRecord& h : helices)
            MarkSecondaryStructure(*model, h, 'H');
        for (const auto& sheet : sheets)
            for (const PDBStrandRecord& s : sheet.second)
                MarkSecondaryStructure(*model, s, 'S');
    }
}

void PDBReader::MarkSecondaryStructure(ExGroup& model, const PDBSegmentRecord& r, char code) {
    ExChain* chain = model.FindChildChain(r.startChain);
    if (!chain) return;
    const int start = chain->IndexOfChildGroup(r.startNumber, r.startInsertion);
    const int end = chain->IndexOfChildGroup(r.endNumber, r.endInsertion);
    if (start < 0 && end < 0) return;
    if (start < 0 || end < 0) {
        AddMessage("Wrong group ID: line " + hv::IntToString(r.lineNumber));
        return;
    }
    const auto& children = chain->Children();
    if (static_cast<ExGroup*>(children[static_cast<std::size_t>(start)])->name != r.startName ||
        static_cast<ExGroup*>(children[static_cast<std::size_t>(end)])->name != r.endName) {
        AddMessage("Residue names conflict: line " + hv::IntToString(r.lineNumber));
        return;
    }
    for (int i = std::min(start, end); i <= std::max(start, end); ++i)
        if (children[static_cast<std::size_t>(i)]->GetKind() >= kExGroup)
            static_cast<ExGroup*>(children[static_cast<std::size_t>(i)])->ssCode = code;
}

void PDBReader::DissolveBlankChains() {
    for (ExGroup* model : ModelsThenTarget()) {
        std::vector<ExObject*> chains;
        if (model->GetChildrenOfKind(chains, kExChain) < 2) continue;
        for (ExObject* c : chains) {
            auto* chain = static_cast<ExChain*>(c);
            if (chain->Identifier() != ' ') continue;
            chain->MoveChildrenTo(*model);
            model->RemoveChild(chain, true);
        }
    }
}
