// Formula query texts read from arbitrary bytes: every text is read or refused with an error, and what is
// read keeps its ranges and sets consistent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chemcore/formula/mkFormula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int options = 0; options < 3; ++options) {
        mkFormulaQuery query;
        mkErr* error = nullptr;
        const bool read = query.ParseQuery(text, options > 0, options > 1, mkHolderDest(error));
        if (read == (error != nullptr)) std::abort();
        mkDeleteError(&error);
        if (!read) continue;
        for (int e = 0; e <= query.GetMaxElement(); ++e) {
            const bool cited = query.IsCited(e);
            if (cited != query.GetCitedElements().IsMember(e)) std::abort();
            if (!cited &&
                (query.GetRequiredElements().IsMember(e) || query.GetExcludedElements().IsMember(e)))
                std::abort();
        }
        // The text of the minimum counts is always made.
        query.GetText();
    }
    return 0;
}
