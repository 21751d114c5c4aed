// The reaction's debugging dump to the core output: scheme, components with their role letters, centre and
// flags, ahead of the molecule dump.
#include <string>

#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkReaction.h"
#include "hvutil/TextUtil.h"

// The dump prints a reaction section and then hands over to the molecule's own dump, which
// receives the flags with bit 4 cleared. The reaction section writes through the shared core
// output and gives up at once when that output is suppressed. It is const and reads the centre and
// step records only if a centre has already been perceived.
void mkReaction::Dump(int flags, int rgroupArg) const {
    DumpReaction();
    mkMolecule::Dump(flags & ~4, rgroupArg);
}

void mkReaction::DumpReaction() const {
    mkOutput& out = mkCoreOutput();
    if (out.IsSuppressed()) return;
    const int n = NComponents();
    auto line = [&out](const std::string& text) {
        out.PutText(text.c_str());
        out.NewLine();
    };
    line(std::string(33, '-'));
    line("$Start_Reaction_Dump (version 2)");
    std::string roles;
    // Role values are printed raw here; the component lines below show the same bits as letters.
    for (int k = 0; k < n; ++k)
        roles += hv::IntToString(Role(k), "%2d");
    line("Rxn Structure: " + hv::IntToString(n) + " comps, (" +
         hv::IntToString(CountComponentsWithRole(kRxnReactant)) + " react, " +
         hv::IntToString(CountComponentsWithRole(kRxnProduct)) + " prod) [" + roles + "]");
    for (int j = 0; j < n; ++j) {
        const int separator = GetSeparator(j);
        if (separator == kRxnPlusSep) line("+");
        if (separator == kRxnArrowSep) line("->");
        const std::uint8_t role = Role(j);
        // Capitals stand for the label bits and small letters for the role bits. In A -> B -> C
        // the middle component is both product and reactant, so B prints "rp".
        std::string letters;
        if (role & kRxnLabelReactant) letters += 'R';
        if (role & kRxnLabelProduct) letters += 'P';
        if (role & kRxnReactant) letters += 'r';
        if (role & kRxnProduct) letters += 'p';
        out.SetFormat("Comp%3d (%s): ");
        out.PutInt(j);
        out.PutText(letters.c_str());
        GetComponentAtoms(j).Print();
    }
    // Index n lies past the last component, so this prints an arrow that nothing follows.
    if (GetSeparator(n) == kRxnArrowSep) line("->");
    if (IsReactionCenterPerceived()) {
        const mkRxnCenterRecord& centre = CurrentCenterRecord();
        const mkRxnStepRecord& step = CurrentStepRecord();
        // The centre keeps the atoms of both sides in one set; intersecting it with each side of
        // the step splits it for printing.
        centre.atoms.Intersection(step.reactantAtoms).PrintLabelled("Atoms in reactant's rxn center", 0);
        centre.atoms.Intersection(step.productAtoms).PrintLabelled("Atoms in product 's rxn center", 0);
        centre.bonds.Intersection(step.reactantBonds).PrintLabelled("Bonds in reactant's rxn center", 0);
        centre.bonds.Intersection(step.productBonds).PrintLabelled("Bonds in product 's rxn center", 0);
    }
    line(std::string("m_centerIsSuitableForScreening = ") + (m_centerIsSuitableForScreening ? "T" : "F") +
         "; flags = " +
         (m_rxnCenterFlags != 0 ? hv::UIntToString(m_rxnCenterFlags) : std::string("(unperceived)")));
    if (AnyBondCenterMark()) line(std::string("Reaction center origin = ") + mkRxnCenterOriginText(*this));
    line(" - - - - - - - -");
}
