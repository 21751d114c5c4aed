/*
 * Fills a vector with one code per bond slot by fetching the selected model's data once and then
 * testing each bond index against it in a single loop.
 */
#include "chemcore/molutil/mkBondOrderCodes.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"

void mkGetBondOrderCodes(std::vector<std::int32_t>& codes, mkMolecule& molecule, int mode, bool contract) {
    const int n = molecule.GetNB();
    codes.assign(static_cast<std::size_t>(n), 0);
    const mkSet empty;
    // Stays in use when no perception is obtained: modes 0 and 1 then find no member and leave the
    // stored orders unchanged.
    const mkSet* delocalised = &empty;
    const mkTautomerAnalysis* tautomers = nullptr;
    if (mode == 0 || mode == 1) {
        if (mkPercep* percep = molecule.GetPercep())
            delocalised =
                mode == 0 ? &percep->GetDelocalizedBondSet(true, contract) : &percep->m_bsDelocalized;
    } else if (mode == 3) {
        tautomers = molecule.GetTautomerAnalysis(false);
    }
    for (int i = 0; i < n; ++i) {
        const mkBond* bond = molecule.GetBond(i);
        // A skipped slot still holds its place in the vector, so codes stay indexed by bond
        // number.
        if (!bond) continue;
        std::int32_t code = bond->m_order;
        if (code != 7) {
            if (mode == 0 || mode == 1) {
                if (delocalised->IsMember(i)) code = 6;
            } else if (mode == 3) {
                if (tautomers && tautomers->IsTautomericBond(i)) code = 6;
            } else {
                code = 1;
            }
        }
        codes[static_cast<std::size_t>(i)] = code;
    }
}
