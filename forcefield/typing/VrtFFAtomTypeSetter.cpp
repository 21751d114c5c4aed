/*
 * Reads force-field atom types and environment patterns from XML, ranks the patterns, gives a
 * model's atoms their types, and writes the definitions back or to a log. Loading fills types_,
 * indexed by row number, and lces_, both owned by the object; typesByName_ and symbolIndex_ only
 * point into them. The calls go in order: load, SortLCEs, BuildSymbolIndex, TypeAtoms. TypeAtoms
 * sees only the index and takes the first match, so the order of lces_ when the index is built
 * decides which type wins.
 */
#include "forcefield/typing/VrtFFAtomTypeSetter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "hvutil/TextUtil.h"
#include "hvutil/XmlDoc.h"
#include "parameters/DataFolderSearch.h"
#include "parameters/ParameterSet.h"

namespace {

// A definitions document is a few hundred patterns; anything far larger is not one.
constexpr std::size_t kLargestDefinitionsDocument = 16u << 20;

// The order-set flags of a pattern bond and the codes they stand for.
struct OrderFlag {
    const char* attribute;
    int code;
};
// Shared by ReadEnvironment and WriteEnvironment, so that both use the same attribute for a code.
// A code without an entry here, such as 5, is not written.
constexpr OrderFlag kOrderFlags[] = {{"mw", 0}, {"m1", 1}, {"m2", 2}, {"m3", 3}, {"m4", 4}, {"md", 6}};

int ReadNumber(const CXmlNode& node, const char* attribute) {
    return hv::ParseInt(node.GetAttribute(attribute).c_str());
}

// One environment from its "LCE" element; null when the pattern cannot be right: too many atoms, or a bond
// that does not join two different atoms of it.
std::unique_ptr<VrtFFAtomTypeLCE> ReadEnvironment(const CXmlNode& lceNode) {
    auto lce = std::make_unique<VrtFFAtomTypeLCE>();
    const int count = lceNode.GetChildCount();
    int i = 0;
    for (; i < count && lceNode.GetChildAt(i)->GetName() == "a"; ++i) {
        if (lce->GetNumAtoms() >= VrtFFAtomTypeSetter::kMaxPatternAtoms) return nullptr;
        const CXmlNode& a = *lceNode.GetChildAt(i);
        VrtLCEAtom* atom = lce->AddAtom();
        // The emptiness tests here and below keep "not given" apart from a written 0: without the
        // attribute the atom keeps its default, with "0" the value is set.
        if (!a.GetAttribute("un").empty()) atom->SetSerialNumber(ReadNumber(a, "un"));
        atom->SetSymbol(a.GetAttribute("s"));
        std::istringstream list(a.GetAttribute("el"));
        // Repeated spaces give empty pieces, which are skipped: "N  O" adds just N and O.
        for (std::string piece; std::getline(list, piece, ' ');)
            if (!piece.empty()) atom->AddListElement(piece);
        if (!a.GetAttribute("c").empty()) atom->SetFormalCharge(ReadNumber(a, "c"));
        if (!a.GetAttribute("rt").empty()) atom->SetRingState(ReadNumber(a, "rt"));
        if (!a.GetAttribute("rs").empty()) atom->SetRingSize(ReadNumber(a, "rs"));
    }
    const int atoms = lce->GetNumAtoms();
    for (; i < count && lceNode.GetChildAt(i)->GetName() == "b"; ++i) {
        const CXmlNode& b = *lceNode.GetChildAt(i);
        // Bond ends are zero-based positions among the atoms just read, not their "n" attributes,
        // which are not consulted. With three atoms the valid ends are 0 to 2, so a1="3" rejects
        // the pattern.
        const int a1 = ReadNumber(b, "a1"), a2 = ReadNumber(b, "a2");
        if (a1 < 0 || a1 >= atoms || a2 < 0 || a2 >= atoms || a1 == a2) return nullptr;
        // At most 4 * 64 = 256 bonds for a pattern; the 257th rejects it.
        if (lce->GetNumBonds() >= 4 * VrtFFAtomTypeSetter::kMaxPatternAtoms) return nullptr;
        VrtLCEBond* bond = lce->AddBond(lce->GetLCEAtom(a1), lce->GetLCEAtom(a2));
        bond->SetOrder(ReadNumber(b, "o"));
        bond->SetDelocalized(b.GetAttribute("d") == "1");
        for (const OrderFlag& flag : kOrderFlags)
            if (b.GetAttribute(flag.attribute) == "1") bond->AllowOrder(flag.code);
    }
    return lce;
}

struct TypeRecord {
    int row;
    std::string name;
    int functionalType;
};

// Mirrors ReadEnvironment: atoms before bonds, and optional attributes left out at their zero
// value. "lceNum" and "n" are informative only, since the reader goes by position.
void WriteEnvironment(CXmlNode& parent, const VrtFFAtomTypeLCE& lce, int position) {
    CXmlNode* node = parent.AddChild("LCE");
    node->SetAttribute("lceNum", hv::IntToString(position));
    for (int j = 0; j < lce.GetNumAtoms(); ++j) {
        const VrtLCEAtom& atom = *lce.GetLCEAtom(j);
        CXmlNode* a = node->AddChild("a");
        a->SetAttribute("n", hv::IntToString(j));
        if (atom.GetSerialNumber() > 0) a->SetAttribute("un", hv::IntToString(atom.GetSerialNumber()));
        a->SetAttribute("s", atom.GetSymbol());
        std::string list;
        for (const std::string& symbol : atom.GetElementList())
            list += (list.empty() ? "" : " ") + symbol;
        if (!list.empty()) a->SetAttribute("el", list);
        if (atom.GetRingState() != 0) a->SetAttribute("rt", hv::IntToString(atom.GetRingState()));
        // The ring size is kept whatever the ring state: a pattern may ask for a ring size alone.
        if (atom.GetRingSize() != 0) a->SetAttribute("rs", hv::IntToString(atom.GetRingSize()));
        if (atom.GetFormalCharge() != 0) a->SetAttribute("c", hv::IntToString(atom.GetFormalCharge()));
    }
    for (int j = 0; j < lce.GetNumBonds(); ++j) {
        const VrtLCEBond& bond = *lce.GetLCEBond(j);
        CXmlNode* b = node->AddChild("b");
        // The reader resolves these as positions in the "a" list, so an atom's index must equal
        // its place in the loop above.
        b->SetAttribute("a1", hv::IntToString(bond.GetAtom1()->GetIndex()));
        b->SetAttribute("a2", hv::IntToString(bond.GetAtom2()->GetIndex()));
        b->SetAttribute("o", hv::IntToString(bond.GetOrder()));
        if (bond.IsDelocalized()) b->SetAttribute("d", "1");
        for (const OrderFlag& flag : kOrderFlags)
            if (bond.GetAllowedOrders().IsMember(flag.code)) b->SetAttribute(flag.attribute, "1");
    }
}

struct SpecificityCounts {
    int heavy = 0, genericInner = 0, nonCarbon = 0, hydrogens = 0;
};

// Counts what IsMoreSpecificLCE compares. An "L" with an element list is no wildcard here: it goes
// to the last branch and counts as a heavy atom other than carbon. A chain R-C-R has one heavy
// atom, the carbon; C-R-C has three, one of them also an inner wildcard.
SpecificityCounts CountSpecificity(const VrtFFAtomTypeLCE& lce) {
    SpecificityCounts n;
    for (int i = 0; i < lce.GetNumAtoms(); ++i) {
        const VrtLCEAtom& atom = *lce.GetLCEAtom(i);
        const std::string& s = atom.GetSymbol();
        if (s == "H") {
            ++n.hydrogens;
        } else if (s == "R" || (s == "L" && !atom.HasElementList())) {
            // A terminal wildcard stands for anything and adds nothing; an inner one holds atoms apart.
            if (atom.GetNumBonds() > 1) {
                ++n.heavy;
                ++n.genericInner;
            }
        } else {
            ++n.heavy;
            if (s != "C") ++n.nonCarbon;
        }
    }
    return n;
}

} // namespace

