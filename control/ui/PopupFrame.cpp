/*
 * Runs the drop-downs behind slider and colour items of context popups. ShowPopupWithControls
 * shows the menu and sorts the chosen id: a slider goes through OpenSlider to OpenSliderDropDown,
 * a colour item to CguiColorPopupBtn::OnClick, and other commands straight to the route. Both
 * kinds of drop-down hand over their value with CommitSliderValue first and call the route second,
 * because the command's handler picks the value up when it runs. The table of picked colours is
 * shared by the whole process.
 */
#include "control/ui/PopupFrame.h"

#include <cmath>

#include "compat/text/Text.h"
#include "compat/ui/Toolkit.h"
#include "control/ui/SliderButton.h"

namespace ui = compat::ui;

namespace {

// Built on first use. Entries are written by SetColor with notify on and stay until
// ClearCommandColors.
std::map<std::uint32_t, std::uint32_t>& ColourTable() {
    static std::map<std::uint32_t, std::uint32_t> table;
    return table;
}

// Range, decimals and popup width of each slider; colour buttons have none.
constexpr PopupControl kPopupControls[] = {
    {34055, true, u"Radius", 0.1, 10, 1, 160, 0},
    {34068, true, u"Resolution", 10, 100, 0, 160, 0},
    {34071, true, u"Iso", 0.0001, 0.1, 3, 180, 0},
    {34077, false, u"Surface Color"},
    {34072, false, u"Color"},
    {34073, false, u"Color"},
    {33571, false, u"Background Color"},
    {33600, true, u"Demo Speed", 0.1, 5, 1, 0, 30985},
    {33601, true, u"Rock Amplitude", 1, 180, 0, 0, 30986},
};

void TakeTexts(ui::TrackDropDown& d, const SliderTexts& t) {
    d.valueText = compat::text::FromUtf8(t.value);
    d.minimumText = compat::text::FromUtf8(t.minimum);
    d.maximumText = compat::text::FromUtf8(t.maximum);
}

void OpenSlider(std::uint32_t id, const std::u16string& caption, double minimum, double maximum,
                std::int32_t decimals, std::int32_t width, ui::Point screen,
                const std::function<void(CguiSliderButton&)>& updateSlider, const PopupCommandRoute& route) {
    CguiSliderButton button(id, caption);
    button.SetRange(minimum, maximum);
    // The range goes in first. A negative number of decimals on the button is left as it is
    // instead of being replaced.
    if (button.GetDecimals() >= 0) button.SetDecimals(decimals);
    // A width of 0, as in the last two table rows, keeps the button's own popup width.
    if (width > 0) button.SetPopupSize(width, button.GetPopupHeight());
    // Runs after the range is set and before the drop-down reads the value, so the callback can
    // still set the starting value.
    if (updateSlider) updateSlider(button);
    OpenSliderDropDown(button, screen, route);
}

} // namespace

// With a strip height of 16, a 160 by 115 bar has the inner area 5,5 to 155,110; the caption takes
// rows 5 to 21, the value strip 94 to 110, and the hosted window 21 to 94. A strip that is off
// leaves its rows to the hosted window.
bool CguiPopupBar::OnSize(int w, int h) {
    if (w < 10 || h < 10) return false;
    const ui::Rect inner{5, 5, w - 5, h - 5};
    layout_ = {};
    int top = inner.top, bottom = inner.bottom;
    if (captionStrip) {
        layout_.caption = {inner.left, inner.top, inner.right, inner.top + stripHeight_};
        top = layout_.caption.bottom;
    }
    if (valueStrip) {
        layout_.value = {inner.left, inner.bottom - stripHeight_, inner.right, inner.bottom};
        bottom = layout_.value.top;
    }
    layout_.hosted = {inner.left, top, inner.right, bottom};
    return true;
}

void CguiPopupBar::SetValueTexts(std::u16string value, std::u16string minimum, std::u16string maximum) {
    valueText_ = std::move(value);
    minimumText_ = std::move(minimum);
    maximumText_ = std::move(maximum);
}

