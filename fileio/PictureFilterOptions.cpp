// The options of the picture and movie filters: their settings values and their options panels in the save
// dialog (753 for pictures, 757 for movies).
#include <algorithm>
#include <array>
#include <string>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Dialog.h"
#include "fileio/HVWFilter.h"
#include "hvutil/TextUtil.h"
#include "platform/RegistryTool.h"

namespace {

// Picture kinds (the filters' display-name indexes) that the panel tells apart.
constexpr int kEmf = 42, kGif = 46, kJpeg = 47, kTiff = 49, kPng = 50;

// Panel 753.
constexpr int kTransparentBox = 1164, kQualityEdit = 1165, kQualityArrows = 1166, kDpiEdit = 1167,
              kDpiArrows = 1168, kFramesEdit = 1170, kFramesArrows = 1171, kFixedScaleBox = 1172,
              kScaleEdit = 1175, kScaleArrows = 1176, kColourSpaceList = 1232, kAnimationList = 1233,
              kFramesLabel = 1241, kAnimationLabel = 1242;
// Panel 757.
constexpr int kSmoothnessBar = 1237, kSpeedBar = 1239, kAxisList = 1240, kSpeedLabel = 1253,
              kSmoothnessLabel = 1254, kLengthEdit = 1170, kLengthArrows = 1171;

// InitOptionControls builds its list entries from this text and NamesAnimation recognises them by
// it, so a change here also stops animation settings saved earlier from being recognised.
constexpr std::u16string_view kRotateAbout = u"Rotate About";

std::u16string Decimal(std::int32_t v) {
    return compat::text::Widen(std::to_string(v));
}

void SetText(compat::ui::Dialog& dialog, int id, std::u16string text) {
    if (compat::ui::Control* c = dialog.FindControl(id)) c->text = std::move(text);
}

void Enable(compat::ui::Dialog& dialog, int id, bool on) {
    if (compat::ui::Control* c = dialog.FindControl(id)) c->enabled = on;
}

void Show(compat::ui::Dialog& dialog, int id, bool on) {
    if (compat::ui::Control* c = dialog.FindControl(id)) c->visible = on;
}

void Fill(compat::ui::Dialog& dialog, int id, std::vector<std::u16string> items) {
    if (compat::ui::Control* c = dialog.FindControl(id)) c->items = std::move(items);
}

// A value moved by the opposite of an arrow's delta, when the result stays in range; otherwise a beep.
bool Step(std::int32_t& value, int delta, std::int32_t low, std::int32_t high) {
    // The value moves against the sign of the delta: from 50, a delta of -1 gives 51 and a delta
    // of 1 gives 49. The 64-bit subtraction keeps a large delta from overflowing before the range
    // test.
    const std::int64_t next = std::int64_t{value} - delta;
    // A step past a limit is refused whole, not cut short: 98 with a delta of -5 and a top of 100
    // stays 98.
    if (delta == 0 || next < low || next > high) {
        compat::ui::Beep();
        return false;
    }
    value = static_cast<std::int32_t>(next);
    return true;
}

// An edit's number moved to its member (when it is a whole number in range; otherwise the member keeps its
// value and the panel beeps) or the member shown in the edit.
void ExchangeNumber(FilterOptionExchange& exchange, int id, std::int32_t& value, std::int32_t low,
                    std::int32_t high) {
    compat::ui::Control* edit = exchange.dialog.FindControl(id);
    if (!edit) return;
    if (!exchange.saveAndValidate) {
        edit->text = Decimal(value);
        return;
    }
    int parsed = 0;
    // Both limits are included. With 72 to 1200, "300" is stored, while "50" and "abc" leave the
    // member alone and the typed text in the edit.
    if (hv::TryParseInt(compat::text::ToUtf8(edit->text), &parsed) && parsed >= low && parsed <= high)
        value = parsed;
    else
        compat::ui::Beep();
}

// A check box is kept as 0 or 1, the form SerializeOptions writes and range-checks; when shown,
// any non-zero member ticks the box.
void ExchangeCheck(FilterOptionExchange& exchange, int id, std::int32_t& value) {
    compat::ui::Control* box = exchange.dialog.FindControl(id);
    if (!box) return;
    if (exchange.saveAndValidate)
        value = box->checked ? 1 : 0;
    else
        box->checked = value != 0;
}

// A list's chosen text (its typed text when nothing is chosen), or the list set to the member's text.
std::u16string ListText(const compat::ui::Control& list) {
    // The selection is tested at both ends before it serves as an index: -1 stands for no choice,
    // and one left over from a longer list would reach past the items.
    if (list.selection >= 0 && static_cast<std::size_t>(list.selection) < list.items.size())
        return list.items[static_cast<std::size_t>(list.selection)];
    return list.text;
}

void ExchangeText(FilterOptionExchange& exchange, int id, std::u16string& value) {
    compat::ui::Control* list = exchange.dialog.FindControl(id);
    if (!list) return;
    if (exchange.saveAndValidate) {
        value = ListText(*list);
        return;
    }
    // The list must be filled before this runs, since the selection is found by comparing whole
    // texts. A value that is not among the items gives -1 but is still shown as text, so ListText
    // hands it back unchanged.
    const auto at = std::find(list->items.begin(), list->items.end(), value);
    list->selection = at == list->items.end() ? -1 : static_cast<int>(at - list->items.begin());
    list->text = value;
}

// A stored number within the range its panel accepts; any other (a damaged or hostile setting, such as a
// million frames) leaves the member as it was.
void LoadInt(RegistryTool& store, std::u16string_view name, std::int32_t& value, std::int32_t low,
             std::int32_t high) {
    std::uint32_t raw = 0;
    if (!store.QueryDWord(name, raw)) return;
    // Read as signed, a stored 0xFFFFFFFF becomes -1 and fails the low bound. The bounds passed in
    // match those of the edits, arrows and bars, so they have to be changed together.
    const auto v = static_cast<std::int32_t>(raw);
    if (v >= low && v <= high) value = v;
}

void LoadText(RegistryTool& store, std::u16string_view name, std::u16string& value) {
    std::u16string text;
    if (store.ReadString(name, text)) value = text;
}

bool NamesAnimation(std::u16string_view text) {
    // The text has to go on after the prefix: "Rotate About Y" passes, a bare "Rotate About" and
    // "No Frame" do not.
    return text.size() > kRotateAbout.size() && text.substr(0, kRotateAbout.size()) == kRotateAbout;
}

void RefreshMovieLabels(compat::ui::Dialog& dialog, std::int32_t smoothness, std::int32_t speed) {
    SetText(dialog, kSmoothnessLabel, u"Smoothness(" + Decimal(smoothness) + u")");
    SetText(dialog, kSpeedLabel, u"Speed(" + Decimal(speed) + u"\u00B0/sec)");
}

} // namespace

