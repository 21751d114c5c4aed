/*
 * Turns a macromolecule text stream into the XML model document. The constructor picks a reader by
 * MIME type, reads the exchange tree, bonds close atoms on request, then has BuildDocument write
 * the tree from the top down: models, chains, residues, atoms. Writing an atom stores its
 * element's ID in the tree atom, and bonds and atom properties refer to atoms through that ID, so
 * they have to be written after the atoms they name. The tree is dropped once the document stands.
 */
#include "fileio/macromol/MacroMolImport.h"

#include <array>
#include <climits>

#include <malloc.h>

#include "fileio/macromol/MaestroReader.h"
#include "fileio/macromol/PDBReader.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "model/display/PaletteColor.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/groups/ResidueTemplate.h"
#include "model/standins/ResidueColorLookup.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAtomProperty.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDataItem.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxModel.h"
#include "xmlmodel/VrxValueNameTable.h"

namespace {

// The model's bond type code of a bond order: 0 single, 13 double, 14 triple; delocalised keeps 0.
std::uint8_t MacroBondTypeCode(std::int32_t order) {
    return order == 2 ? 13 : (order == 3 ? 14 : 0);
}

// Whether trimming would leave the text empty, without making the trimmed copy.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(hv::kWhitespace) == std::string_view::npos;
}

// CountKnownResidueGroups, stopped once the count reaches `enough`.
int CountKnownResidueGroupsUpTo(const ExGroup& group, int enough) {
    int count = 0;
    for (const ExObject* child : group.Children()) {
        if (count >= enough) break;
        if (child->GetKind() == kExGroup && FindResidueTemplate(static_cast<const ExGroup*>(child)->name))
            ++count;
        // Chains and models have kinds above kExGroup, so they are searched but not counted
        // themselves. The recursion gets only what is still wanted: with 2 enough and 1 found, a
        // subtree stops at its first known residue.
        if (child->GetKind() >= kExGroup)
            count += CountKnownResidueGroupsUpTo(*static_cast<const ExGroup*>(child), enough - count);
    }
    return count;
}

// Both the colour and the default colour of the element, as the model's residue grouping colours its groups.
void SetBothColors(VrxModelObject& element, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    element.objectColor.c[0] = element.defaultColor.c[0] = r;
    element.objectColor.c[1] = element.defaultColor.c[1] = g;
    element.objectColor.c[2] = element.defaultColor.c[2] = b;
    element.colorsGiven = true;
}

} // namespace

void ReportStatus(const std::u16string&) {}

int CountKnownResidueGroups(const ExGroup& group) {
    return CountKnownResidueGroupsUpTo(group, INT_MAX);
}

// Two known residues settle it: the count stops there instead of looking up every residue of the tree.
bool IsMacromoleculeTree(const ExGroup& group) {
    // A single known residue is not enough: a ligand file that holds one amino acid is not taken
    // for a macromolecule.
    return CountKnownResidueGroupsUpTo(group, 2) > 1;
}

MacroMolImport::MacroMolImport(std::istream& input, const std::string& mimeType, bool bondProximate,
                               bool onlyFirstModel) {
    ReportStatus(u"Reading data ...");
    std::unique_ptr<ExReader> reader;
    if (mimeType == "chemical/x-pdb")
        reader = std::make_unique<PDBReader>(input);
    else if (mimeType == "chemical/x-schrodinger-maestro")
        reader = std::make_unique<MaestroReader>(input);
    else
        return;
    // An unrecognised type has already returned above with nothing read, no document built and no
    // error text set.
    std::unique_ptr<ExMacroMol> molecule = reader->ReadMacroMol();
    // The log and notes are copied before the failure test, so that warnings given ahead of a
    // failed read still reach the caller.
    messageLog = reader->GetMessageLog();
    notes = reader->GetNotes();
    if (!molecule) {
        errorText = reader->GetErrorText();
        errorReason = reader->GetErrorReason();
        errorPlace = reader->GetErrorPlace();
        return;
    }
    if (bondProximate) {
        ReportStatus(u"Bond Proximate Atoms...");
        // Has to run before BuildDocument, which writes the bonds it finds in the tree. The
        // tolerance 0.1 bonds atoms closer than 1.1 times the sum of their radii: radii that add
        // up to 1.5 Angstrom bond below 1.65.
        molecule->BondProximate(0.1);
    }
    ReportStatus(u"Loading into %APP% ...");
    // Taken over before the build, because CheckSecondaryStructure reads it while the models are
    // written.
    secondaryStructure = molecule->hasSecondaryStructure;
    BuildDocument(*molecule, onlyFirstModel);
    // The tree's memory goes back before the caller builds its model from the document.
    molecule.reset();
    // Works only after the reset above: the pools give their blocks back when no tree holds a
    // pooled atom or bond.
    ReleaseUnusedTreePools();
    // The reader, destroyed here, puts the stream back where it stood.
}