// Compares the counts one after another, the first difference deciding. C-O-H against C-C: both
// have 2 heavy atoms and no inner wildcard, but 1 atom other than carbon against 0, so C-O-H is
// the more specific. Equal counts give false both ways, which the sort's strict ordering requires.
bool IsMoreSpecificLCE(const VrtFFAtomTypeLCE& a, const VrtFFAtomTypeLCE& b) {
    const SpecificityCounts x = CountSpecificity(a), y = CountSpecificity(b);
    if (x.heavy != y.heavy) return x.heavy > y.heavy;
    if (x.genericInner != y.genericInner) return x.genericInner < y.genericInner;
    if (x.nonCarbon != y.nonCarbon) return x.nonCarbon > y.nonCarbon;
    return x.hydrogens > y.hydrogens;
}

// The list starts with the null entry for row 0, so a row number is its own index and
// GetNumAtomTypes, the size less one, starts at 0.
VrtFFAtomTypeSetter::VrtFFAtomTypeSetter(const VrtFFAtomTyper* typerKey)
    : typerKey_(typerKey), types_(1, nullptr) {}

// Frees through the owning lists alone; the name map and the symbol index hold the same pointers
// and must not delete them.
VrtFFAtomTypeSetter::~VrtFFAtomTypeSetter() {
    for (std::size_t i = 1; i < types_.size(); ++i)
        delete types_[i];
    for (VrtFFAtomTypeLCE* lce : lces_)
        delete lce;
}

