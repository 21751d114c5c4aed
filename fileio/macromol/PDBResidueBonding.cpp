// Bonds of the standard residues read from PDB text: inside each residue from its template, between
// consecutive residues of a chain (peptide and phosphodiester links, by distance), and from each hydrogen to
// its heavy atom (by the hydrogen's name). Consecutive residues that cannot be linked get a "..." group
// between them.
#include <algorithm>
#include <cstring>

#include "fileio/macromol/PDBReader.h"
#include "hvutil/TextUtil.h"
#include "model/groups/ResidueTemplate.h"

namespace {

// A hydrogen farther from its heavy atom is not bonded to it.
constexpr double kLongestHydrogenBond = 1.5;

// The three characters of a template name at `at`, blank-padded.
std::string_view Key(std::string_view text, std::size_t at, char (&buffer)[3]) {
    for (std::size_t k = 0; k < 3; ++k)
        buffer[k] = at + k < text.size() ? text[at + k] : ' ';
    return std::string_view(buffer, 3);
}

// The atom of a key's code; null when none.
ExAtom* FindCode(const ExAtomKeys& keys, std::uint32_t code) {
    const auto it = std::lower_bound(keys.begin(), keys.end(), code,
                                     [](const ExAtomKey& e, std::uint32_t c) { return e.code < c; });
    return it != keys.end() && it->code == code ? it->atom : nullptr;
}

// Without an exact match, a three-character key that ends in one blank after a letter takes the first atom
// whose key begins with its first two characters.
ExAtom* FindByFirstTwo(const ExAtomKeys& keys, std::string_view key) {
    if (key.size() == 3 && key[2] == ' ' && key[1] != ' ')
        for (const ExAtomKey& entry : keys)
            if (entry.key.substr(0, 2) == key.substr(0, 2)) return entry.atom;
    return nullptr;
}

} // namespace

ExAtom* PDBReader::FindTemplateAtom(const ExAtomKeys& keys, std::string_view key) {
    if (ExAtom* exact = FindExact(keys, key)) return exact;
    return FindByFirstTwo(keys, key);
}

ExAtom* PDBReader::FindStepAtom(const ExAtomKeys& keys, const TemplateStep& step) {
    if (ExAtom* exact = FindCode(keys, step.code)) return exact;
    if (step.aliasCode)
        if (ExAtom* named = FindCode(keys, step.aliasCode)) return named;
    return FindByFirstTwo(keys, step.Key());
}

const ResidueTemplate* PDBReader::ResidueTemplateOf(const std::string& residueName) {
    if (residueName.size() != 3) return FindResidueTemplate(residueName);
    const std::uint32_t code = ExAtomKeyCode(residueName);
    const auto known = templateOfName.find(code);
    if (known != templateOfName.end()) return known->second;
    return templateOfName.emplace(code, FindResidueTemplate(residueName)).first->second;
}

const std::vector<PDBReader::TemplateStep>& PDBReader::TemplateStepsOf(const ResidueTemplate& row) {
    std::vector<TemplateStep>& steps = templateSteps[&row];
    if (!steps.empty()) return steps;
    const bool nucleotide = row.code[0] == ' ';
    std::string text = nucleotide ? kNucleotideBackboneTopology : kAminoAcidBackboneTopology;
    if (row.topology[0]) (text += ',') += row.topology;
    auto step = [&](char op, std::size_t at) {
        char keyBuffer[3], alias[3];
        const std::string_view key = Key(text, at, keyBuffer);
        // A nucleotide's atoms as current files name them ("C1'", "OP1") where the template has no atom
        // of its own name.
        const bool named = nucleotide && NucleotideAtomAlias(key, alias);
        steps.push_back({op,
                         {key[0], key[1], key[2]},
                         ExAtomKeyCode(key),
                         named ? ExAtomKeyCode(std::string_view(alias, 3)) : 0u});
    };
    step(',', 0);
    for (std::size_t op = 3; op < text.size(); op += 4)
        step(text[op], op + 1);
    return steps;
}

