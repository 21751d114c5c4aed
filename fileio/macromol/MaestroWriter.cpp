/*
 * Serialises a macromolecule tree into nested brace blocks of text, where names and values are
 * paired purely by their position. Each table is written in one pass: header values first, then
 * atoms, then bonds. Collecting the atoms fills two shared members, the row list and the map from
 * atom to row index. The atom block prints the rows and the bond block looks its ends up in the
 * map, so atoms must come before bonds. Both members are emptied at the start of each table.
 */
#include "fileio/macromol/MaestroWriter.h"

#include <algorithm>
#include <map>

#include "fileio/macromol/MaestroReader.h"
#include "hvutil/TextUtil.h"

namespace {

// The width is a minimum: a longer text is returned whole, so no digits are lost and the row
// merely grows. The size test also keeps the unsigned subtraction from wrapping.
std::string RightJustified(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string LeftJustified(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

bool IsTextType(std::int32_t type) {
    return type == kNameValueString || type == kNameValueChar || type == kNameValueUChar;
}

// The names must stay in the order in which WriteAtoms appends its fields. The row index has no
// name of its own, only the remark line, so ten names stand for eleven fields.
const char* const kAtomColumnLines[] = {"# First column is atom index #",
                                        "i_m_atomic_number",
                                        "i_m_formal_charge",
                                        "r_m_x_coord",
                                        "r_m_y_coord",
                                        "r_m_z_coord",
                                        "s_m_chain_name",
                                        "i_m_residue_number",
                                        "s_m_insertion_code",
                                        "s_m_pdb_residue_name",
                                        "s_m_pdb_atom_name"};
// The column of the alternate-location letters, without its type prefix.
constexpr const char* kAltLocColumn = kMaestroAltLocColumn + 4;

// As with the atoms, the order must match the fields WriteBonds appends, with the leading index
// unnamed.
const char* const kBondColumnLines[] = {"# First column is bond index #", "i_m_from", "i_m_to", "i_m_order"};

} // namespace

const char* MaestroWriter::TypePrefix(std::int32_t type) {
    switch (type) {
    case kNameValueChar:
    case kNameValueString:
        return "s_m_";
    case kNameValueFloat:
    case kNameValueDouble:
        return "r_m_";
    case kNameValueBool:
    case kNameValueShort:
    case kNameValueInt:
    case kNameValueLong:
    case kNameValueUShort:
    case kNameValueUInt:
    case kNameValueULong:
        return "i_m_";
    default:
        return "";
    }
}

// A type with an empty prefix compares equal over zero characters, so its name comes back
// unchanged. A string value "title" becomes "s_m_title", and "s_m_title" stays as it is.
std::string MaestroWriter::PrefixedName(const std::string& name, std::int32_t type) {
    const std::string prefix = TypePrefix(type);
    return name.compare(0, prefix.size(), prefix) == 0 ? name : prefix + name;
}

std::string MaestroWriter::Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The escape goes in front of the character, which is then added as usual: a"b is written
        // as "a\"b". A carriage return and line feed pair becomes two blanks.
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out + '"';
}

std::string MaestroWriter::TypedValue(std::int32_t type, const std::string& text) {
    // Text types are quoted, so that blanks and quotes inside them keep the row's fields apart.
    if (IsTextType(type)) return " " + Quoted(text);
    std::string value = text;
    // A boolean is reduced to one digit, with "1" and "true" giving 1 and other non-empty text
    // giving 0. Empty text stays distinct from false as "<>".
    if (type == kNameValueBool)
        value = text == "1" || text == "true" ? "1" : (text.empty() ? "<>" : "0");
    else if (text.empty())
        value = "<>";
    // Minimum widths only: the integer text "42" comes out as three blanks and 42, after the
    // separating blank.
    const std::size_t width =
        type == kNameValueBool ? 1 : (type == kNameValueFloat || type == kNameValueDouble ? 10 : 5);
    return " " + RightJustified(value, width);
}

void MaestroWriter::Line(const std::string& text) {
    WriteRecordLine(stream, text);
}

bool MaestroWriter::Write(ExMacroMol& top) {
    for (const char* line : {"{ ", "s_m_m2io_version", ":::", "1.1.0 ", "} "})
        Line(line);
    std::vector<ExObject*> tables;
    // With nested macromolecules each one gets a table; without them the top itself is the single
    // table.
    if (top.GetChildrenOfKind(tables, kExMacroMol) == 0) tables.push_back(&top);
    for (ExObject* table : tables)
        WriteTable(*static_cast<ExMacroMol*>(table));
    // Flushing before the test lets a failure to write out buffered text show in the returned
    // state.
    stream.flush();
    return static_cast<bool>(stream);
}

void MaestroWriter::WriteTable(ExMacroMol& table) {
    // Indices are derived from the size of the row list, so rows left from the previous table
    // would shift the numbering, and its map entries would let bonds name atoms of another table.
    rows.clear();
    atomIndices.clear();
    Line("f_m_ct {");
    // Every table has a title, empty when the model has none: readers of the format expect one.
    const bool untitled = table.values.GetValue("title") == nullptr;
    if (untitled) Line("s_m_title");
    for (const auto& entry : table.values)
        Line(PrefixedName(entry.name, entry.value->GetType()));
    Line("  :::");
    if (untitled) Line(TypedValue(kNameValueString, std::string()));
    for (const auto& entry : table.values) {
        const std::int32_t type = entry.value->GetType();
        Line(TypedValue(type, entry.value->ToString(RoundTripRealFormat(type))));
    }
    WriteAtoms(table);
    WriteBonds(table);
    Line("} ");
}

// Works in two passes over the children: first the rows of this group and its alternate locations,
// then the recursion into child groups and chains. A residue's rows therefore stay together ahead
// of any group nested in it.
void MaestroWriter::CollectAtoms(ExGroup& group, char chain, const std::string& residue, char insertion) {
    // The group's own atoms and those of its alternate locations, in the order of their numbers (the file's):
    // a location keeps its residue's number and name. The residue's own atoms that have an alternate carry
    // the letter of the location that joined the residue.
    std::vector<AtomRow> own;
    std::map<std::string, ExAtom*> alternated;
    // A blank letter means no location has been recorded for the group; the map then stays empty
    // and its own atoms get a blank too.
    const char ownLetter = StoredAltLocOf(group);
    if (ownLetter != ' ')
        for (ExObject* child : group.Children())
            if (IsAlternateLocationOf(*child, group))
                static_cast<ExGroup*>(child)->MapAtomsByShortName(alternated);
    auto add = [&](const ExAtom* atom, char letter) {
        own.push_back({atom, &group, chain, residue, insertion, letter});
    };
    bool locations = false;
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExAtom) {
            const auto* atom = static_cast<const ExAtom*>(child);
            // The lookup key is the name without its first character, at most three long: " CA "
            // is looked up as "CA ".
            add(atom, alternated.count(atom->name.size() > 1 ? atom->name.substr(1, 3) : std::string())
                          ? ownLetter
                          : ' ');
        } else if (IsAlternateLocationOf(*child, group)) {
            locations = true;
            for (ExObject* inner : static_cast<ExGroup*>(child)->Children())
                if (inner->GetKind() == kExAtom)
                    add(static_cast<const ExAtom*>(inner), StoredAltLocOf(*static_cast<ExGroup*>(child)));
        }
    }
    // Without locations the child order is kept as it is. With them, own atoms 1 and 3 and a
    // location's atom 2 become 1, 2, 3; equal numbers keep their child order.
    if (locations)
        std::stable_sort(own.begin(), own.end(),
                         [](const AtomRow& a, const AtomRow& b) { return a.atom->number < b.atom->number; });
    // The index is taken before the row is appended, so it equals the row's 1-based position. An
    // atom met again fails the insertion and gets no second row.
    for (const AtomRow& row : own)
        if (atomIndices.emplace(row.atom, static_cast<std::int32_t>(rows.size() + 1)).second)
            rows.push_back(row);
    for (ExObject* child : group.Children()) {
        switch (child->GetKind()) {
        case kExGroup: {
            auto* g = static_cast<ExGroup*>(child);
            // Groups inside an alternate location (a hetero group of the same number) follow as groups.
            if (IsAlternateLocationOf(*child, group)) {
                // The inner group passes on its own name and insertion code, while the chain is
                // still that of the enclosing residue.
                for (ExObject* inner : g->Children())
                    if (inner->GetKind() >= kExGroup)
                        CollectAtoms(*static_cast<ExGroup*>(inner), chain, static_cast<ExGroup*>(inner)->name,
                                     static_cast<ExGroup*>(inner)->insertionCode);
                break;
            }
            // A chain letter stored on the group wins over the one handed down, so a group kept
            // outside the chains can still be written with its chain.
            CollectAtoms(*g, StoredChainOf(*g) != ' ' ? StoredChainOf(*g) : chain, g->name, g->insertionCode);
            break;
        }
        // Atoms directly under a chain get an empty residue name and a blank insertion code;
        // residues below replace both with their own. Nested macromolecules fall to the default
        // and are not entered.
        case kExChain:
            CollectAtoms(*static_cast<ExGroup*>(child), static_cast<ExChain*>(child)->Identifier(), {}, ' ');
            break;
        default:
            break;
        }
    }
}

