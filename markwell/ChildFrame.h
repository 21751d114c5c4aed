// A document's window: the child frame with its status bar and its two panes, the element tree on the left
// and, on the right, the form view holding the tabbed sheet of the "Nodes", "Browse" and "Source" pages.
#pragma once

#include <memory>

#include "compat/ui/Toolkit.h"
#include "markwell/Commands.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class ElementView;
class SheetPage;
class NodePage;
class BrowsePage;
class EditPage;

// What a document window needs of the main window.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual compat::ui::MdiParentFrame* Frame() const = 0;
    virtual void RebuildEditMenu(int menuId) = 0;
    // WM_PARENTNOTIFY sent to the main window: the edit-menu notification goes to the active child.
    virtual void OnParentNotify(int wParam, int lParam) = 0;
    // Commands a document window does not take itself (Save, Save As, Close of its document).
    virtual bool OnDocumentCommand(WorkSpaceDoc& doc, int id, CommandContext& ctx) = 0;
    // The document window asks to close (its frame's close button): the main window decides.
    virtual void OnCloseRequest(WorkSpaceDoc& doc) = 0;
    // A document window came to the front or its document's title changed: the main window's title follows.
    virtual void UpdateFrameTitle() = 0;
};

class FormView : public DocView, public CommandTarget {
public:
    FormView(compat::ui::Widget* parent, WorkSpaceDoc& doc, PageContext context);
    ~FormView() override;
    compat::ui::Panel* Panel() const { return panel_; }
    compat::ui::Notebook* Sheet() const { return sheet_; }

    // Makes the sheet and its pages; the first page is initialised at once, the others when first shown.
    void OnInitialUpdate();
    // The refresh broadcast to the pages after every update of the document.
    void OnUpdate(DocView* sender, int hint) override;
    bool OnCmdMsg(int id, CommandContext& ctx) override;

    SheetPage* ActivePage() const;
    NodePage* Nodes() const { return nodes_.get(); }
    BrowsePage* Browse() const { return browse_.get(); }
    EditPage* Source() const { return source_.get(); }
    SheetPage* Page(int index) const;

private:
    void Relayout();
    WorkSpaceDoc& doc_;
    PageContext context_;
    compat::ui::Panel* panel_;
    compat::ui::Notebook* sheet_ = nullptr;
    std::unique_ptr<NodePage> nodes_;
    std::unique_ptr<BrowsePage> browse_;
    std::unique_ptr<EditPage> source_;
};

class ChildFrame : public CommandTarget {
public:
    ChildFrame(MainWindow& main, WorkSpaceDoc& doc);
    ~ChildFrame() override;

    compat::ui::MdiChildFrame* Frame() const { return frame_; }
    WorkSpaceDoc& Doc() const { return doc_; }
    ElementView* Elements() const { return elements_.get(); }
    FormView* Form() const { return form_.get(); }

    void OnInitialUpdate();
    void OnParentNotify(int wParam, int lParam);
    bool OnCmdMsg(int id, CommandContext& ctx) override;
    // Carries a text being edited on the source page into the document (before it is saved or closed).
    void CommitPendingEdits();
    // The pane column that takes commands: the one holding the focus, else the last one that did.
    int ActiveColumn();

private:
    MainWindow& main_;
    WorkSpaceDoc& doc_;
    compat::ui::MdiChildFrame* frame_;
    compat::ui::StatusBar* status_;
    compat::ui::Splitter* splitter_;
    std::unique_ptr<ElementView> elements_;
    std::unique_ptr<FormView> form_;
    int lastColumn_ = 0;
};

} // namespace markwell