MacroMolImport::~MacroMolImport() {
    document.reset();
    ReleaseUnusedVrxPools();
    // The document's heap memory, free now, goes back to the system rather than staying resident.
    malloc_trim(0);
}

// Call it after AddMacroMol, since knownResidue is set while chains are written. Chain building is
// switched off when a macromolecule has a known residue in a chain but its file gave no secondary
// structure. The status is reported once, however many submodels ask for it.
void MacroMolImport::CheckSecondaryStructure(const char16_t* status) {
    if (macromolecule && !secondaryStructure && knownResidue) {
        chainBuilding = false;
        if (!statusGiven) ReportStatus(status);
        statusGiven = true;
    }
}

void MacroMolImport::BuildDocument(ExMacroMol& m, bool onlyFirstModel) {
    document = std::make_unique<VrxDocument>(NextId());
    auto* model = new VrxModel(NextId());
    document->AddChild(model);
    macromolecule = IsMacromoleculeTree(m);
    model->macroMol = macromolecule;
    std::vector<ExObject*> models;
    m.GetChildrenOfKind(models, kExMacroMol);
    // Without nested models the chains and ligands go straight under the model element. Otherwise
    // each model gets a SubModel group of its own inside one Main group.
    if (models.empty()) {
        AddMacroMol(*model, m);
        CheckSecondaryStructure(
            u"Since there is no secondary-structure information, %APP% is going to formcompute it.");
    }
    AddDataItems(*model, m.values);
    if (!models.empty()) {
        auto* main = new VrxGroup(NextId());
        main->groupName = "Main";
        model->AddChild(main);
        // The list is not empty here, so index 0 exists. Three models give the IDs "1", "2" and
        // "3"; with onlyFirstModel just "1" is written, and it is not flagged as a submodel.
        const std::size_t n = onlyFirstModel ? 1 : models.size();
        for (std::size_t i = 0; i < n; ++i) {
            auto* sub = new VrxGroup(NextId());
            sub->groupName = "SubModel";
            sub->groupID = hv::IntToString(static_cast<int>(i + 1));
            sub->isSubModel = !onlyFirstModel;
            main->AddChild(sub);
            auto& each = *static_cast<ExMacroMol*>(models[i]);
            AddMacroMol(*sub, each);
            AddDataItems(*sub, each.values);
            CheckSecondaryStructure(
                u"Since there is no secondary-structure information, %APP% is going to compute it.");
        }
    }
}

// Writes one model's content below `parent`: chains first, then the groups outside chains, then
// bonds and atom properties, which need the atoms' document IDs. The Backbone group is made first
// because each chain residue's own backbone group refers to it by ID.
void MacroMolImport::AddMacroMol(PLXObject& parent, ExMacroMol& m) {
    auto* backbone = new VrxGroup(NextId());
    backbone->groupName = "Backbone";
    parent.AddChild(backbone);
    auto* main = new VrxGroup(NextId());
    main->groupName = "Main";
    main->isCollapsed = true;
    parent.AddChild(main);
    solventOwner = std::make_unique<VrxFragment>(NextId());
    solventOwner->groupName = "Solvent";
    solventOwner->isSolvent = true;
    // Set before any group is written, because AddChildGroups sends the waters it meets here, at
    // whatever depth. Waters that are direct children of a chain do not pass through it and stay
    // in their chain.
    solvent = solventOwner.get();
    for (const ExObject* child : m.Children())
        if (child->GetKind() == kExChain) AddChain(*main, *static_cast<const ExChain*>(child), *backbone);
    auto ligands = std::make_unique<VrxFragment>(NextId());
    ligands->groupName = "Ligands";
    AddChildGroups(*ligands, m);
    // These are the bonds held by the molecule itself, which may join atoms of different chains or
    // ligands, so all of those are written by now.
    AddBonds(parent, m);
    if (!ligands->children.empty()) parent.AddChild(ligands.release());
    if (!solventOwner->children.empty()) parent.AddChild(solventOwner.release());
    // An empty fragment is deleted here, while one that was released above now belongs to the
    // parent. The raw pointer is cleared so that it does not outlive this call.
    solventOwner.reset();
    solvent = nullptr;
    // Each column gets an element even when none of its atoms yields an item.
    for (int i = 0; i < m.properties.GetNumProperties(); ++i) {
        const auto* column = m.properties.GetPropertyAt(i);
        auto* element = new VrxAtomProperty(NextId());
        element->name = column->name;
        element->source = column->source;
        element->type = VrxValueTypeName(column->valueType);
        element->modeldependent = column->modelDependent;
        parent.AddChild(element);
        std::vector<const ExAtom*> atoms;
        column->GetAtoms(atoms);
        for (const ExAtom* atom : atoms) {
            const std::uint32_t id = atom ? atom->documentId : 0;
            // An atom that was not written (none is, from the readers) has no element to refer to.
            if (!id || !column->HasValue(atom)) continue;
            auto* item = new VrxAtomPropertyItem(NextId());
            item->atom = id;
            item->value = column->GetValueText(atom, RoundTripRealFormat(column->valueType));
            element->AddChild(item);
        }
    }
}

