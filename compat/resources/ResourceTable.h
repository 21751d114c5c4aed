// The module's resources as a plain table, generated at build time by tools/rescomp from resources/*.rsc.
// Each entry is found by (type, integer id) or (type, name); see compat/resources/Resources.h for lookup.
#pragma once

#include <cstddef>
#include <cstdint>

namespace compat::res {

// Standard resource types keep the platform's numbering; custom types are four-character codes ("ESTR").
constexpr std::uint32_t kTypeDialog = 5;
constexpr std::uint32_t kTypeStringTable = 6;

enum class ControlKind : std::uint8_t {
    Static,
    Button,
    DefButton,
    CheckBox,
    Edit,
    ComboBox,     // a drop-down list of items
    UpDown,       // the arrows beside an edit: each press notifies its delta
    TrackBar,     // a slider over a range
    Progress,     // a progress bar over a range
    GroupBox,     // a frame with a caption around other controls
    Radio,        // a radio button; the buttons of a group are the ones a dialog handler treats as one
    ColourButton, // a button showing a colour (0x00BBGGRR, its position) that lets the user choose another
    Tabs,         // a row of tabs (its items, the chosen one its selection) over the dialog's pages
};

// One control of a dialog template; positions and sizes in dialog units, text in UTF-8.
struct DialogControl {
    ControlKind kind;
    std::int32_t id; // -1 for controls that are never addressed
    std::int16_t x, y, width, height;
    const char* text;
};

// A dialog template: client size in dialog units, caption in UTF-8 (null when the dialog has none).
struct DialogTemplate {
    std::int16_t width, height;
    const char* caption;
    const DialogControl* controls;
    std::uint32_t controlCount;
};

// One resource. `name` is null for integer ids. Custom types carry raw bytes (`data`, `size`); the string
// table carries its UTF-8 text there; dialogs carry `dialog`. A custom type named by a text longer than four
// characters ("LIST_HASH") has `type` 0 and that text in `typeName`.
struct ResourceEntry {
    std::uint32_t type;
    std::uint16_t id;
    const char* name;
    const unsigned char* data;
    std::uint32_t size;
    const DialogTemplate* dialog;
    const char* typeName = nullptr;
};

// The generated table (kResourceCount entries).
extern const ResourceEntry kResourceTable[];
extern const std::size_t kResourceCount;

} // namespace compat::res