// The column is added to the model's own properties, so it remains there after the write and a
// later write finds it again. A table with no location letters gains no column.
void MaestroWriter::AddLocationColumn(ExMacroMol& table) const {
    if (std::none_of(rows.begin(), rows.end(), [](const AtomRow& row) { return row.altLoc != ' '; })) return;
    IAtomProperty<const ExAtom*>* column = table.properties.FindProperty(kAltLocColumn, kMaestroColumnSource);
    if (!column) column = table.properties.AddProperty(kNameValueString, kAltLocColumn, kMaestroColumnSource);
    // A column of that name that holds no text (read from a file) is left as it is.
    if (!column || column->valueType != kNameValueString) return;
    // Values already present are kept. Rows without a letter are given none here and print as an
    // empty quoted text.
    for (const AtomRow& row : rows)
        if (row.altLoc != ' ' && !column->HasValue(row.atom))
            column->SetValueText(row.atom, std::string(1, row.altLoc));
}

void MaestroWriter::WriteAtoms(ExMacroMol& table) {
    // The order matters: the location column is decided from the collected rows, and it must exist
    // before the properties are counted and named below. The count in the block's opening line
    // also needs the finished rows.
    CollectAtoms(table, ' ', {}, ' ');
    AddLocationColumn(table);
    Line("  m_atom[" + hv::IntToString(static_cast<int>(rows.size())) + "] {");
    for (const char* column : kAtomColumnLines)
        Line(std::string("     ") + column);
    const int extraCount = table.properties.GetNumProperties();
    for (int k = 0; k < extraCount; ++k) {
        const auto* column = table.properties.GetPropertyAt(k);
        Line("     " + PrefixedName(column->name, column->valueType));
    }
    Line("     :::");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AtomRow& row = rows[i];
        const ExAtom& atom = *row.atom;
        std::string text = "     " + LeftJustified(hv::IntToString(static_cast<int>(i + 1)), 8) + " ";
        text += RightJustified(hv::IntToString(atom.Element()), 3) + " ";
        text += RightJustified(hv::IntToString(atom.core.m_charge), 3) + " ";
        // Five decimals in at least twelve characters: 1.5 becomes five blanks and 1.50000.
        for (double v : {atom.XYZ().x, atom.XYZ().y, atom.XYZ().z})
            text += RightJustified(hv::DoubleToString(v, "%.5f"), 12) + " ";
        text += Quoted(std::string(1, row.chain)) + "  ";
        text += RightJustified(hv::IntToString(row.group->number), 3) + "  ";
        text += Quoted(std::string(1, row.insertion ? row.insertion : ' ')) + "  ";
        text += Quoted(RightJustified(row.residue, 3)) + "  ";
        text += Quoted(RightJustified(atom.name, 4));
        for (int k = 0; k < extraCount; ++k) {
            const auto* column = table.properties.GetPropertyAt(k);
            // An atom without a value still yields a field, "<>" or empty quotes, because a
            // skipped one would shift the later columns of the row.
            const std::string value =
                column->HasValue(&atom) ? column->GetValueText(&atom, RoundTripRealFormat(column->valueType))
                                        : std::string();
            text += TypedValue(column->valueType, value);
        }
        Line(text);
    }
    // Other readers of the format take the rows of a counted block as ended only by this line.
    Line("     :::");
    Line("  } ");
}