// Puts a type in its row, growing the list with null entries as needed. The row must not be
// negative; LoadDefinitions passes only 1 to kMaxRow. A second definition of a row replaces the
// first.
void VrtFFAtomTypeSetter::PutType(int row, const std::string& name, int functionalType) {
    if (types_.size() < static_cast<std::size_t>(row) + 1)
        types_.resize(static_cast<std::size_t>(row) + 1, nullptr);
    // Taken after the resize, which may move the list's storage and would leave an earlier
    // reference dangling.
    VrtFFAtomType*& slot = types_[static_cast<std::size_t>(row)];
    if (slot) {
        // The replaced type goes, and with it every name that led to it.
        for (auto it = typesByName_.begin(); it != typesByName_.end();)
            it = it->second == slot ? typesByName_.erase(it) : std::next(it);
        delete slot;
    }
    slot = new VrtFFAtomType(name, row, functionalType);
    // emplace does not overwrite: when another row already has this name, FindAtomType keeps
    // giving that row's type.
    typesByName_.emplace(name, slot);
}

bool VrtFFAtomTypeSetter::LoadDefinitions(std::istream& in, const std::string& source) {
    // Brings its own leading space, so the message reads "definitions types.xml: ..." with a
    // source and "definitions: ..." without one.
    const std::string named = source.empty() ? std::string() : " " + source;
    auto fail = [&](const std::string& why) {
        lastError_ = "Cannot read atom-type definitions" + named + ": " + why;
        return false;
    };
    std::string text;
    char buffer[65536];
    // The last block is usually short and makes read fail, so gcount is what keeps the tail of the
    // document.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so memory stays within one buffer of the 16 MiB limit however
        // long the stream is.
        if (text.size() > kLargestDefinitionsDocument) return fail("the document is too large");
    }
    CXmlDoc doc;
    std::istringstream textIn(text);
    if (!doc.Load(textIn))
        return fail(doc.GetErrorText().empty() ? "not an XML document" : doc.GetErrorText());
    const CXmlNode* root = doc.GetRoot();
    if (!root || root->GetName() != "AtomTypeDefinitions")
        return fail("the root is not \"AtomTypeDefinitions\"");
    // The two tables are found by position, not by name, so SaveDefinitions must write them in
    // this order.
    const CXmlNode* table = root->GetChildAt(0);
    const CXmlNode* typeTable = root->GetChildAt(1);
    if (!table || table->GetName() != "LCETable") return fail("its first element is not \"LCETable\"");
    if (!typeTable || typeTable->GetName() != "AtomTypeTable")
        return fail("its second element is not \"AtomTypeTable\"");

    // Everything is read aside first, so that a document that fails leaves the typer as it was.
    std::vector<std::unique_ptr<VrtFFAtomTypeLCE>> lces;
    for (int i = 0; i < table->GetChildCount(); ++i) {
        const CXmlNode& node = *table->GetChildAt(i);
        if (node.GetName() != "LCE") continue;
        if (auto lce = ReadEnvironment(node)) lces.push_back(std::move(lce));
    }
    std::vector<TypeRecord> records;
    for (int i = 0; i < typeTable->GetChildCount(); ++i) {
        const CXmlNode& node = *typeTable->GetChildAt(i);
        if (node.GetName() != "AT") continue;
        const int row = ReadNumber(node, "d");
        // Row 0 is the list's empty first entry; rows beyond the limit would only allocate.
        if (row <= 0 || row > kMaxRow) continue;
        records.push_back({row, node.GetAttribute("n"), ReadNumber(node, "f")});
    }

    // Makes room for at least as many entries as the table has children, capped at the highest row
    // allowed. PutType grows the list further for sparse rows: with rows 1, 2 and 7, three entries
    // are made here and eight exist in the end.
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(typeTable->GetChildCount()),
                                                     static_cast<std::size_t>(kMaxRow) + 1);
    if (types_.size() < listed) types_.resize(listed, nullptr);
    // In document order, so the later of two records for one row stays.
    for (const TypeRecord& r : records)
        PutType(r.row, r.name, r.functionalType);
    // Ownership passes to lces_. The patterns are appended after those already loaded, so several
    // documents add up and SortLCEs must run over the whole list.
    for (auto& lce : lces)
        lces_.push_back(lce.release());
    lastError_.clear();
    return true;
}

