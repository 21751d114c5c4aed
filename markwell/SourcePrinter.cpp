/*
 * Lays out a document's XML text in fixed-pitch rows and prints it page by page. The print
 * framework drives it: Begin must run first, because it measures the canvas, cuts the text and
 * sets the layout numbers that Header and Lines read. PrintPage then draws one page from those
 * numbers, and End drops the cut text. HandlePrintCommand is the way in, turning a command id into
 * a print mode and running a printer made for that one job.
 */
#include "markwell/SourcePrinter.h"

#include <algorithm>
#include <cstdio>

#include "compat/text/Text.h"
#include "markwell/Commands.h"
#include "markwell/Resources.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {
namespace ui = compat::ui;

PrintLines::PrintLines(const std::u16string& text, char16_t separator, int maxWidth) {
    const std::size_t width = static_cast<std::size_t>(std::max(1, maxWidth));
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t sep = text.find(separator, pos);
        const std::size_t end = sep == std::u16string::npos ? text.size() : sep;
        // A piece exactly as wide as the limit still fits on one line. With width 3, "abcdefg" and
        // a separator and "h" give "abc", "def", "g", "h". Here pos moves on without skipping a
        // character, since no separator was consumed.
        if (end - pos > width) {
            // A long piece continues on the next printed line.
            lines_.push_back(text.substr(pos, width));
            pos += width;
            continue;
        }
        lines_.push_back(text.substr(pos, end - pos));
        if (sep == std::u16string::npos) break;
        // Stepping past the separator ends the loop when it was the last character, so a final
        // line feed adds no empty line, while two in a row do give one.
        pos = sep + 1;
    }
}

int SourcePrinter::Begin(ui::PrintCanvas& canvas) {
    // Ten points in pixels: at 600 pixels per inch, 6000 / 72 gives 83, passed as a negative
    // height.
    font_ = ui::FontSpec{u"Courier New", -(10 * canvas.PixelsPerInchY() / 72), 400};
    font_.fixedPitch = true;
    canvas.SelectFont(font_);
    const ui::TextMetrics m = canvas.Metrics();
    const int charWidth = std::max(1, m.averageCharWidth);
    leftMargin_ = 2 * charWidth;
    printableWidth_ = canvas.PageWidth() - 2 * leftMargin_;
    charsPerLine_ = printableWidth_ / charWidth;
    lineHeight_ = std::max(1, m.height + m.externalLeading);
    // The text's lines end with line feeds here; a page too narrow or too short still prints one
    // character per line and one line per page.
    lines_ = std::make_unique<PrintLines>(doc_.GetDom().xml(), u'\n', std::max(1, charsPerLine_ - 8));
    // Five line heights stay free for the header, the rule and the bottom. A page 6600 high with
    // lines of 100 holds 61 lines, and 130 lines then round up to (130 + 60) / 61 = 3 pages.
    linesPerPage_ = std::max(1, (canvas.PageHeight() - 5 * lineHeight_) / lineHeight_);
    return std::max(1, (lines_->Count() + linesPerPage_ - 1) / linesPerPage_);
}

void SourcePrinter::PrintPage(ui::PrintCanvas& canvas, int page) {
    Header(canvas, page);
    Lines(canvas, page);
}

void SourcePrinter::Header(ui::PrintCanvas& canvas, int page) {
    std::u16string title = doc_.PathName().empty() ? doc_.Title() : doc_.PathName();
    if (title.size() > 68) title = doc_.Title();
    while (!title.empty() && title.back() == u' ')
        title.pop_back();
    const std::u16string pageText = u"Page " + compat::text::FromUtf8(std::to_string(page));
    // Spaces push the page label to the right edge; a title that already fills the row gets none.
    // The cast keeps the comparison signed, because charsPerLine_ can be zero or negative on a
    // very narrow page and would otherwise turn into a huge count.
    while (static_cast<int>(title.size() + pageText.size()) < charsPerLine_)
        title += u' ';
    title += pageText;
    canvas.SelectFont(font_);
    canvas.DrawText(leftMargin_, lineHeight_, title);
    // The rule lies two and a half line heights down, between the title row at one and the first
    // text row at three.
    const int y = lineHeight_ + lineHeight_ * 3 / 2;
    canvas.DrawLine(leftMargin_, y, leftMargin_ + printableWidth_, y);
}

void SourcePrinter::Lines(ui::PrintCanvas& canvas, int page) {
    if (!lines_ || lines_->Count() == 0) return;
    canvas.SelectFont(font_);
    // Pages count from 1, so page 2 with 61 lines per page starts at line index 61.
    const int first = linesPerPage_ * (page - 1);
    for (int i = 0; i < linesPerPage_ && first + i < lines_->Count(); ++i) {
        char counter[16];
        // The counter starts at 00 on each page and wraps after 99, which keeps the prefix four
        // characters wide; the eight columns Begin held back cover it.
        std::snprintf(counter, sizeof counter, "%.2i> ", i % 100);
        std::u16string line = compat::text::FromUtf8(counter) + lines_->Line(first + i);
        std::replace_if(
            line.begin(), line.end(), [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; },
            u' ');
        canvas.DrawText(leftMargin_, (i + 3) * lineHeight_, line);
    }
}

void SourcePrinter::End() {
    lines_.reset();
}

// Answers false for an id that is not a print command, before ctx is touched, so the caller can
// offer the command elsewhere.
bool HandlePrintCommand(int id, CommandContext& ctx, WorkSpaceDoc& doc, ui::Widget* owner) {
    ui::PrintMode mode;
    if (id == cmd::kPrint)
        mode = ui::PrintMode::Dialog;
    else if (id == cmd::kPrintDirect)
        mode = ui::PrintMode::Direct;
    else if (id == cmd::kPrintPreview)
        mode = ui::PrintMode::Preview;
    else
        return false;
    return Handle(ctx, true, [&] {
        SourcePrinter printer(doc);
        ui::Tk().Print(owner, printer, mode, doc.Title());
    });
}

} // namespace markwell
