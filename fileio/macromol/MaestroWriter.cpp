#include "fileio/macromol/MaestroWriter.h"

#include "hvutil/TextUtil.h"

namespace {

std::string RightJustified(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string LeftJustified(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

bool IsTextType(std::int32_t type) {
    return type == kNameValueString || type == kNameValueChar || type == kNameValueUChar;
}

const char* const kAtomColumnLines[] = {
    "# First column is atom index #", "i_m_atomic_number",  "i_m_formal_charge",  "r_m_x_coord",
    "r_m_y_coord",                    "r_m_z_coord",        "s_m_chain_name",     "i_m_residue_number",
    "s_m_insertion_code",             "s_m_pdb_residue_name", "s_m_pdb_atom_name"};
const char* const kBondColumnLines[] = {"# First column is bond index #", "i_m_from", "i_m_to", "i_m_order"};

} // namespace

const char* MaestroWriter::TypePrefix(std::int32_t type) {
    switch (type) {
    case kNameValueChar:
    case kNameValueString: return "s_m_";
    case kNameValueFloat:
    case kNameValueDouble: return "r_m_";
    case kNameValueBool:
    case kNameValueShort:
    case kNameValueInt:
    case kNameValueLong:
    case kNameValueUShort:
    case kNameValueUInt:
    case kNameValueULong: return "i_m_";
    default: return "";
    }
}

std::string MaestroWriter::PrefixedName(const std::string& name, std::int32_t type) {
    const std::string prefix = TypePrefix(type);
    return name.compare(0, prefix.size(), prefix) == 0 ? name : prefix + name;
}

std::string MaestroWriter::Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out + '"';
}

std::string MaestroWriter::TypedValue(std::int32_t type, const std::string& text) {
    // Text types are quoted, so that blanks and quotes inside them keep the row's fields apart.
    if (IsTextType(type)) return " " + Quoted(text);
    std::string value = text;
    if (type == kNameValueBool)
        value = text == "1" || text == "true" ? "1" : (text.empty() ? "<>" : "0");
    else if (text.empty())
        value = "<>";
    const std::size_t width = type == kNameValueBool ? 1 : (type == kNameValueFloat || type == kNameValueDouble ? 10 : 5);
    return " " + RightJustified(value, width);
}

void MaestroWriter::Line(const std::string& text) { WriteRecordLine(stream, text); }

bool MaestroWriter::Write(ExMacroMol& top) {
    for (const char* line : {"{ ", "s_m_m2io_version", ":::", "1.1.0 ", "} "}) Line(line);
    std::vector<ExObject*> tables;
    if (top.GetChildrenOfKind(tables, kExMacroMol) == 0) tables.push_back(&top);
    for (ExObject* table : tables) WriteTable(*static_cast<ExMacroMol*>(table));
    stream.flush();
    return static_cast<bool>(stream);
}

void MaestroWriter::WriteTable(ExMacroMol& table) {
    rows.clear();
    atomIndices.clear();
    Line("f_m_ct {");
    for (const auto& entry : table.values) Line(PrefixedName(entry.name, entry.value->GetType()));
    Line("  :::");
    for (const auto& entry : table.values) {
        const std::int32_t type = entry.value->GetType();
        Line(TypedValue(type, entry.value->ToString(RoundTripRealFormat(type))));
    }
    WriteAtoms(table);
    WriteBonds(table);
    Line("} ");
}

void MaestroWriter::CollectAtoms(ExGroup& group, char chain, const std::string& residue, char insertion) {
    for (ExObject* child : group.Children()) {
        switch (child->GetKind()) {
        case kExAtom: {
            const auto* atom = static_cast<const ExAtom*>(child);
            if (atomIndices.emplace(atom, static_cast<std::int32_t>(rows.size() + 1)).second)
                rows.push_back({atom, &group, chain, residue, insertion});
            break;
        }
        case kExGroup: {
            auto* g = static_cast<ExGroup*>(child);
            CollectAtoms(*g, StoredChainOf(*g) != ' ' ? StoredChainOf(*g) : chain, g->name, g->insertionCode);
            break;
        }
        case kExChain: CollectAtoms(*static_cast<ExGroup*>(child), static_cast<ExChain*>(child)->Identifier(), {}, ' '); break;
        default: break;
        }
    }
}

void MaestroWriter::WriteAtoms(ExMacroMol& table) {
    CollectAtoms(table, ' ', {}, ' ');
    Line("  m_atom[" + hv::IntToString(static_cast<int>(rows.size())) + "] {");
    for (const char* column : kAtomColumnLines) Line(std::string("     ") + column);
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
        text += RightJustified(hv::IntToString(atom.core->m_charge), 3) + " ";
        for (double v : {atom.XYZ().x, atom.XYZ().y, atom.XYZ().z})
            text += RightJustified(hv::DoubleToString(v, "%.5f"), 12) + " ";
        text += Quoted(std::string(1, row.chain)) + "  ";
        text += RightJustified(hv::IntToString(row.group->number), 3) + "  ";
        text += Quoted(std::string(1, row.insertion ? row.insertion : ' ')) + "  ";
        text += Quoted(RightJustified(row.residue, 3)) + "  ";
        text += Quoted(RightJustified(atom.name, 4));
        for (int k = 0; k < extraCount; ++k) {
            const auto* column = table.properties.GetPropertyAt(k);
            const std::string value = column->HasValue(&atom)
                                          ? column->GetValueText(&atom, RoundTripRealFormat(column->valueType))
                                          : std::string();
            text += TypedValue(column->valueType, value);
        }
        Line(text);
    }
    // Other readers of the format take the rows of a counted block as ended only by this line.
    Line("     :::");
    Line("  } ");
}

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
    CollectBonds(table, bonds);
    Line("  m_bond[" + hv::IntToString(static_cast<int>(bonds.size())) + "] {");
    for (const char* column : kBondColumnLines) Line(std::string("     ") + column);
    Line("     :::");
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const ExBond& bond = *bonds[i];
        Line("     " + LeftJustified(hv::IntToString(static_cast<int>(i + 1)), 8) + " " +
             RightJustified(hv::IntToString(atomIndices.at(bond.first)), 8) + " " +
             RightJustified(hv::IntToString(atomIndices.at(bond.second)), 8) + " " +
             RightJustified(hv::IntToString(bond.Order()), 3));
    }
    Line("     :::");
    Line("  } ");
}
