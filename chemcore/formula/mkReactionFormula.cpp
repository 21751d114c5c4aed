/*
 * Builds the text in two passes. The first sums the component formulas of each range and subtracts
 * neighbouring sums, which gives a gained and a lost text per step; the second walks the
 * components and writes those texts around the arrows. What a step gains stands before its arrow
 * and what it loses after it, so a single step reads "[gained +] A -> B [+ lost]". The index k
 * counts the arrows passed, which ties the separators to the order of the ranges.
 */
#include "chemcore/formula/mkReactionFormula.h"

#include <cctype>
#include <vector>

#include "chemcore/formula/mkFormula.h"
#include "chemcore/objects/mkReaction.h"

namespace {

// With `continued` the bracket is still open from Closing() before the arrow, so none is opened
// here and one bracket spans the arrow.
std::string Opening(const std::string& text, bool continued) {
    if (text.empty()) return {};
    return (continued ? "" : " [") + text + " +]  ";
}

std::string Closing(const std::string& text, bool continued) {
    if (text.empty()) return {};
    return " [+ " + text + (continued ? " " : "]  ");
}

} // namespace

std::string mkReactionFormulaText(mkReaction& reaction) {
    const int n = reaction.NComponents();
    const bool annotate = n > 1;
    std::vector<mkFormula> formulas;
    formulas.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        formulas.emplace_back(reaction.GetComponent(i), true);

    const int sides = reaction.NumRanges();
    std::vector<std::string> gained, lost;
    if (annotate) {
        std::vector<mkFormula> sums(static_cast<std::size_t>(sides));
        for (int s = 0; s < sides; ++s) {
            const auto [first, last] = reaction.GetRange(s);
            for (int i = first; i <= last; ++i)
                sums[static_cast<std::size_t>(s)].Add(formulas[static_cast<std::size_t>(i)], false);
        }
        for (int k = 0; k + 1 < sides; ++k) {
            mkFormula difference = sums[static_cast<std::size_t>(k) + 1];
            difference.Add(sums[static_cast<std::size_t>(k)], true);
            std::string plus, minus;
            if (!difference.IsEmpty()) {
                plus = difference.GetText(kmkFormulaPositive);
                minus = difference.GetText(kmkFormulaNegative);
                const char* radical = difference.GetRadicals() % 2 != 0 ? " *" : "";
                // Charge and radical mark go on one text only, the longer; at equal lengths they
                // go on the lost one.
                if (plus.size() > minus.size())
                    plus += mkFormula::ChargeSuffix(difference.GetCharge(), false) + radical;
                else
                    minus += mkFormula::ChargeSuffix(difference.GetCharge(), true) + radical;
            }
            gained.push_back(plus);
            lost.push_back(minus);
        }
    }
    const int steps = static_cast<int>(gained.size());

    std::string text;
    int k = 0;
    if (annotate && steps > 0) text += Opening(gained[0], false);
    for (int i = 0; i < n; ++i) {
        const int separator = reaction.GetSeparator(i);
        if (separator == kRxnPlusSep) {
            text += "+ ";
        } else if (separator == kRxnArrowSep) {
            if (!annotate || k >= steps) {
                text += "-> ";
            } else {
                // The first gain and the last loss are left out here because they are written at
                // the two ends of the text. Both notes can therefore meet only at an inner step,
                // which takes at least four sides, and then read "[+ g -> l +]".
                const bool a = !gained[static_cast<std::size_t>(k)].empty() && k >= 1;
                const bool b = !lost[static_cast<std::size_t>(k)].empty() && k < sides - 2;
                text += a ? Closing(gained[static_cast<std::size_t>(k)], b) : " ";
                text += "-> ";
                if (b) text += Opening(lost[static_cast<std::size_t>(k)], a);
            }
            // An arrow before the first component completes no step.
            if (i > 0) ++k;
        }
        text += formulas[static_cast<std::size_t>(i)].GetText(0) + " ";
    }
    if (annotate && steps > 0 && k > 0) text += Closing(lost[static_cast<std::size_t>(k) - 1], false);
    if (reaction.GetSeparator(n) == kRxnArrowSep) text += "-> ";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}
