// The drop-downs of the control's popup buttons: the popup bar that hosts one window between a caption
// strip and a value strip, the slider panel (a trackbar whose let-go commits the slider button's value
// for its command), the colour button with the per-command colour table its handlers read, and the
// command items of context popups that open such a drop-down instead of running at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "compat/ui/DropDown.h"
#include "compat/ui/Frames.h"

class CguiSliderButton;

// The popup bar's rectangles: the client area shrunk by 5, the caption strip at its top and the value
// strip at its bottom (each strip height tall, when on), the hosted window between them.
struct PopupBarLayout {
    compat::ui::Rect caption, value, hosted;
};

class CguiPopupBar {
public:
    // Measures the strips: the menu font's text height plus 2.
    explicit CguiPopupBar(int menuTextHeight) : stripHeight_(menuTextHeight + 2) {}
    // Sizes below 10 in either direction leave the layout as it was; answers whether it was laid out.
    bool OnSize(int width, int height);
    const PopupBarLayout& Layout() const { return layout_; }
    int StripHeight() const { return stripHeight_; }
    void SetValueTexts(std::u16string value, std::u16string minimum, std::u16string maximum);
    const std::u16string& ValueText() const { return valueText_; }
    const std::u16string& MinimumText() const { return minimumText_; }
    const std::u16string& MaximumText() const { return maximumText_; }
    bool captionStrip = true, valueStrip = true;
    int width = 160, height = 115;

private:
    int stripHeight_;
    PopupBarLayout layout_;
    std::u16string valueText_, minimumText_, maximumText_;
};

// A command's route: runs it, answering whether a handler took it.
using PopupCommandRoute = std::function<bool(std::uint32_t id)>;

// Opens the slider button's drop-down at the screen point: a trackbar from 0 to 100 (ticks every 10) set
// from the button's value; moving the thumb moves the value and the texts, and letting go commits the
// value for the button's command and runs the command. Answers whether a value was committed.
bool OpenSliderDropDown(CguiSliderButton& button, compat::ui::Point screen, const PopupCommandRoute& route);

// A colour button of a popup: picking a colour in its drop-down puts it in the command colour table and
// runs the command; a colour set from an update handler (notify off) leaves the table as it was.
class CguiColorPopupBtn {
public:
    CguiColorPopupBtn(std::uint32_t commandId, std::u16string caption)
        : commandId_(commandId), caption_(std::move(caption)) {}
    std::uint32_t GetCommandId() const { return commandId_; }
    const std::u16string& GetCaption() const { return caption_; }
    void SetColor(std::uint32_t colour, bool notify);
    std::uint32_t GetColor() const { return colour_; }
    // The drop-down: the colour chooser ("More Colors..." with its edit box) starting at the button's
    // colour. Answers whether a colour was picked (and the command run).
    bool OnClick(const PopupCommandRoute& route);

private:
    std::uint32_t commandId_;
    std::u16string caption_;
    std::uint32_t colour_ = 0;
};

// The colour the user last picked for the command (0x00BBGGRR); false, with -1, when none.
bool GetCommandColor(std::uint32_t commandId, std::uint32_t& colour);
void ClearCommandColors();
void SetColorButtonFromUpdate(CguiColorPopupBtn* button, std::uint32_t colour);

// The command items of context popups that become slider or colour buttons.
struct PopupControl {
    std::uint32_t id = 0;
    bool slider = false;
    const char16_t* caption = u"";
    double minimum = 0, maximum = 0;
    std::int32_t decimals = 0, popupWidth = 0;
    std::uint32_t secondaryId = 0;
};
const PopupControl* FindPopupControl(std::uint32_t id);

// Shows a context popup. A chosen slider or colour item (the table above, or one of the two slider ids
// given with their captions, 0 to 100 in whole numbers) opens its drop-down at the point, with the state
// `updateSlider` and `updateColour` give it; any other command runs through `route` at once.
struct ContextPopupSliders {
    std::uint32_t firstId = 0, secondId = 0;
    std::u16string firstCaption, secondCaption;
};
void ShowPopupWithControls(const compat::ui::MenuItem& menu, compat::ui::Point screen,
                           const compat::ui::UpdateHandler& update, const PopupCommandRoute& route,
                           const ContextPopupSliders& sliders = {},
                           const std::function<void(CguiSliderButton&)>& updateSlider = {},
                           const std::function<void(CguiColorPopupBtn&)>& updateColour = {});
