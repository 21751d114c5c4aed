// The model view's drop target and its drag of the model out of the view: a drop is read as a paste (with
// dropped files accepted); a drag offers the model as an exchange document and is cancelled when it comes
// back over the view it started from.
#include <memory>

#include "compat/ui/DragDrop.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewClipboard.h"
#include "fileio/filters/PLFilter.h"
#include "model/containers/PartModel.h"

namespace ui = compat::ui;

namespace {

// The drag-source marks: the view a running drag started from, and whether the drag came back over it.
struct DragMarks {
    const PartModelView* source = nullptr;
    bool backOverSource = false;
};

DragMarks& Marks() {
    static DragMarks marks;
    return marks;
}

class ViewDragSource : public ui::DropSource {
public:
    ~ViewDragSource() override { Marks() = DragMarks(); }
    ui::DragDecision QueryContinueDrag(bool escapePressed, bool buttonDown) override {
        if (Marks().backOverSource) return ui::DragDecision::Cancel;
        return ui::DropSource::QueryContinueDrag(escapePressed, buttonDown);
    }
};

} // namespace

class ViewDropTarget : public ui::DropTarget {
public:
    explicit ViewDropTarget(PartModelView& view) : view_(view) {}
    std::uint32_t OnDragEnter(ui::WindowHandle, const ui::DataSource&, ui::Point) override {
        return Effect();
    }
    std::uint32_t OnDragOver(ui::WindowHandle, const ui::DataSource&, ui::Point) override { return Effect(); }
    bool OnDrop(ui::WindowHandle, const ui::DataSource& data, ui::Point) override {
        return PasteInto(view_, data, true);
    }

private:
    // Nothing can be dropped on the view the drag started from.
    std::uint32_t Effect() {
        if (Marks().source == &view_) {
            Marks().backOverSource = true;
            return ui::kDropEffectNone;
        }
        return ui::kDropEffectCopy;
    }
    PartModelView& view_;
};

void PartModelView::RegisterDropTarget() {
    if (!dropTarget_) dropTarget_ = std::make_unique<ViewDropTarget>(*this);
    // A model dragged out of a view of another program arrives in the format a drag offers.
    ui::AddDroppableFormat(GetPlexaneClipboardFormat());
    ui::RegisterDropTarget(GetWindow(), dropTarget_.get());
}

void PartModelView::RevokeDropTarget() {
    if (dropTarget_ && ui::GetDropTarget(GetWindow()) == dropTarget_.get())
        ui::RegisterDropTarget(GetWindow(), nullptr);
}

bool PartModelView::DragModelOut() {
    PartModel* model = GetModel();
    if (!model) return false;
    PLXFilter filter;
    std::string bytes;
    if (!model->SaveToString(filter, bytes, false) || bytes.empty()) return false;
    ui::DataObject data;
    data.SetData(GetPlexaneClipboardFormat(), std::move(bytes));
    Marks() = DragMarks{this, false};
    std::uint32_t effect = ui::kDropEffectNone;
    {
        ViewDragSource source;
        effect = ui::DoDragDrop(data, ui::kDropEffectCopy, source, GetWindow());
    }
    Marks() = DragMarks();
    return effect != ui::kDropEffectNone;
}