bool VrtFFAtomTypeSetter::LoadDefinitionsFile(const std::string& path) {
    std::ifstream in(compat::fs::ToNativePath(compat::text::Widen(path)), std::ios::binary);
    if (!in) {
        lastError_ = "Cannot read atom-type definitions " + path + ": the file cannot be opened";
        return false;
    }
    // The path goes along as the source, so that a parse failure names the file too.
    return LoadDefinitions(in, path);
}

// Writes the environments in their present order, which after SortLCEs is the sorted one.
bool VrtFFAtomTypeSetter::SaveDefinitions(std::ostream& out) const {
    CXmlDoc doc;
    CXmlNode* root = doc.CreateRoot("AtomTypeDefinitions");
    CXmlNode* table = root->AddChild("LCETable");
    for (std::size_t i = 0; i < lces_.size(); ++i)
        WriteEnvironment(*table, *lces_[i], static_cast<int>(i));
    CXmlNode* typeTable = root->AddChild("AtomTypeTable");
    for (const VrtFFAtomType* type : types_) {
        // Empty rows are skipped, so "d" carries each type's row and gaps survive a reload.
        if (!type) continue;
        CXmlNode* at = typeTable->AddChild("AT");
        at->SetAttribute("n", type->GetName());
        at->SetAttribute("d", hv::IntToString(type->GetRow()));
        at->SetAttribute("f", hv::IntToString(type->GetFunctionalType()));
    }
    return doc.Write(out);
}

void VrtFFAtomTypeSetter::SortLCEs() {
    // Ties keep their order read, so that the same definitions always type alike.
    std::stable_sort(lces_.begin(), lces_.end(), [](const VrtFFAtomTypeLCE* a, const VrtFFAtomTypeLCE* b) {
        return IsMoreSpecificLCE(*a, *b);
    });
}

