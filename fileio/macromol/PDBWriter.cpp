#include "fileio/macromol/PDBWriter.h"

#include <algorithm>

#include "fileio/macromol/Hybrid36.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ResidueTemplate.h"

namespace {

// Right-aligned in at least `width` characters.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string Right(int value, std::size_t width) {
    return Right(hv::IntToString(value), width);
}
std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string AtomNameField(const std::string& name) {
    if (name.size() >= 4) return name.substr(0, 4);
    const std::string trimmed = hv::Trim(name);
    if (trimmed.empty()) return trimmed;
    if (trimmed[0] >= '0' && trimmed[0] <= '9') return Left(trimmed, 4);
    return Left(" " + trimmed, 4);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

std::string PDBWriter::NumberText(long long value, int width, const char* what) {
    if (auto text = Hybrid36Encode(value, width)) return *text;
    if (errorText.empty())
        errorText = std::string("the ") + what + " " + std::to_string(value) + " does not fit the " +
                    std::to_string(width) + " columns of a PDB record";
    return std::to_string(value);
}

std::string PDBWriter::ResidueNumberText(const ExGroup& group) {
    return !group.numbered ? std::string(4, ' ') : NumberText(group.number, 4, "residue number");
}

void PDBWriter::Line(const std::string& text) {
    WriteRecordLine(stream, text);
}

bool PDBWriter::Write(ExMacroMol& molecule) {
    helixCounter = strandCounter = serialCounter = 0;
    errorText.clear();
    heteroAtoms.clear();
    conect.clear();
    Line("REMARK   This PDB file is created by HV Veranth.");
    std::vector<ExObject*> models;
    if (molecule.GetChildrenOfKind(models, kExMacroMol) > 0) {
        WriteSeqres(*static_cast<ExGroup*>(models.front()));
        WriteSecondaryStructure(*static_cast<ExGroup*>(models.front()));
        for (ExObject* m : models)
            WriteModel(*static_cast<ExGroup*>(m));
    } else {
        WriteSeqres(molecule);
        WriteSecondaryStructure(molecule);
        WriteModelAtoms(molecule);
    }
    CollectConect(molecule);
    WriteConect();
    Line("END");
    stream.flush();
    if (!errorText.empty()) return false;
    if (!stream) {
        errorText = "the text could not be written";
        return false;
    }
    return true;
}

void PDBWriter::WriteSeqres(ExGroup& group) {
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExChain) {
            auto* chain = static_cast<ExChain*>(child);
            std::vector<ExObject*> residues;
            if (chain->GetChildrenOfKind(residues, kExGroup) == 0) continue;
            // Names joined by one blank (the separator precedes every name not at the first child position).
            std::string text;
            for (ExObject* r : residues) {
                if (!text.empty()) text += ' ';
                text += static_cast<ExGroup*>(r)->name;
            }
            const int count = static_cast<int>((text.size() + 1) / 4);
            int lineNo = 0;
            for (std::size_t at = 0; at < text.size(); at += 52)
                Line("SEQRES" + Right(++lineNo, 4) + " " + std::string(1, chain->Identifier()) + " " +
                     Right(count, 4) + "  " + text.substr(at, 52));
        } else if (child->GetKind() >= kExGroup) {
            WriteSeqres(*static_cast<ExGroup*>(child));
        }
    }
}

void PDBWriter::WriteSecondaryStructure(ExGroup& model) {
    std::vector<Segment> segments;
    for (ExObject* c : model.Children()) {
        if (c->GetKind() != kExChain) continue;
        auto* chain = static_cast<ExChain*>(c);
        ExGroup* previous = nullptr;
        ExGroup* open = nullptr;
        for (ExObject* child : chain->Children()) {
            if (child->GetKind() != kExGroup) continue;
            auto* g = static_cast<ExGroup*>(child);
            if (!previous || g->ssCode != previous->ssCode) {
                if (open) segments.push_back({open, previous, chain->Identifier()});
                open = g->ssCode != ' ' ? g : nullptr;
            }
            previous = g;
        }
        if (open) segments.push_back({open, previous, chain->Identifier()});
    }
    for (const Segment& s : segments)
        if (s.start->ssCode == 'H') WriteSegment(s);
    for (const Segment& s : segments)
        if (s.start->ssCode == 'S') WriteSegment(s);
}

