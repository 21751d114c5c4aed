// The control's own message box: laid out in pixels with the dialog font, written as a dialog template in
// memory and run modally, so that it can offer "Yes to &All", "No to A&ll", "&Continue", a Help button and a
// "Don't ask/show me this again" check box whose state comes back in the result bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/ui/Dialog.h"
#include "compat/ui/Window.h"

namespace tmb {
constexpr std::uint32_t kHelpButton = 0x00004000;
constexpr std::uint32_t kSystemModal = 0x00001000;
constexpr std::uint32_t kDontAskAgain = 0x01000000;
constexpr std::uint32_t kDontShowAgain = 0x02000000;
constexpr std::uint32_t kYesToAll = 0x04000000;
constexpr std::uint32_t kNoToAll = 0x08000000;
constexpr std::uint32_t kNoBeep = 0x80000000;
constexpr int kIdYesToAll = 11, kIdContinue = 11, kIdNoToAll = 12, kIdHelp = 300, kIdCheckBox = 5555,
              kIdIcon = 1000, kIdText = 1001;
// Dialog item classes and styles.
constexpr std::uint16_t kClassButton = 0x0080, kClassStatic = 0x0082;
constexpr std::uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x00010000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1, BS_AUTOCHECKBOX = 0x3;
constexpr std::uint32_t kBoxStyle = 0x90C80880, DS_SYSMODAL = 0x2;
constexpr std::size_t kMaxText = 1023;
} // namespace tmb

struct DialogItem {
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::uint16_t classAtom = 0;
    std::u16string text;
};

// The dialog font's measures and the screen, which the layout reads.
struct MessageBoxMetrics {
    int screenWidth = 1024;
    int iconWidth = 32, iconHeight = 32;
    int baseUnitX = 6, baseUnitY = 13;  // the system dialog base units
    int lineHeight = 13, charWidth = 6; // the message font
};

class CDialogTemplate {
public:
    static constexpr std::size_t kMaxItems = 20;
    // Lays the box out for the text and the type flags.
    CDialogTemplate(const std::u16string& text, std::uint32_t type, const MessageBoxMetrics& metrics);
    virtual ~CDialogTemplate() = default;

    enum class Kind { Static, Button, CheckBox };
    // Appends an item with a pixel rectangle, turned into dialog units.
    void AddItem(Kind kind, int id, const compat::ui::Rect& pixels, const std::u16string& text);

    // The template as the platform lays it out in memory: the header, then each item aligned to 4 bytes.
    std::string Write(const std::u16string& caption) const;
    // Reads such a template back; false for bytes that do not hold one.
    static bool Read(const std::string& bytes, std::uint32_t& style, std::u16string& caption,
                     std::int16_t (&frame)[4], std::vector<DialogItem>& items);
    // Writes, reads back and runs the box through the backend; answers the result.
    int Run(const std::u16string& caption, compat::ui::WindowHandle owner);

    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::vector<DialogItem> items;
    // The layout in pixels, for the tests.
    compat::ui::Rect dialogPixels;
    int focusId = 1;
    bool hasCancel = false, okOnly = false;
    enum class CheckMode { None, Ask, Show } checkMode = CheckMode::None;
    int icon = 0; // the system icon id, 0 for none

private:
    MessageBoxMetrics metrics_;
    int defaultButton_ = 1;
    int buttonsPlaced_ = 0;
};

// The box; the owner may be none. The result is the button id plus the check box's bit when it was ticked.
// Help keeps the box up and asks for the module's ".hlp" file at the help context.
int TemplateMessageBox(compat::ui::WindowHandle owner, const std::u16string& text,
                       const std::u16string& caption, std::uint32_t type, std::uint32_t helpContext);
// What the last box did beyond its result, for its callers' tests: whether it beeped, and the help requests.
struct TemplateMessageBoxRecord {
    bool beeped = false;
    int helpRequests = 0;
    std::string helpFile;
    std::uint32_t helpContext = 0;
};
TemplateMessageBoxRecord& LastTemplateMessageBox();
