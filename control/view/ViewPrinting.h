// Printing the model view onto a page: margins of 5 % of the page on each side, the model scaled to fill the
// page as the view shows it, or to a number of millimetres per angstrom, on a white background unless the
// options say otherwise, with no selection marks; everything changed for the print is put back.
#pragma once

#include <cstdint>
#include <string>

#include "compat/ui/Dialog.h"
#include "model/display/PortRect.h"

// The process-wide print options; the registry's section "General\Global" gives them each time a model is
// loaded ("Print Scale mm/A", "Always Print Using White Background"; a missing value leaves an option as it
// was), and the print options dialog changes them for the rest of the process.
struct PrintOptions {
    double printScale = 0; // 0: the full page; above 0: millimetres per angstrom
    bool whiteBackground = true;
};
PrintOptions& GetPrintOptions();
void LoadPrintOptions(PrintOptions& options);

struct PrintLayout {
    std::int32_t marginX = 0, marginY = 0;
    PortRect page;    // the page less its margins
    double scale = 0; // device pixels per angstrom
};
// A page of W x H device pixels at dotsPerInch horizontally, for a view of viewWidth x viewHeight pixels at
// the zoom (pixels per angstrom).
PrintLayout ComputePrintLayout(std::int32_t W, std::int32_t H, std::int32_t viewWidth,
                               std::int32_t viewHeight, double zoom, double printScale,
                               std::int32_t dotsPerInch);

// "name 2026-12-17 09:30:00": the footer line of a printed page, the time given in 100 ns units since 1601
// and written in local time.
std::string FooterText(const std::string& name, std::uint64_t fileTimeUnits);

class PartModel;
// What the print options dialog shows and the user sets: full page or a scale in millimetres per angstrom
// (the text typed), the footer, high-resolution printing and the white background.
struct PrintOptionsDialog {
    bool fullPage = true;
    std::string scaleText;
    bool includeFooter = false;
    bool highResolution = false;
    bool whiteBackground = true;
};
// Fills the dialog from the options, the model's footer flag and the preference.
void InitPrintOptions(PrintOptionsDialog& dialog, const PartModel& model);
// Stores the dialog's values; a scale that is no number above 0 is refused and full page stored (false).
bool ApplyPrintOptions(const PrintOptionsDialog& dialog, PartModel& model);

// The print options dialog (template 21003): its items 5 "Scale To Full Page" and 6 "Scale To" with the
// scale's field 7, and the check boxes 8 footer, 10 high resolution and 11 white background. It starts from
// the options; choosing item 5, 6 or typing in 7 keeps the two radio buttons in step; OK reads the items
// into `values` and ends with 1, Cancel ends with 2.
constexpr int kPrintOptionsTemplate = 21003;
constexpr int kPrintScaleAlert = 328;
class PrintOptionsDialogProc : public compat::ui::DialogHandler {
public:
    explicit PrintOptionsDialogProc(const PartModel& model);
    void OnInit(compat::ui::Dialog& dialog) override;
    void OnCommand(compat::ui::Dialog& dialog, int id) override;
    PrintOptionsDialog values;
};
// Shows the dialog owned by `owner` and stores what OK leaves; a scale that is no number above 0 shows
// alert 328 and full page is stored. Answers the dialog's end code (-1 when it cannot be shown).
int ShowPrintOptions(PartModel& model, compat::ui::WindowHandle owner);