void PDBWriter::WriteSegment(const Segment& s) {
    const std::string chain(1, s.chain);
    const std::string startIns(1, s.start->insertionCode), endIns(1, s.end->insertionCode);
    if (s.start->ssCode == 'H') {
        const int n = ++helixCounter;
        Line("HELIX  " + Right(n, 3) + " " + Right(n, 3) + " " + Right(s.start->name, 3) + " " + chain + " " +
             NumberText(s.start->number, 4, "residue number") + startIns + " " + Right(s.end->name, 3) + " " +
             chain + " " + NumberText(s.end->number, 4, "residue number") + endIns + std::string(34, ' ') +
             Right("1", 5));
    } else {
        const int n = ++strandCounter;
        Line("SHEET  " + Right(n, 3) + "   " + chain + " 1 " + Right(s.start->name, 3) + " " + chain +
             NumberText(s.start->number, 4, "residue number") + startIns + " " + Right(s.end->name, 3) + " " +
             chain + NumberText(s.end->number, 4, "residue number") + endIns + " 0");
    }
}

namespace {
// A child group written as an alternate location of its residue: any child group of a chain residue, and
// elsewhere a group read as an alternate location (it carries its letter and its residue's name), so that it
// keeps its residue's number instead of becoming a residue numbered by its letter.
bool IsAlternateOf(const ExObject* child, const ExGroup& holder, bool anyGroup) {
    return (anyGroup && child->GetKind() == kExGroup) || IsAlternateLocationOf(*child, holder);
}
} // namespace

void PDBWriter::WriteModel(ExGroup& model) {
    Line("MODEL     " + hv::IntToString(model.number, "%4d"));
    WriteModelAtoms(model);
    Line("ENDMDL");
}

void PDBWriter::WriteModelAtoms(ExGroup& model) {
    WriteChainAtoms(model);
    WriteOtherAtoms(model, ' ');
}

void PDBWriter::WriteChainAtoms(ExGroup& group) {
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExChain) {
            auto* chain = static_cast<ExChain*>(child);
            // Chain-break markers hold nothing; a residue a file happened to name "..." is written.
            for (ExObject* r : chain->Children())
                if (r->GetKind() == kExGroup && (static_cast<ExGroup*>(r)->name != "..." ||
                                                 !static_cast<ExGroup*>(r)->Children().empty()))
                    WriteResidueAtoms(*static_cast<ExGroup*>(r), chain->Identifier(), ' ', true,
                                      static_cast<ExGroup*>(r)->insertionCode);
            Line("TER");
        } else if (child->GetKind() == kExGroup) {
            WriteChainAtoms(*static_cast<ExGroup*>(child));
        }
    }
}

void PDBWriter::WriteOtherAtoms(ExGroup& group, char chain) {
    const bool residue = group.GetKind() == kExGroup;
    // A group read outside the chains keeps the chain it was read in; the groups inside it inherit it.
    if (residue && StoredChainOf(group) != ' ') chain = StoredChainOf(group);
    WriteResidueAtoms(group, chain, ' ', false, residue ? group.insertionCode : ' ');
    for (ExObject* child : group.Children())
        if (child->GetKind() == kExGroup && !IsAlternateOf(child, group, false))
            WriteOtherAtoms(*static_cast<ExGroup*>(child), chain);
}

