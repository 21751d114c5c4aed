// An rxnfile (a reaction: a header and one molfile per reactant and product, in V2000 or V3000 form) and
// its conversion to an exchange document with one reaction step.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "formats/mdl/MDLConnTab.h"

class PLXDocument;

class MDLRxnFile {
public:
    // Reads the whole reaction; ffTextError on text it cannot read.
    MDLRxnFile(std::istream& stream, bool labelCarbons, char lineEnd);

    // A new document owned by the caller.
    PLXDocument* ToPLXDocument() const;

    std::int32_t m_reactantCount = 0;
    std::int32_t m_productCount = 0;
    std::vector<MDLMolFile> m_reactants;
    std::vector<MDLMolFile> m_products;
};
