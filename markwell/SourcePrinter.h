// Printing a document as its XML text: a header line with the file name and page number over a rule, and
// every line after a two-digit counter of its place on the page, in a fixed-pitch font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/ui/Toolkit.h"

namespace markwell {

class WorkSpaceDoc;

// The text cut into printable lines: at each separator, and after `maxWidth` characters.
class PrintLines {
public:
    PrintLines(const std::u16string& text, char16_t separator, int maxWidth);
    virtual ~PrintLines() = default;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::u16string& Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::u16string> lines_;
};

class SourcePrinter : public compat::ui::PrintJob {
public:
    explicit SourcePrinter(WorkSpaceDoc& doc) : doc_(doc) {}
    ~SourcePrinter() override = default;

    // Measures the page and cuts the text; answers the job's number of pages.
    int Begin(compat::ui::PrintCanvas& canvas) override;
    void PrintPage(compat::ui::PrintCanvas& canvas, int page) override;
    void End() override;

    void Header(compat::ui::PrintCanvas& canvas, int page);
    void Lines(compat::ui::PrintCanvas& canvas, int page);

private:
    WorkSpaceDoc& doc_;
    std::unique_ptr<PrintLines> lines_;
    compat::ui::FontSpec font_;
    int linesPerPage_ = 1, charsPerLine_ = 1, lineHeight_ = 1, leftMargin_ = 0, printableWidth_ = 0;
};

// The print commands of a view (print, print direct, print preview) with the source printer.
bool HandlePrintCommand(int id, struct CommandContext& ctx, WorkSpaceDoc& doc, compat::ui::Widget* owner);

} // namespace markwell
