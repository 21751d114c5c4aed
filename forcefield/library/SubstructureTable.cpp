/*
 * Keeps the named substructures and finds them by exact name, by name without regard to case, or
 * by longest prefix, loading the table on the first lookup. A row's model stays XML text until
 * GetSubstructure is asked for it. The parameter set connects this to the rest: its constructor
 * registers the colour lookup, LoadTables creates the tables and sets the global pointers, and its
 * destructor resets them.
 */
#include "forcefield/library/SubstructureTable.h"

#include <algorithm>
#include <sstream>

#include "forcefield/build/RingTemplate.h"
#include "model/standins/ResidueColorLookup.h"

// Null until LoadTables has run and again after the parameter set is destroyed, so users have to
// test it.
CqvTblSubstructure* gSubstructureTable = nullptr;

namespace {

// Residue groups take their colours from the substructure of their name, found without regard to case.
class SubstructureColorLookup : public ResidueColorLookup {
public:
    // On false the colour is left untouched; that covers a missing table as well as an unknown
    // name.
    bool FindRecordColor(const std::string& residueName, ResidueRecordColor& color) const override {
        if (!gSubstructureTable) return false;
        const CqvTblSubstructure::Record* record =
            LookupOrReport([&] { return gSubstructureTable->FindByNameNoCase(residueName); },
                           static_cast<const CqvTblSubstructure::Record*>(nullptr));
        if (!record) return false;
        // Red is the lowest byte: 0x00C08040 gives red 0x40, green 0x80, blue 0xC0 and fourth 0.
        const auto word = static_cast<std::uint32_t>(record->GetColor());
        color.red = static_cast<std::uint8_t>(word & 0xFF);
        color.green = static_cast<std::uint8_t>((word >> 8) & 0xFF);
        color.blue = static_cast<std::uint8_t>((word >> 16) & 0xFF);
        color.fourth = static_cast<std::uint8_t>(word >> 24);
        return true;
    }
};

const SubstructureColorLookup gColorLookup;

// Takes the table out of both lists before deleting it, so neither keeps a dangling pointer. The
// caller must still null its own global.
void RemoveAndDelete(VrtParameters& set, std::vector<IqvReader*>& tables, std::vector<IqvReader*>& newTables,
                     IqvReader* table) {
    set.RemoveTable(tables, table);
    if (!newTables.empty()) set.RemoveTable(newTables, table);
    delete table;
}

} // namespace

// Changes A to Z only, whatever the locale; other bytes, including those of multi-byte characters,
// stay as they are.
void ToLowerAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// --- records ---

CSubstructure* CqvTblSubstructure::Record::GetSubstructure() {
    // Empty text with no substructure means the row had no model or its one reading failed; both
    // answer null.
    if (substructure_ || modelText_.empty()) return substructure_.get();
    auto read = std::make_unique<CSubstructure>();
    std::istringstream in(modelText_);
    if (read->ReadFromStream(in)) substructure_ = std::move(read);
    // The document is read at most once, whether or not it could be.
    modelText_.clear();
    modelText_.shrink_to_fit();
    return substructure_.get();
}

// --- the table ---

void CqvTblSubstructure::GetColumnNames(std::vector<std::string>& names) const {
    // ReadRow relies on this order: cell 0 is the name, 1 the model, 2 the colour.
    for (const char* name : {"Name", "Model", "Color"})
        names.emplace_back(name);
}

// Destroys the records, so pointers handed out by the find methods become invalid.
void CqvTblSubstructure::Clear(int) {
    byName_.clear();
    byLowerName_.clear();
}

// The first row of a name wins. With rows "Ala" and then "ALA", both are found exactly, but a
// search without case gives "Ala". Each map holds its own copy of the record, so each copy parses
// its model separately.
bool CqvTblSubstructure::ReadRow(int, const std::vector<std::string>& cells) {
    std::int32_t color = kNoCellColour;
    ParseColorCell(cells[2], color);
    const Record record(cells[1], color);
    byName_.try_emplace(cells[0], record);
    std::string lower = cells[0];
    ToLowerAscii(lower);
    byLowerName_.try_emplace(lower, record);
    return true;
}

