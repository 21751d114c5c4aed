// The steps a host runs after the control started, as given on its command line, in order:
//   Name.Path=value        put a property (a path walks object properties: Settings.ColorBy=1)
//   Name.Path              get a property and print it (Atoms.Count, Atoms.Item(0).Element)
//   "Method arg arg ..."   call a method by name (PlayDemo 0 0 0 0 1 0 90 0); the arguments may also
//                          follow as separate items while they read as numbers
//   --wait MS              run the message loop for MS milliseconds of the host's clock
//   --snapshot FILE.png    ask the control for its picture, as a container does, and save it
//   --command ID           the user chooses the control's menu or toolbar command ID (32522: the text tool)
//   --click [shift+]X,Y    the user clicks the left button at X,Y of the control's view (Shift held)
//   --type TEXT            the user types TEXT into the control (\n presses Enter, \e Escape, \\ types a \)
//   --mouse EVENT X Y      a mouse event at a point of the page's control (pixels from its top-left corner),
//                          sent to the window under it: ldown, lup, ldouble, mdown, mup, rdown, rup, move, or
//                          wheel:DELTA (120 a notch, negative towards the user); after rup the control gets
//                          the context-menu message at the point, as the window system sends it
//   --print FILE.png W H DPI  print the control as a page of W x H pixels at DPI dots per inch through the
//                          host's print channel, and save the page
//   --key KEY down|up|press  a key, by virtual-key number or as a letter or digit, pressed, released or both;
//                          it goes to the window with the keyboard focus (a click gives the control the
//                          focus)
//   --drop FILE X Y        the user drops FILE (dragged from a file manager) at X,Y of the page's control
//   --clipboard FORMAT FILE  another program puts FILE's bytes on the clipboard, alone, as FORMAT: text,
//   metafile
//                          (a metafile picture), enhmetafile, or the name of a registered format ("Native")
// Values read as integers, numbers, true or false, "quoted text", @file (the file's text) or else text. A
// value or argument written as a member path of the control (Atoms.Item(0), Atoms.Item(1).XYZ) stands for
// what the path names when the step runs, objects included; a path whose first name the control lacks stays
// text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/Variant.h"

namespace host {

struct PathSegment {
    std::u16string name;
    std::vector<compat::com::VARIANT> args; // Item(0): the index
};

struct Step {
    enum class Kind {
        Put,
        Get,
        Call,
        Wait,
        Snapshot,
        Save,
        Command,
        Click,
        Type,
        Mouse,
        Key,
        Print,
        Drop,
        Clipboard
    };
    Kind kind = Kind::Get;
    std::vector<PathSegment> path;          // Put, Get, Call: the member and the objects leading to it
    compat::com::VARIANT value;             // Put
    std::vector<compat::com::VARIANT> args; // Call
    // Put value and Call arguments written as member paths, resolved when the step runs: the value's path
    // (empty for none) and one path per argument (empty for an argument that is not one).
    std::vector<PathSegment> valuePath;
    std::vector<std::vector<PathSegment>> argPaths;
    std::uint32_t waitMs = 0;  // Wait
    std::string file;          // Snapshot, Save, Print, Drop, Clipboard
    std::string format;        // Clipboard: text, metafile, enhmetafile or a registered name
    std::u16string mimeType;   // Save: the data asked of GetData
    std::uint32_t command = 0; // Command
    std::int32_t x = 0, y = 0; // Click, Mouse, Drop
    bool shift = false;        // Click
    // Type: the keys in order; a key below 0 is a key-down of the key's negated virtual key (Enter -13),
    // any other a typed UTF-16 character.
    std::vector<std::int32_t> keys;
    int pageWidth = 0, pageHeight = 0, dpi = 0; // Print
    unsigned message = 0;                       // Mouse: the mouse message
    int wheelDelta = 0;                         // Mouse
    int key = 0;                                // Key: the virtual key
    bool keyDown = true, keyUp = true;          // Key
    std::string text;                           // the step as written, for messages
};

// Reads the steps from the command-line items; false with `error` naming the item that is not a step.
// `readFile` answers the contents of an @file value (false when it cannot be read).
using FileReader = bool (*)(const std::string& path, std::string& contents);
bool ParseSteps(const std::vector<std::string>& items, std::vector<Step>& steps, std::string& error,
                FileReader readFile);

// A value as the steps write it: "42", "2.5", "true", "\"a b\"", "@file" or plain text.
bool ParseValue(const std::string& text, compat::com::VARIANT& value, std::string& error,
                FileReader readFile);
// A value for printing: numbers in the "C" form, booleans true/false, objects as "(object)".
std::string FormatValue(const compat::com::VARIANT& value);

} // namespace host