// Moves to the neighbouring preset, also from a value that is not a preset: 100 goes up to 120
// with a negative delta and down to 96 with a positive one. False means a zero delta or no preset
// further that way, and leaves the resolution unchanged. The searches need the presets in
// ascending order.
bool StepResolution(std::int32_t& resolution, int delta) {
    static const std::array<std::int32_t, 15> kPresets = {72,  90,  96,  120, 144, 180, 192, 200,
                                                          240, 288, 300, 360, 480, 600, 1200};
    if (delta < 0) {
        const auto above = std::upper_bound(kPresets.begin(), kPresets.end(), resolution);
        if (above == kPresets.end()) return false;
        resolution = *above;
        return true;
    }
    if (delta > 0) {
        // The first preset not less than the value is found, so the entry before it is strictly
        // smaller: 90 for 96. A value above 1200 finds the end and steps down to 1200; at 72 or
        // less there is nothing to step to.
        const auto below = std::lower_bound(kPresets.begin(), kPresets.end(), resolution);
        if (below == kPresets.begin()) return false;
        resolution = *(below - 1);
        return true;
    }
    return false;
}

// Looks for a blank followed by the axis letter: "Rotate About Z" gives Z, "No Frame" gives 0. X
// is tried before Y and Y before Z, which decides for a text that names several.
char16_t AnimationAxis(std::u16string_view animation) {
    // Taking the substring from position 1 of an empty view would throw, so an empty text is
    // passed on as it is.
    const std::u16string_view rest = animation.empty() ? animation : animation.substr(1);
    for (const char16_t axis : {u'X', u'Y', u'Z'})
        if (rest.find(std::u16string{u' ', axis}) != std::u16string_view::npos) return axis;
    return 0;
}