void PDBWriter::WriteResidueAtoms(ExGroup& group, char chain, char altLoc, bool withAlternates,
                                  char insertion) {
    // Amino acids with templates and the nucleotides of DNA and RNA are polymer residues (ATOM); the bonds of
    // a residue without template bonds are written as CONECT records, so that the reader gets them back.
    // A group keeps the record kind its file gave it where that is not the kind of its name.
    const bool templated = FindResidueTemplate(group.name) != nullptr;
    const std::string kept = StoredRecordKindOf(group);
    const bool atomRecords = kept.empty() ? IsAtomRecordName(group.name) : kept == "ATOM";
    const std::string record = atomRecords ? "ATOM  " : "HETATM";
    const std::string residueName = Right(group.name.substr(0, 3), 3);
    // Serial numbers past 99,999 and residue numbers past 9,999 go on in base 36 so that they keep their
    // columns.
    const std::string residueNumber = ResidueNumberText(group);
    std::vector<ExGroup*> alternates;
    // The residue's own atoms that have an alternate location carry the letter of the location that joined
    // the residue; the others stay blank.
    std::map<std::string, ExAtom*> alternated;
    const char ownLetter = StoredAltLocOf(group);
    if (ownLetter != ' ')
        for (ExObject* child : group.Children())
            if (IsAlternateOf(child, group, withAlternates))
                static_cast<ExGroup*>(child)->MapAtomsByShortName(alternated);
    hv::gPeriodicTable->EnsureLoaded();
    std::string line;
    for (ExObject* child : group.Children()) {
        if (child->GetKind() == kExAtom) {
            auto* atom = static_cast<ExAtom*>(child);
            atom->number = ++serialCounter;
            if (!templated) heteroAtoms.insert(atom);
            const std::int32_t z = atom->Element();
            const std::string symbol =
                z > 0 ? Upper(hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z))) : "";
            const Point3D& p = atom->XYZ();
            line.clear();
            line += record;
            line += NumberText(atom->number, 5, "atom serial number");
            line += ' ';
            line += Right(AtomNameField(atom->name), 4);
            line += ownLetter != ' ' &&
                            alternated.count(atom->name.size() > 1 ? atom->name.substr(1, 3) : std::string())
                        ? ownLetter
                        : altLoc;
            line += residueName;
            line += ' ';
            line += chain;
            line += residueNumber;
            line += insertion == 0 ? ' ' : insertion; // the insertion code keeps 52 and 52A apart
            line += "   ";
            for (const double v : {p.x, p.y, p.z}) {
                const std::string text = hv::DoubleToString(v, "%.3f");
                // A longer number would shift the rest of the record, and the file would read back wrong.
                if (text.size() > 8 && errorText.empty())
                    errorText =
                        "the atom \"" + hv::Trim(atom->name) + "\" of residue " + group.name +
                        (!group.numbered ? "" : " " + hv::Trim(residueNumber)) +
                        (chain == ' ' ? "" : " of chain " + std::string(1, chain)) + " lies at " + text +
                        ", which the 8 columns of a PDB coordinate cannot hold (-999.999 to 9999.999)";
                line += Right(text, 8);
            }
            line += std::string(22, ' ');
            line += Right(symbol == "?" ? std::string() : symbol, 2);
            // A formal charge in columns 79-80, as "1-" or "2+".
            if (const std::int32_t charge = atom->core.m_charge; charge != 0 && charge >= -9 && charge <= 9)
                line += std::string(1, static_cast<char>('0' + (charge < 0 ? -charge : charge))) +
                        (charge < 0 ? '-' : '+');
            Line(line);
        } else if (IsAlternateOf(child, group, withAlternates)) {
            alternates.push_back(static_cast<ExGroup*>(child));
        }
    }
    // Groups inside the kept groups (a hetero group of the same number inside another) follow them, so that
    // no atom is left out.
    for (std::size_t i = 0; i < alternates.size(); ++i)
        for (ExObject* child : alternates[i]->Children())
            if (child->GetKind() == kExGroup) alternates.push_back(static_cast<ExGroup*>(child));
    for (std::size_t i = 0; i < alternates.size(); ++i) {
        alternates[i]->number = group.number;
        alternates[i]->numbered = group.numbered;
        // A group without a letter of its own takes the next letters after the residue's.
        const char stored = StoredAltLocOf(*alternates[i]);
        const char letter =
            stored != ' ' ? stored : static_cast<char>((ownLetter != ' ' ? ownLetter + 1 : 'A') + i);
        WriteResidueAtoms(*alternates[i], chain, letter, false, insertion);
    }
}

void PDBWriter::CollectConect(ExGroup& group) {
    for (ExObject* child : group.Children()) {
        if (child->GetKind() >= kExGroup) {
            CollectConect(*static_cast<ExGroup*>(child));
        } else if (child->GetKind() == kExBond) {
            auto* bond = static_cast<ExBond*>(child);
            if (!heteroAtoms.count(bond->first) && !heteroAtoms.count(bond->second)) continue;
            // A double or triple bond lists its partner two or three times, as readers of the format take it.
            const int times = bond->Order() == 2 || bond->Order() == 3 ? bond->Order() : 1;
            for (int k = 0; k < times; ++k) {
                conect[bond->first->number].push_back(bond->second->number);
                conect[bond->second->number].push_back(bond->first->number);
            }
        }
    }
}

void PDBWriter::WriteConect() {
    // Four partners a record, the fields every reader takes; more follow in further records of the atom.
    for (const auto& [serial, partners] : conect)
        for (std::size_t from = 0; from < partners.size(); from += 4) {
            std::string line = "CONECT" + NumberText(serial, 5, "atom serial number");
            for (std::size_t k = from; k < std::min(partners.size(), from + 4); ++k)
                line += NumberText(partners[k], 5, "atom serial number");
            Line(line);
        }
}