ExAtom* PDBReader::FindHydrogenParent(const ExAtomKeys& keys, const ExAtom& hydrogen, bool nucleotide) {
    char suffix[2] = {' ', ' '};
    if (hydrogen.name.size() >= 4) suffix[0] = hydrogen.name[2], suffix[1] = hydrogen.name[3];
    auto matches = [&](std::string_view key) {
        return key.size() >= 3 && key[1] == suffix[0] && key[2] == suffix[1];
    };
    if (nucleotide) {
        if (hydrogen.name == "2HO*")
            if (ExAtom* o = FindExact(keys, "O2*")) return o;
        if (suffix[1] == 'T') suffix[1] = '*';
        ExAtom* best = nullptr;
        double bestDistance = 0;
        for (const ExAtomKey& entry : keys) {
            if (!matches(entry.key)) continue;
            const double d = entry.atom->DistanceTo(hydrogen);
            if (!best || d < bestDistance) best = entry.atom, bestDistance = d;
        }
        return best;
    }
    for (const ExAtomKey& entry : keys)
        if (matches(entry.key)) return entry.atom;
    if (suffix[1] >= '0' && suffix[1] <= '9')
        for (const ExAtomKey& entry : keys)
            if (entry.key.size() >= 3 && entry.key[1] == suffix[0] && entry.key[2] == ' ') return entry.atom;
    return nullptr;
}

ExAtom* PDBReader::FindExact(const ExAtomKeys& keys, std::string_view key) {
    if (key.size() > 3) return nullptr;
    return FindCode(keys, ExAtomKeyCode(key));
}

bool PDBReader::BondResidueByTemplate(ExGroup& residue, ExGroup& model) {
    const ResidueTemplate* row = ResidueTemplateOf(residue.name);
    if (!row) return true;
    const bool nucleotide = row->code[0] == ' ';
    // Tables of the reading, kept between residues so that each residue costs no allocation.
    ExAtomKeys& keys = templateKeys;
    std::vector<ExAtom*>& hydrogens = templateHydrogens;
    residue.MapHeavyAtomsByShortName(keys, hydrogens);

    // Written straight into the log: a residue of a large entry can lack many atoms.
    auto missing = [&](std::string_view key) {
        messageLog.append("Cannot find atom name: '")
            .append(key)
            .append("' in group(id=")
            .append(hv::IntToString(residue.number))
            .append(", name=")
            .append(residue.name)
            .append(")\n");
    };
    ExAtom* current = nullptr;
    for (const TemplateStep& step : TemplateStepsOf(*row)) {
        const char c = step.op;
        if (c == ',') {
            current = FindStepAtom(keys, step);
            if (!current) missing(step.Key());
        } else if (c == '-' || c == '=') {
            ExAtom* next = FindStepAtom(keys, step);
            if (!next) {
                missing(step.Key());
                current = nullptr;
                continue;
            }
            if (current) {
                const double d = current->DistanceTo(*next);
                if (d > 1.85)
                    AddMessage("Bond length is unusally long: " + hv::DoubleToString(d) + " " +
                               hv::IntToString(current->number) + "-" + hv::IntToString(next->number));
                if (!state->IsBonded(&model, current, next))
                    residue.AddChild(new ExBond(current, next, c == '-' ? 1 : 2));
            }
            current = next;
        } else {
            errorText = "Something wrong with the Amino Acids' bond records";
            return false;
        }
    }
    // The second carboxyl oxygen of a chain's last residue, which the templates leave out.
    if (!nucleotide) {
        ExAtom* c = FindTemplateAtom(keys, "C  ");
        ExAtom* oxt = FindExact(keys, "OXT");
        if (c && oxt && !state->IsBonded(&model, c, oxt)) residue.AddChild(new ExBond(c, oxt, 1));
    }
    for (ExAtom* h : hydrogens) {
        ExAtom* parentAtom = nullptr;
        if (h->name.size() < 4 || (h->name[2] == ' ' && h->name[3] == ' ')) {
            ExAtom* ca = FindTemplateAtom(keys, "CA ");
            ExAtom* n = FindTemplateAtom(keys, "N  ");
            if (ca && n)
                parentAtom = ca->DistanceTo(*h) < n->DistanceTo(*h) ? ca : n;
            else
                parentAtom = ca ? ca : n;
        } else {
            parentAtom = FindHydrogenParent(keys, *h, nucleotide);
        }
        // A nucleotide's hydrogen of a name the rule does not read (H61, H5'', H2'1 of current files): the
        // nearest heavy atom of the residue, when it lies within a bond's length.
        if (!parentAtom && nucleotide) {
            double nearest = kLongestHydrogenBond;
            for (const ExAtomKey& entry : keys)
                if (const double d = entry.atom->DistanceTo(*h); d <= nearest && (!parentAtom || d < nearest))
                    parentAtom = entry.atom, nearest = d;
        }
        if (!parentAtom) {
            AddMessage("Cannot recognize the atom: atom(id=" + hv::IntToString(h->number) + "): " + h->name);
            continue;
        }
        const double d = parentAtom->DistanceTo(*h);
        if (d > kLongestHydrogenBond) {
            AddMessage("Bond length to Hydrogen is unusally long: " + hv::DoubleToString(d) + " " +
                       hv::IntToString(parentAtom->number) + "-" + hv::IntToString(h->number));
            continue;
        }
        if (!state->IsBonded(&model, parentAtom, h)) residue.AddChild(new ExBond(parentAtom, h, 1));
    }
    return true;
}