// ---- Pictures ----

void ImageFilter::SerializeOptions(RegistryTool& store, bool load) {
    if (load) {
        LoadInt(store, u"DPI", dpi, 72, 1200);
        LoadInt(store, u"JPEG Quality", jpegQuality, 1, 100);
        if (supportsTransparency) LoadInt(store, u"Transparent", transparent, 0, 1);
        LoadInt(store, u"NumFrames", frameCount, 1, 180);
        LoadText(store, u"Animation", animation);
        LoadInt(store, u"FixedScale", fixedScale, 1, 1000);
        LoadInt(store, u"UseFixedScale", useFixedScale, 0, 1);
        return;
    }
    store.WriteInt(u"DPI", dpi);
    store.WriteInt(u"JPEG Quality", jpegQuality);
    if (supportsTransparency) store.WriteInt(u"Transparent", transparent);
    store.WriteInt(u"NumFrames", frameCount);
    store.WriteString(u"Animation", animation);
    store.WriteInt(u"FixedScale", fixedScale);
    store.WriteInt(u"UseFixedScale", useFixedScale);
}

// The picture kinds share one panel, so what a kind does not use is disabled or, for the animation
// controls, hidden. The lists filled here are the ones ExchangeOptions searches for the members'
// texts, so this has to run before the members are shown.
void ImageFilter::InitOptionControls(compat::ui::Dialog& dialog, bool) {
    const bool animated = pictureKind == kGif || pictureKind == kTiff;
    if (animated) {
        SetText(dialog, kAnimationLabel, pictureKind == kGif ? u"Animation" : u"Frames");
        Fill(dialog, kAnimationList,
             {u"No Frame", std::u16string(kRotateAbout) + u" Y", std::u16string(kRotateAbout) + u" X",
              std::u16string(kRotateAbout) + u" Z"});
    } else {
        for (int id : {kAnimationLabel, kAnimationList, kFramesLabel, kFramesEdit, kFramesArrows})
            Show(dialog, id, false);
    }
    Enable(dialog, kQualityEdit, pictureKind == kJpeg);
    Enable(dialog, kTransparentBox, pictureKind == kEmf || pictureKind == kGif || pictureKind == kPng);
    Fill(dialog, kColourSpaceList, {u"RGB", u"CMYK Contiguous", u"CMYK Planar"});
    Enable(dialog, kColourSpaceList, pictureKind == kTiff);
}

void ImageFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    ExchangeCheck(exchange, kTransparentBox, transparent);
    ExchangeNumber(exchange, kDpiEdit, dpi, 72, 1200);
    ExchangeNumber(exchange, kQualityEdit, jpegQuality, 1, 100);
    ExchangeNumber(exchange, kFramesEdit, frameCount, 1, 180);
    ExchangeCheck(exchange, kFixedScaleBox, useFixedScale);
    ExchangeNumber(exchange, kScaleEdit, fixedScale, 1, 1000);
    ExchangeText(exchange, kColourSpaceList, colourSpace);
    ExchangeText(exchange, kAnimationList, animation);
}