CqvTblSubstructure::Record* CqvTblSubstructure::FindByName(const std::string& name) {
    EnsureLoaded();
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

CqvTblSubstructure::Record* CqvTblSubstructure::FindByNameNoCase(const std::string& name) {
    EnsureLoaded();
    std::string lower = name;
    ToLowerAscii(lower);
    const auto it = byLowerName_.find(lower);
    return it == byLowerName_.end() ? nullptr : &it->second;
}

// For "Alanine" with the names "Al", "Ala" and "Arg", "Al" matches, "Ala" replaces it and "Arg"
// ends the walk. matchedName is set only when a record is returned.
CqvTblSubstructure::Record* CqvTblSubstructure::FindLongestPrefix(const std::string& text,
                                                                  std::string& matchedName) {
    if (text.empty()) return nullptr;
    // This call also loads the table, which the direct walk over byName_ below depends on.
    if (Record* exact = FindByName(text)) {
        matchedName = text;
        return exact;
    }
    // Names that are prefixes of the text sort before it, shorter ones first; the walk over the names of
    // the text's first byte stops at the first name the text sorts before.
    Record* found = nullptr;
    for (auto it = byName_.lower_bound(text.substr(0, 1)); it != byName_.end() && it->first[0] == text[0];
         ++it) {
        const std::string& name = it->first;
        // A longer name cannot be a prefix, but the walk goes on: for "Alb1", "Alanine" comes
        // before the match "Alb".
        if (name.size() > text.size()) continue;
        const int order = text.compare(0, name.size(), name);
        if (order == 0) {
            found = &it->second;
            matchedName = name;
        } else if (order < 0) {
            break;
        }
    }
    return found;
}

// --- the control's parameter set ---

VrtParameters::VrtParameters() {
    SetResidueColorLookup(&gColorLookup);
}

VrtParameters::~VrtParameters() {
    SetResidueColorLookup(nullptr);
    gSubstructureTable = nullptr;
    // Cleared only while it still points at this set's templates, not at those of another set.
    if (gRingTemplates == ringTemplates_.get()) gRingTemplates = nullptr;
}

// The base is joined directly to the file names, so it must end with a separator. The inherited
// tables are loaded first, because the two MM2 tables are then taken out again.
void VrtParameters::LoadTables(const std::string& base, std::vector<IqvReader*>& newTables) {
    CqvParamters::LoadTables(base, newTables);
    std::vector<IqvReader*>& tables = GetOwnTables();
    gSubstructureTable = new CqvTblSubstructure(base + "Substructures.xml");
    tables.push_back(gSubstructureTable);
    // The control reads no column of the reference table; it is read through like any table file.
    tables.push_back(new IqvReader(base + "References.xml"));
    if (gMM2AtomTypeParamTable) {
        RemoveAndDelete(*this, tables, newTables, gMM2AtomTypeParamTable);
        gMM2AtomTypeParamTable = nullptr;
    }
    if (gMM2ConstantsTable) {
        RemoveAndDelete(*this, tables, newTables, gMM2ConstantsTable);
        gMM2ConstantsTable = nullptr;
    }
    // The ring templates of the folder; the index is read at once.
    gRingTemplates = nullptr;
    // The assignment destroys any earlier templates; the global was nulled beforehand so that it
    // does not point at them, even if construction throws.
    ringTemplates_ =
        std::make_unique<vrtRingTemplate>(base + "Ring Templates.bin", base + "Ring Template Index.bin");
    gRingTemplates = ringTemplates_.get();
}

// Only unlinks the table, without deleting it; a table not in the list is ignored.
void VrtParameters::RemoveTable(std::vector<IqvReader*>& list, IqvReader* table) {
    const auto it = std::find(list.begin(), list.end(), table);
    if (it != list.end()) list.erase(it);
}

CqvParamters* CreateVrtParameters() {
    return new VrtParameters;
}