ExBond* PDBReader::LinkResidues(ExGroup& model, ExGroup& previous, ExGroup& current, const char* firstName,
                                const char* secondName, double limit, bool& linked, const char* firstAlias) {
    linked = false;
    auto attempt = [&](ExGroup& from, ExGroup& to) -> ExBond* {
        ExAtom* a = from.FindChildAtom(firstName);
        if (!a && firstAlias) a = from.FindChildAtom(firstAlias);
        ExAtom* b = to.FindChildAtom(secondName);
        if (!a || !b) return nullptr;
        // A pair that a CONECT record bonded already is linked: no second bond and no chain break.
        if (state->IsBonded(&model, a, b)) {
            linked = true;
            return nullptr;
        }
        if (a->DistanceTo(*b) >= limit) return nullptr;
        linked = true;
        return new ExBond(a, b, 1);
    };
    if (ExBond* bond = attempt(previous, current)) return bond;
    if (linked) return nullptr;
    return attempt(current, previous);
}

bool PDBReader::BondResidues(ExGroup& group) {
    std::vector<ExObject*> models;
    if (group.GetChildrenOfKind(models, kExMacroMol) > 0) {
        for (ExObject* m : models)
            if (!BondResidues(*static_cast<ExGroup*>(m))) return false;
        return true;
    }
    std::vector<ExObject*> chains;
    group.GetChildrenOfKind(chains, kExChain);
    for (ExObject* c : chains) {
        auto* chain = static_cast<ExChain*>(c);
        ExGroup* previous = nullptr;
        // The walk inserts bonds and markers; a snapshot of the residues keeps it simple.
        const std::vector<ExObject*> children = chain->Children();
        for (ExObject* child : children) {
            const int kind = child->GetKind();
            if (kind == kExBond) continue;
            if (kind != kExGroup) {
                previous = nullptr;
                continue;
            }
            auto* residue = static_cast<ExGroup*>(child);
            if (!BondResidueByTemplate(*residue, group)) return false;
            if (previous) {
                bool linked = false;
                ExBond* link =
                    residue->name.size() > 0 && residue->name[0] == ' '
                        ? LinkResidues(group, *previous, *residue, " O3*", " P  ", 2.5, linked, " O3'")
                        : LinkResidues(group, *previous, *residue, " C  ", " N  ", 2.2, linked);
                if (link) {
                    chain->AddChild(link);
                } else if (!linked) {
                    const auto& now = chain->Children();
                    std::size_t at = 0;
                    while (at < now.size() && now[at] != residue)
                        ++at;
                    chain->InsertChild(at, new ExGroup("...", -1, ' '));
                }
            }
            previous = residue;
        }
    }
    return true;
}