// Descends through groups and chains but not into nested macromolecules.
void MaestroWriter::CollectBonds(ExGroup& group, std::vector<const ExBond*>& bonds) const {
    for (ExObject* child : group.Children()) {
        const int kind = child->GetKind();
        if (kind == kExBond) {
            const auto* bond = static_cast<const ExBond*>(child);
            // A bond to an atom without a row (one of a nested macromolecule) has no index to name.
            if (atomIndices.count(bond->first) && atomIndices.count(bond->second)) bonds.push_back(bond);
        } else if (kind == kExGroup || kind == kExChain) {
            CollectBonds(*static_cast<ExGroup*>(child), bonds);
        }
    }
}

void MaestroWriter::WriteBonds(ExMacroMol& table) {
    std::vector<const ExBond*> bonds;
    // Needs the index map that WriteAtoms filled for this table. Only bonds with both ends in the
    // map are collected, so the lookups below always succeed.
    CollectBonds(table, bonds);
    Line("  m_bond[" + hv::IntToString(static_cast<int>(bonds.size())) + "] {");
    for (const char* column : kBondColumnLines)
        Line(std::string("     ") + column);
    Line("     :::");
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const ExBond& bond = *bonds[i];
        // The lower index first: other programs' readers take a row whose first atom comes after its second
        // for the second listing of a bond given both ways, and leave it out.
        const int first = atomIndices.at(bond.first), second = atomIndices.at(bond.second);
        // A bond from row 7 to row 3 is written as 3 then 7. Bonds are numbered from 1 in the
        // order collected.
        Line("     " + LeftJustified(hv::IntToString(static_cast<int>(i + 1)), 8) + " " +
             RightJustified(hv::IntToString(std::min(first, second)), 8) + " " +
             RightJustified(hv::IntToString(std::max(first, second)), 8) + " " +
             RightJustified(hv::IntToString(bond.Order()), 3));
    }
    Line("     :::");
    Line("  } ");
}
