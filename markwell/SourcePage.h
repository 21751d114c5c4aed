// The "Source" page: the whole document as XML text in an edit control, carried into the document when the
// edit loses the focus; a well-formedness check; the edit's own undo, clipboard, select-all, font and find
// and replace.
#pragma once

#include <string>

#include "markwell/SheetPage.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class SourceEdit : public CommandTarget {
public:
    explicit SourceEdit(compat::ui::TextEdit* edit);
    ~SourceEdit() override;
    compat::ui::TextEdit* Edit() const { return edit_; }
    bool OnCmdMsg(int id, CommandContext& ctx) override;

    // Searches from the selection for the search text; selects a match. Answers whether it found one.
    bool Search();
    // Find next: searches, and says so when nothing is found.
    void FindNext();
    void SetSearch(const std::u16string& text, bool matchCase, bool down) {
        search_ = text;
        matchCase_ = matchCase;
        down_ = down;
    }
    compat::ui::FindReplaceDialog* Dialog() const { return dialog_; }
    void OpenDialog(bool replace);
    void CloseDialog();

private:
    void OnDialog(compat::ui::FindReplaceDialog::Action action);
    bool SelectionMatches() const;

    compat::ui::TextEdit* edit_;
    compat::ui::FindReplaceDialog* dialog_ = nullptr;
    std::u16string search_;
    bool matchCase_ = false, down_ = true, replaceAll_ = false;
};

class EditPage : public SheetPage {
public:
    EditPage(compat::ui::Panel* panel, WorkSpaceDoc* doc, PageContext context);
    ~EditPage() override;

    SourceEdit* Editor() const { return editor_.get(); }
    void OnKickIdle() override;
    void Focus() override;
    bool OnCmdMsg(int id, CommandContext& ctx) override;

    // Reads the document's text into the edit.
    void LoadText();
    // Carries an edited text into the document (when the edit loses the focus).
    void SourceToDocument();
    // The well-formedness check of the edit's text.
    void CheckSource();

private:
    void OnInitDialog() override;
    std::unique_ptr<SourceEdit> editor_;
    bool checking_ = false;
    bool inSourceStep_ = false;
};

} // namespace markwell