// Recurses through AddGroup for groups within groups. The null backbone marks them as lying
// outside the direct residues of a chain, so they get no backbone group of their own.
void MacroMolImport::AddChildGroups(PLXObject& parent, const ExGroup& group) {
    for (const ExObject* child : group.Children()) {
        if (child->GetKind() != kExGroup) continue;
        const auto& g = *static_cast<const ExGroup*>(child);
        // A water's alternate location stays in its water.
        const bool alternate = StoredAltLocOf(g) != ' ' && g.name == group.name;
        // A water directly under the molecule, whose name is empty, goes to the solvent. A
        // lettered HOH group inside an HOH group has its holder's name and stays there.
        if (g.name == "HOH" && solvent && !alternate)
            AddGroup(*solvent, g, nullptr);
        else
            AddGroup(parent, g, nullptr);
    }
}

// Writes a chain, cut into segments at each "..." marker group. Residues 1 to 50, a marker and
// residues 60 to 90 give a Chain group with the fragments "1-50" and "60-90"; a chain without
// markers becomes a single fragment named Chain.
void MacroMolImport::AddChain(PLXObject& parent, const ExChain& chain, const VrxGroup& backbone) {
    struct Segment {
        std::unique_ptr<VrxFragment> fragment;
        int first = -99999, last = 0;
    };
    // The fragments are filled while unattached, because only after the last child is it known
    // whether the chain is one fragment or a group of several.
    std::vector<Segment> segments(1);
    segments.back().fragment = std::make_unique<VrxFragment>(NextId());
    int last = 0;
    for (const ExObject* child : chain.Children()) {
        if (child->GetKind() != kExGroup) continue;
        const auto& g = *static_cast<const ExGroup*>(child);
        if (g.name != "...") {
            // -99999 means that the segment has met no residue yet, so only its first residue sets
            // the start.
            if (segments.back().first == -99999) segments.back().first = g.number;
            last = g.number;
            segments.back().last = last;
            if (!knownResidue && FindResidueTemplate(g.name)) knownResidue = true;
            AddGroup(*segments.back().fragment, g, &backbone);
        } else {
            segments.emplace_back();
            segments.back().fragment = std::make_unique<VrxFragment>(NextId());
            segments.back().last = last;
        }
    }
    const std::string chainText(1, chain.Identifier());
    // Each chain of the file takes the next colour of the chain ramp, shown when the view colours by chain.
    const std::array<std::uint8_t, 3> colour = GetPaletteColorBytes(++chainCounter);
    VrxGroup* chainElement;
    if (segments.size() == 1) {
        VrxFragment* f = segments.front().fragment.release();
        f->groupName = "Chain";
        f->groupID = chainText;
        parent.AddChild(f);
        chainElement = f;
    } else {
        auto* group = new VrxGroup(NextId());
        group->groupName = "Chain";
        group->groupID = chainText;
        parent.AddChild(group);
        for (Segment& s : segments) {
            VrxFragment* f = s.fragment.release();
            // Only the numbers are compared, so a segment of one lone residue is named a ligand
            // instead of getting a range such as "7-7".
            if (s.first == s.last) {
                f->groupName = "Ligand";
            } else {
                f->groupName = ModelGroupHierarchy::kFragmentWord;
                f->groupID = hv::IntToString(s.first) + "-" + hv::IntToString(s.last);
            }
            group->AddChild(f);
        }
        chainElement = group;
    }
    // The counter behind this colour is not reset between submodels, so the chains of a second
    // model take the colours that follow.
    SetBothColors(*chainElement, colour[0], colour[1], colour[2]);
    // Bonds between residues belong to the chain and are written once all its residues' atoms have
    // their IDs.
    AddBonds(*chainElement, chain);
}