bool OpenSliderDropDown(CguiSliderButton& button, ui::Point screen, const PopupCommandRoute& route) {
    CguiPopupBar bar(ui::DropDowns().MenuTextHeight());
    bar.width = button.GetPopupWidth();
    bar.height = button.GetPopupHeight();
    bar.OnSize(bar.width, bar.height);
    ui::TrackDropDown d;
    d.size = {bar.width, bar.height};
    d.caption = bar.Layout().caption;
    d.track = bar.Layout().hosted;
    d.value = bar.Layout().value;
    d.captionText = button.GetCaption();
    d.minimum = 0;
    d.maximum = 100;
    d.tickFrequency = 10;
    // Shown: the texts and the thumb from the button's value.
    TakeTexts(d, button.UpdateTexts());
    // The fraction is cut to a whole position, so 0.678 puts the thumb at 67. The button keeps its
    // exact value until the thumb is moved.
    d.position = static_cast<int>(std::trunc(100 * button.GetFraction()));
    bool committed = false;
    // The callbacks hold references to locals of this function, so they are valid just for the
    // length of Run.
    d.onPositionChanged = [&](int position) { TakeTexts(d, button.SetFraction(position / 100.0)); };
    d.onBeginTrack = [&] { button.SetDragging(true); };
    d.onEndTrack = [&] {
        // An end without a begin commits nothing.
        if (!button.IsDragging()) return;
        button.SetDragging(false);
        CommitSliderValue(button.GetCommandId(), button.GetValue());
        committed = true;
        d.closed = true;
    };
    ui::DropDowns().Run(d, screen);
    // Covers a drop-down that closed in the middle of a drag, where onEndTrack did not clear the
    // state.
    button.SetDragging(false);
    // The drop-down has closed; the committed command goes to the popup's command route.
    if (committed && route) route(button.GetCommandId());
    return committed;
}

void CguiColorPopupBtn::SetColor(std::uint32_t colour, bool notify) {
    colour_ = colour;
    if (notify) ColourTable()[commandId_] = colour;
}

bool CguiColorPopupBtn::OnClick(const PopupCommandRoute& route) {
    // One flag for all colour buttons: a click that arrives while a chooser is open, or while the
    // route of a picked colour still runs, answers false and does nothing.
    static bool busy = false;
    if (busy) return false;
    busy = true;
    // The chooser works on a copy, so cancelling leaves the button's colour as it was.
    std::uint32_t colour = colour_;
    const bool picked = ui::Tk().ChooseColour(nullptr, colour);
    if (picked) {
        SetColor(colour, true);
        // The command's handler takes the picked colour as the value waiting for it.
        CommitSliderValue(commandId_, colour);
        if (route) route(commandId_);
    }
    busy = false;
    return picked;
}

// Looks up without inserting, so asking for an unknown command adds no entry.
bool GetCommandColor(std::uint32_t commandId, std::uint32_t& colour) {
    const auto it = ColourTable().find(commandId);
    colour = it == ColourTable().end() ? 0xFFFFFFFFu : it->second;
    return it != ColourTable().end();
}

void ClearCommandColors() {
    ColourTable().clear();
}

void SetColorButtonFromUpdate(CguiColorPopupBtn* button, std::uint32_t colour) {
    if (button) button->SetColor(colour, false);
}

const PopupControl* FindPopupControl(std::uint32_t id) {
    for (const PopupControl& c : kPopupControls)
        if (c.id == id) return &c;
    return nullptr;
}

void ShowPopupWithControls(const ui::MenuItem& menu, ui::Point screen, const ui::UpdateHandler& update,
                           const PopupCommandRoute& route, const ContextPopupSliders& sliders,
                           const std::function<void(CguiSliderButton&)>& updateSlider,
                           const std::function<void(CguiColorPopupBtn&)>& updateColour) {
    const int chosen = ui::Tk().PopupMenu(nullptr, menu, screen, update);
    if (chosen <= 0) return;
    const auto id = static_cast<std::uint32_t>(chosen);
    // An id of 0 marks an unused slider. The caller's two ids are tested before the table and win
    // over a table row with the same id.
    if (sliders.firstId != 0 && id == sliders.firstId)
        return OpenSlider(id, sliders.firstCaption, 0, 100, 0, 160, screen, updateSlider, route);
    if (sliders.secondId != 0 && id == sliders.secondId)
        return OpenSlider(id, sliders.secondCaption, 0, 100, 0, 160, screen, updateSlider, route);
    if (const PopupControl* c = FindPopupControl(id)) {
        if (c->slider)
            return OpenSlider(id, c->caption, c->minimum, c->maximum, c->decimals, c->popupWidth, screen,
                              updateSlider, route);
        // The button exists for this one choice and starts at colour 0 unless updateColour gives
        // it another.
        CguiColorPopupBtn button(id, c->caption);
        if (updateColour) updateColour(button);
        button.OnClick(route);
        return;
    }
    if (route) route(id);
}
