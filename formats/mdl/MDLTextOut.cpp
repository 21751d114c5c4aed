/*
 * Formats numbers and text into padded columns for the MDL writers; numeric values become text
 * first and then share one right-aligning routine.
 */
#include "formats/mdl/MDLTextOut.h"

#include "hvutil/TextUtil.h"

namespace mdltext {

std::string Right(std::int64_t value, std::size_t width) {
    return Right(hv::Int64ToString(value), width);
}

std::string Right(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text);
    std::string out(width - text.size(), ' ');
    out.append(text);
    return out;
}

// With width 3, "Carbon" becomes "Car" and "C" gains two trailing blanks, so the result has
// exactly the asked width.
std::string LeftCut(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string Fixed(double value, int decimals, std::size_t width) {
    const std::string format = "%." + std::to_string(decimals) + "f";
    return Right(hv::DoubleToString(value, format.c_str()), width);
}

std::string ReplaceLineBreaks(std::string_view text, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Skips the LF of a CR LF pair, which would otherwise give two replacements.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append(replacement);
        } else if (text[i] == '\n') {
            out.append(replacement);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace mdltext
