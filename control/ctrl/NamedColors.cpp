/*
 * Translates an English colour name into a packed 32-bit colour by searching a fixed table. The
 * lookup walks the table from the top, compares names without regard to ASCII case and packs the
 * three components of the first match. The table is constant and nothing else is kept between
 * calls, so calls do not depend on one another. Blanks are part of a name, which means that a
 * spelling without them is not found.
 */
#include "control/ctrl/ValueParsers.h"

#include <cstddef>

namespace {

// One table row. The name is a view of a string literal, which lives as long as the program, so
// the table can be built at compile time without copies. Some values differ from the web colours
// of the same name: here Gray is 190, 190, 190, Green is 0, 255, 0, and Maroon and Purple are
// lighter than on the web. Replacing them with web values would change the colours of existing
// pages.
struct NamedColor {
    std::u16string_view name;
    std::uint8_t red, green, blue;
};

// The colour names of the user-interface kit's colour table, spelt with blanks between their words. Values
// from the X Window System's colour list.
constexpr NamedColor kNamedColors[] = {
    {u"Alice Blue", 240, 248, 255},
    {u"Antique White", 250, 235, 215},
    {u"Aquamarine", 127, 255, 212},
    {u"Azure", 240, 255, 255},
    {u"Beige", 245, 245, 220},
    {u"Bisque", 255, 228, 196},
    {u"Black", 0, 0, 0},
    {u"Blanched Almond", 255, 235, 205},
    {u"Blue", 0, 0, 255},
    {u"Blue Violet", 138, 43, 226},
    {u"Brown", 165, 42, 42},
    {u"Burlywood", 222, 184, 135},
    {u"Cadet Blue", 95, 158, 160},
    {u"Chartreuse", 127, 255, 0},
    {u"Chocolate", 210, 105, 30},
    {u"Coral", 255, 127, 80},
    {u"Cornflower Blue", 100, 149, 237},
    {u"Cornsilk", 255, 248, 220},
    {u"Cyan", 0, 255, 255},
    {u"Dark Blue", 0, 0, 139},
    {u"Dark Cyan", 0, 139, 139},
    {u"Dark Goldenrod", 184, 134, 11},
    {u"Dark Gray", 169, 169, 169},
    {u"Dark Green", 0, 100, 0},
    {u"Dark Khaki", 189, 183, 107},
    {u"Dark Magenta", 139, 0, 139},
    {u"Dark Olive Green", 85, 107, 47},
    {u"Dark Orange", 255, 140, 0},
    {u"Dark Orchid", 153, 50, 204},
    {u"Dark Red", 139, 0, 0},
    {u"Dark Salmon", 233, 150, 122},
    {u"Dark Sea Green", 143, 188, 143},
    {u"Dark Slate Blue", 72, 61, 139},
    {u"Dark Slate Gray", 47, 79, 79},
    {u"Dark Turquoise", 0, 206, 209},
    {u"Dark Violet", 148, 0, 211},
    {u"Deep Pink", 255, 20, 147},
    {u"Deep Sky Blue", 0, 191, 255},
    {u"Dim Gray", 105, 105, 105},
    {u"Dodger Blue", 30, 144, 255},
    {u"Firebrick", 178, 34, 34},
    {u"Floral White", 255, 250, 240},
    {u"Forest Green", 34, 139, 34},
    {u"Gainsboro", 220, 220, 220},
    {u"Ghost White", 248, 248, 255},
    {u"Gold", 255, 215, 0},
    {u"Goldenrod", 218, 165, 32},
    {u"Gray", 190, 190, 190},
    {u"Green", 0, 255, 0},
    {u"Green Yellow", 173, 255, 47},
    {u"Honeydew", 240, 255, 240},
    {u"Hot Pink", 255, 105, 180},
    {u"Indian Red", 205, 92, 92},
    {u"Ivory", 255, 255, 240},
    {u"Khaki", 240, 230, 140},
    {u"Lavender", 230, 230, 250},
    {u"Lavender Blush", 255, 240, 245},
    {u"Lawn Green", 124, 252, 0},
    {u"Lemon Chiffon", 255, 250, 205},
    {u"Light Blue", 173, 216, 230},
    {u"Light Coral", 240, 128, 128},
    {u"Light Cyan", 224, 255, 255},
    {u"Light Goldenrod", 238, 221, 130},
    {u"Light Goldenrod Yellow", 250, 250, 210},
    {u"Light Gray", 211, 211, 211},
    {u"Light Green", 144, 238, 144},
    {u"Light Pink", 255, 182, 193},
    {u"Light Salmon", 255, 160, 122},
    {u"Light Sea Green", 32, 178, 170},
    {u"Light Sky Blue", 135, 206, 250},
    {u"Light Slate Blue", 132, 112, 255},
    {u"Light Slate Gray", 119, 136, 153},
    {u"Light Steel Blue", 176, 196, 222},
    {u"Light Yellow", 255, 255, 224},
    {u"Lime Green", 50, 205, 50},
    {u"Linen", 250, 240, 230},
    {u"Magenta", 255, 0, 255},
    {u"Maroon", 176, 48, 96},
    {u"Medium Aquamarine", 102, 205, 170},
    {u"Medium Blue", 0, 0, 205},
    {u"Medium Orchid", 186, 85, 211},
    {u"Medium Purple", 147, 112, 219},
    {u"Medium Sea Green", 60, 179, 113},
    {u"Medium Slate Blue", 123, 104, 238},
    {u"Medium Spring Green", 0, 250, 154},
    {u"Medium Turquoise", 72, 209, 204},
    {u"Medium Violet Red", 199, 21, 133},
    {u"Midnight Blue", 25, 25, 112},
    {u"Mint Cream", 245, 255, 250},
    {u"Misty Rose", 255, 228, 225},
    {u"Moccasin", 255, 228, 181},
    {u"Navajo White", 255, 222, 173},
    {u"Navy", 0, 0, 128},
    {u"Navy Blue", 0, 0, 128},
    {u"Old Lace", 253, 245, 230},
    {u"Olive Drab", 107, 142, 35},
    {u"Orange", 255, 165, 0},
    {u"Orange Red", 255, 69, 0},
    {u"Orchid", 218, 112, 214},
    {u"Pale Goldenrod", 238, 232, 170},
    {u"Pale Green", 152, 251, 152},
    {u"Pale Turquoise", 175, 238, 238},
    {u"Pale Violet Red", 219, 112, 147},
    {u"Papaya Whip", 255, 239, 213},
    {u"Peach Puff", 255, 218, 185},
    {u"Peru", 205, 133, 63},
    {u"Pink", 255, 192, 203},
    {u"Plum", 221, 160, 221},
    {u"Powder Blue", 176, 224, 230},
    {u"Purple", 160, 32, 240},
    {u"Red", 255, 0, 0},
    {u"Rosy Brown", 188, 143, 143},
    {u"Royal Blue", 65, 105, 225},
    {u"Saddle Brown", 139, 69, 19},
    {u"Salmon", 250, 128, 114},
    {u"Sandy Brown", 244, 164, 96},
    {u"Sea Green", 46, 139, 87},
    {u"Seashell", 255, 245, 238},
    {u"Sienna", 160, 82, 45},
    {u"Sky Blue", 135, 206, 235},
    {u"Slate Blue", 106, 90, 205},
    {u"Slate Gray", 112, 128, 144},
    {u"Snow", 255, 250, 250},
    {u"Spring Green", 0, 255, 127},
    {u"Steel Blue", 70, 130, 180},
    {u"Tan", 210, 180, 140},
    {u"Thistle", 216, 191, 216},
    {u"Tomato", 255, 99, 71},
    {u"Turquoise", 64, 224, 208},
    {u"Violet", 238, 130, 238},
    {u"Violet Red", 208, 32, 144},
    {u"Wheat", 245, 222, 179},
    {u"White", 255, 255, 255},
    {u"White Smoke", 245, 245, 245},
    {u"Yellow", 255, 255, 0},
    {u"Yellow Green", 154, 205, 50},
};

// ASCII letters only, independent of the locale: 'A' (65) becomes 'a' (97). That is enough because
// the table's names hold just ASCII letters and blanks.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

// Looks up a name and returns whether it was found; color is written only on a match, so a caller
// can keep a preset value. The name is not trimmed: " Red" or "Red " finds nothing, and neither
// does an empty name, as no entry is empty.
bool FindNamedColor(std::u16string_view name, std::uint32_t& color) {
    // A linear search over a small table. The names differ from one another, so the order of the
    // rows does not affect the result, and a new row may go anywhere as long as its name is new.
    for (const NamedColor& entry : kNamedColors) {
        // Equal lengths are needed for the loop below, which uses one index for both names. This
        // also keeps "Blue" from matching the start of "Blue Violet", and "DarkBlue" (8) from
        // matching "Dark Blue" (9).
        if (entry.name.size() != name.size()) continue;
        std::size_t i = 0;
        // Stops at the first difference, so i reaches the full length only when each character
        // agreed.
        while (i < name.size() && Lower(entry.name[i]) == Lower(name[i]))
            ++i;
        if (i == name.size()) {
            // Red goes into the low byte, green into the next and blue into the third, the order
            // of a Windows COLORREF. Orange (255, 165, 0) gives 255 + 165 * 256 = 42495, or
            // 0x00A5FF. The top byte stays 0.
            color = entry.red | static_cast<std::uint32_t>(entry.green) << 8 |
                    static_cast<std::uint32_t>(entry.blue) << 16;
            return true;
        }
    }
    return false;
}
