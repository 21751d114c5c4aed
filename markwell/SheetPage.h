// A page of a document window's tabbed sheet: made with the sheet, initialised when first shown, refreshed
// by the broadcast that follows every update of its document.
#pragma once

#include "compat/ui/Toolkit.h"
#include "markwell/Commands.h"
#include "markwell/Layout.h"

namespace markwell {

class WorkSpaceDoc;

class SheetPage : public CommandTarget {
public:
    SheetPage(compat::ui::Panel* panel, WorkSpaceDoc* doc, PageContext context)
        : panel_(panel), doc_(doc), context_(std::move(context)) {
        panel_->onSize = [this] { anchors_.Reposition(panel_); };
    }
    ~SheetPage() override = default;

    compat::ui::Panel* Panel() const { return panel_; }
    bool Initialised() const { return initialised_; }
    // Runs the page's initialisation once.
    void Initialise() {
        if (initialised_) return;
        initialised_ = true;
        OnInitDialog();
    }
    // The refresh broadcast.
    virtual void OnKickIdle() = 0;
    // Gives the keyboard focus to the page's control.
    virtual void Focus() = 0;
    bool OnCmdMsg(int, CommandContext&) override { return false; }

protected:
    virtual void OnInitDialog() = 0;
    compat::ui::Panel* panel_;
    WorkSpaceDoc* doc_;
    PageContext context_;
    AnchorTable anchors_;

private:
    bool initialised_ = false;
};

} // namespace markwell