// Answers 1 for a command it handles and 0 for any other. For the arrows the notification is the
// signed step. The member changes first and the edit is rewritten from it, so the two agree after
// a step that succeeds.
std::int32_t ImageFilter::OnOptionCommand(compat::ui::Dialog& dialog, int command, int notification, bool) {
    switch (command) {
    case kQualityArrows:
        if (Step(jpegQuality, notification, 1, 100)) SetText(dialog, kQualityEdit, Decimal(jpegQuality));
        return 1;
    case kDpiArrows:
        if (StepResolution(dpi, notification))
            SetText(dialog, kDpiEdit, Decimal(dpi));
        else
            compat::ui::Beep();
        return 1;
    case kFramesArrows:
        if (Step(frameCount, notification, 1, 180)) SetText(dialog, kFramesEdit, Decimal(frameCount));
        return 1;
    case kScaleArrows:
        if (Step(fixedScale, notification, 1, 1000)) SetText(dialog, kScaleEdit, Decimal(fixedScale));
        return 1;
    case kAnimationList: {
        if (const compat::ui::Control* list = dialog.FindControl(kAnimationList)) animation = ListText(*list);
        // The frame count matters for a rotation alone, so choosing "No Frame" greys out its
        // label, edit and arrows.
        const bool on = NamesAnimation(animation);
        for (int id : {kFramesLabel, kFramesEdit, kFramesArrows})
            Enable(dialog, id, on);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- Movies ----

void AVIFilter::SerializeOptions(RegistryTool& store, bool load) {
    if (load) {
        LoadInt(store, u"Smoothness", smoothness, 1, 20);
        LoadInt(store, u"Speed", speed, 1, 60);
        LoadInt(store, u"Length", length, 1, 1800);
        // The axis is stored as the list's text, not as a position, so reordering the list does
        // not change the meaning of a saved setting.
        LoadText(store, u"Axis", axisText);
        return;
    }
    store.WriteInt(u"Smoothness", smoothness);
    store.WriteInt(u"Speed", speed);
    store.WriteInt(u"Length", length);
    store.WriteString(u"Axis", axisText);
}

void AVIFilter::InitOptionControls(compat::ui::Dialog& dialog, bool) {
    // The bars get the same limits that SerializeOptions applies when loading. The clamp keeps the
    // starting position inside them even if a member holds something else.
    const struct {
        int id, low, high;
        std::int32_t value;
    } bars[] = {{kSmoothnessBar, 1, 20, smoothness}, {kSpeedBar, 1, 60, speed}};
    for (const auto& b : bars)
        if (compat::ui::Control* bar = dialog.FindControl(b.id)) {
            bar->minimum = b.low;
            bar->maximum = b.high;
            bar->position = std::clamp(b.value, b.low, b.high);
        }
    Fill(dialog, kAxisList, {u"Y", u"X", u"Z"});
    RefreshMovieLabels(dialog, smoothness, speed);
}

void AVIFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    for (const auto& [id, member] : {std::pair{kSmoothnessBar, &smoothness}, std::pair{kSpeedBar, &speed}}) {
        compat::ui::Control* bar = exchange.dialog.FindControl(id);
        if (!bar) continue;
        if (exchange.saveAndValidate)
            *member = bar->position;
        else
            bar->position = *member;
    }
    ExchangeNumber(exchange, kLengthEdit, length, 1, 1800);
    ExchangeText(exchange, kAxisList, axisText);
}

std::int32_t AVIFilter::OnOptionCommand(compat::ui::Dialog& dialog, int command, int notification, bool) {
    switch (command) {
    case kSmoothnessBar:
    case kSpeedBar: {
        // The command number is also the id of the bar that moved, so one branch serves both bars
        // and the id picks the member to set.
        if (const compat::ui::Control* bar = dialog.FindControl(command))
            (command == kSmoothnessBar ? smoothness : speed) = bar->position;
        RefreshMovieLabels(dialog, smoothness, speed);
        return 1;
    }
    case kLengthArrows:
        // The length takes the same 1 to 1800 here, in the edit and when loaded; a refused step
        // leaves the edit's text alone.
        if (Step(length, notification, 1, 1800)) SetText(dialog, kLengthEdit, Decimal(length));
        return 1;
    default:
        return 0;
    }
}