// Writes a group with its values, child groups, atoms and bonds, in that order, so that a bond
// from the group to an atom of a child group finds both ends written. `backbone` is the model's
// Backbone group for a residue of a chain and null for other groups.
void MacroMolImport::AddGroup(PLXObject& parent, const ExGroup& g, const VrxGroup* backbone) {
    auto* element = new VrxGroup(NextId());
    parent.AddChild(element);
    element->groupName = IsBlank(g.name) ? std::string("Grp") : g.name;
    // A residue the substructure table knows takes its record's colour (outside a chain only a record that
    // carries one), shown when the view colours by group.
    ResidueRecordColor colour;
    if (GetResidueColorLookup().FindRecordColor(g.name, colour) && (backbone || !colour.HasNoColor()))
        SetBothColors(*element, colour.red, colour.green, colour.blue);
    // Tests the flag and not the number, since a residue may really be numbered -1. Number 52 with
    // code A gives "52A"; without a code the ID ends in a blank, "52 ".
    if (g.numbered)
        element->groupID =
            hv::IntToString(g.number) + std::string(1, g.insertionCode ? g.insertionCode : ' ');
    element->ssFlag = g.ssCode;
    AddDataItems(*element, g.values);
    AddChildGroups(*element, g);
    VrxGroup* k = nullptr;
    if (backbone) {
        k = new VrxGroup(NextId());
        k->groupName = "Backbone";
        k->isCollapsed = true;
        k->altPropsObj = backbone->GetID();
        element->AddChild(k);
    }
    AddAtoms(*element, g, k);
    AddBonds(*element, g);
}

void MacroMolImport::AddAtoms(PLXObject& parent, const ExGroup& g, PLXObject* backbone) {
    hv::gPeriodicTable->EnsureLoaded();
    for (ExObject* child : g.Children()) {
        if (child->GetKind() != kExAtom) continue;
        auto& a = *static_cast<ExAtom*>(child);
        auto* element = new VrxAtom(NextId());
        const std::string_view name = a.name;
        // Names are compared with their column blanks: " CA " is the alpha carbon, while "CA  " is
        // calcium and stays outside the backbone group.
        const bool onBackbone = backbone && (name == " C  " || name == " N  " || name == " CA ");
        (onBackbone ? *backbone : parent).AddChild(element);
        // An atom without a positive element number is written as the dummy "Du", so the table is
        // never asked for it.
        const std::int32_t z = a.Element();
        if (z > 0)
            element->symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z));
        else
            element->symbol = "Du";
        element->charge = a.core.m_charge;
        element->formalCharge = a.core.m_charge;
        element->cartCoords = a.XYZ();
        if (!IsBlank(a.name)) element->pdbSymbol = a.name;
        // The cast wraps a negative serial number: -1 becomes 4294967295.
        element->userNum = static_cast<std::uint32_t>(a.number);
        // The link that AddBonds and the atom properties follow. An ID already present is kept, so
        // references stay with the element written first.
        if (!a.documentId) a.documentId = element->GetID();
    }
}

// Writes only the bonds the group holds directly, so that each lands at its level of the tree:
// residue, chain or molecule.
void MacroMolImport::AddBonds(PLXObject& parent, const ExGroup& g) {
    for (const ExObject* child : g.Children()) {
        if (child->GetKind() != kExBond) continue;
        const auto& b = *static_cast<const ExBond*>(child);
        const std::uint32_t first = b.first ? b.first->documentId : 0,
                            second = b.second ? b.second->documentId : 0;
        // A bond to an atom that was not written (an atom outside every residue) is left out.
        if (!first || !second) continue;
        auto* element = new VrxBond(NextId());
        element->bondAtom1 = first;
        element->bondAtom2 = second;
        element->bondOrder = static_cast<std::int8_t>(b.Order());
        element->bondOrderType = MacroBondTypeCode(b.Order());
        parent.AddChild(element);
    }
}

// Carries a group's named values over, among them the chain, alternate-location and record-kind
// values a later save relies on. The type goes along by name, and reals are written in the
// round-trip format so that reading them back gives the same value.
void MacroMolImport::AddDataItems(PLXObject& parent, const NameValueCollection& values) {
    for (const auto& entry : values) {
        auto* item = new VrxDataItem(NextId());
        item->name = entry.name;
        item->type = VrxValueTypeName(entry.value->GetType());
        item->value = entry.value->ToString(RoundTripRealFormat(entry.value->GetType()));
        parent.AddChild(item);
    }
}
