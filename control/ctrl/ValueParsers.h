// The lenient parsers behind the control's load-time keys and property puts: booleans, toolbar positions,
// display modes, colours, numbers and demo descriptions, and the split of a "name=value" parameter.
// `CVeranthCtrl` derives from this class, so the parsers are its static members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hvutil/Point3D.h"

struct ControlValueParsers {
    // Display-mode parameter codes: 0 wire frame, 1 sticks, 2 ball and stick, 3 cylindrical bonds, 4 space
    // filling, 5 ribbons, 6 cartoons; kNoDisplayMode for a text that names none.
    static constexpr std::int32_t kNoDisplayMode = 0xFFFF;

    // True when the text, lower-cased, begins with "true", else when its integer value (as the C library
    // reads one: blanks, a sign, digits; 0 when none) is not 0.
    static bool ParseBool(std::u16string_view text);
    static std::u16string BoolToText(bool value);
    // The first of "bottom" 4, "true" 4, "top" 2, "left" 1, "right" 3, "false" 0, "hidden" 0 found anywhere
    // in the lower-cased text; 4 when none is.
    static std::int32_t ParseToolbarPosition(std::u16string_view text);
    // 1 "left", 2 "top", 3 "right", 4 "botton", any other "hidden". ("botton" holds none of the words
    // above, so it reads back as 4.)
    static std::u16string ToolbarPositionToText(std::int32_t position);
    // "0" to "6"; the two-letter forms "WF", "ST", "BS", "CB", "SF", "RI", "CA"; the full names "WireFrame",
    // "Sticks", "BallStick", "CylindricalBonds", "SpaceFilling", "Ribbons", "Cartoons" (letters in any case).
    static std::int32_t ParseDisplayMode(std::u16string_view text);
    // A display-mode parameter code to the model's display mode (wire frame 0, ball and stick 1, cylindrical
    // bonds 2, space filling 3, sticks 4, ribbons 5, cartoons 6); -1 for any other code.
    static std::int32_t MapLigandMode(std::int32_t code);
    // A colour name of the user-interface kit's table (any case), or "#" and six hexadecimal digits (blanks
    // around them allowed, digits in any case), as a colour value with red in the low byte. Anything else
    // fails and leaves the colour 0.
    static bool ParseColor(std::u16string_view text, std::uint32_t& color);
    // Reads an unsigned decimal number from `start`: characters up to the first digit are skipped (a "." on
    // the way makes the digits a fraction), then digits with at most one "."; answers the position of the
    // first character after the number, or -1 when the text ends (the value stays valid).
    static std::int32_t ParseNumber(std::u16string_view text, std::int32_t start, double& value);
    // A demo description: "true", "rock" or "swing" anywhere rock about Y at speed 1 with amplitude 30;
    // "spin" spins about Y at speed 1; otherwise the letters X, Y, Z set the axis and the first two numbers
    // are speed and amplitude. True when it describes a demo (an axis and a speed other than 0).
    static bool ParseRotation(std::u16string_view text, Point3D& axis, double& speed, double& amplitude);
    // The integer value of a text as the C library reads one; false when the text has no digits (the value
    // is then 0). Values beyond 32 bits saturate.
    static bool ParseCInteger(std::u16string_view text, std::int64_t& value);
    // "name=value": both parts trimmed of blanks; false when there is no "=", or the name or value is empty.
    static bool SplitParameter(std::u16string_view text, std::u16string& name, std::u16string& value);
};

// The user-interface kit's named colours, looked up without regard to case; false when the name is unknown.
bool FindNamedColor(std::u16string_view name, std::uint32_t& color);