// Run it after SortLCEs: each symbol's candidates keep the order lces_ has now, and a later sort
// does not reorder them. A pattern with two typed atoms gives two candidates, each tried as the
// atom to be typed.
void VrtFFAtomTypeSetter::BuildSymbolIndex() {
    for (const VrtFFAtomTypeLCE* lce : lces_)
        for (int i = 0; i < lce->GetNumAtoms(); ++i) {
            const VrtLCEAtom* atom = lce->GetLCEAtom(i);
            if (atom->GetSerialNumber() > 0) symbolIndex_[atom->GetSymbol()].emplace_back(lce, atom);
        }
}

void VrtFFAtomTypeSetter::TypeAtoms(VrtFFModel& model) const {
    for (int i = 0; i < model.GetNumAtoms(); ++i) {
        VrtAtom* atom = model.GetAtom(i);
        VrtFFAtomType* type = nullptr;
        // Only patterns whose typed atom has exactly this symbol are tried; an atom with no such
        // entry gets null.
        auto found = symbolIndex_.find(atom->GetSymbol());
        if (found != symbolIndex_.end())
            for (const Candidate& c : found->second)
                if (MatchEnvironment(
                        *c.first, *c.second, model, *atom,
                        std::vector<int>(static_cast<std::size_t>(c.first->GetNumAtoms()), -1))) {
                    // A type mark that names no row gives no type.
                    type = GetAtomType(c.second->GetSerialNumber());
                    // Ends the search even when the row gave no type; less specific patterns are
                    // not tried instead.
                    break;
                }
        // Called for null as well, so a type recorded by an earlier pass does not linger.
        model.SetAtomType(typerKey_, atom, type);
    }
}

VrtFFAtomType* VrtFFAtomTypeSetter::FindAtomType(const std::string& name) const {
    auto it = typesByName_.find(name);
    return it == typesByName_.end() ? nullptr : it->second;
}

// Row 0 is inside the list but gives null, like any row that was never filled.
VrtFFAtomType* VrtFFAtomTypeSetter::GetAtomType(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= types_.size()) return nullptr;
    return types_[static_cast<std::size_t>(row)];
}

// Run after SortLCEs for the heading to hold, since it lists lces_ as they stand. Each run
// replaces the previous log.
void VrtFFAtomTypeSetter::WriteLog() const {
    // Without a data folder there is nowhere to put the log (never the current folder).
    const std::string folder = GetDataFolder();
    if (folder.empty()) return;
    const std::string path = JoinPath(folder, "LCETable.log");
    std::ofstream out(compat::fs::ToNativePath(compat::text::Widen(path)),
                      std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << "LCEs in order of specificity - most specific is the #0: \n";
    for (std::size_t i = 0; i < lces_.size(); ++i) {
        const VrtFFAtomTypeLCE& lce = *lces_[i];
        out << "#" << i << ":     " << lce.GetNumAtoms() << " atoms:   ";
        for (int j = 0; j < lce.GetNumAtoms(); ++j) {
            const VrtLCEAtom& atom = *lce.GetLCEAtom(j);
            out << atom.GetSymbol();
            const int row = atom.GetSerialNumber();
            if (row <= 0) {
                out << ", ";
                continue;
            }
            const VrtFFAtomType* type = GetAtomType(row);
            out << " is row " << row << ", " << (type ? type->GetName() : std::string("(no type)"))
                << ", Functional Type: " << (type ? type->GetFunctionalType() : 0) << "\n\t";
        }
        out << "\n";
    }
    // The first figure is the highest row the list has room for, empty rows included: types at
    // rows 1 and 7 alone print 7.
    out << "\n\nmyAtomTypes.size: " << GetNumAtomTypes() << ", myLCEs.size: " << lces_.size() << "\n";
}
