#include "control/view/TextBuildingBox.h"

#include "compat/text/Text.h"
#include "compat/ui/Toolkit.h"
#include "model/building/TextEntry.h"
#include "model/containers/ViewableModel.h"

namespace {

constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;

} // namespace

bool TextBuildingBox::Create(compat::ui::Toolkit& toolkit, compat::ui::Widget* parent, ViewableModel* model,
                             PointToModel toModel) {
    model_ = model;
    toModel_ = std::move(toModel);
    edit_ = toolkit.CreateTextEdit(parent, 1, {10, 10, 100, 100}, compat::ui::TextEditStyle{});
    if (!edit_) return false;
    edit_->Show(false);
    return true;
}

void TextBuildingBox::ShowAt(bool show, const compat::ui::Rect* rect) {
    if (!edit_) return;
    if (!show) {
        edit_->Show(false);
        return;
    }
    edit_->SetRect(rect ? *rect : compat::ui::Rect{100, 100, 200, 150});
    edit_->Refresh();
    edit_->SetSel(0, edit_->TextLength());
    edit_->ScrollCaret();
    edit_->Show(true);
    edit_->SetFocus();
}

bool TextBuildingBox::HandleKey(int key) {
    if (key == kEnterKey) {
        CommitText();
        return true;
    }
    if (key == kEscapeKey) {
        ShowAt(false);
        return true;
    }
    return false;
}

// The text, less the white space around it, builds atoms: in place of the selected atoms when there are any,
// else at the box's top-left corner. An empty text builds nothing and opens no command.
ErrCode TextBuildingBox::CommitText() {
    if (!edit_) return 0;
    const compat::ui::Rect rect = edit_->GetRect();
    std::string text = compat::text::Narrow(edit_->GetText());
    TrimLeadingSpace(text);
    TrimTrailingSpace(text);
    ShowAt(false);
    if (text.empty() || !model_) return 0;
    UndoRedoSys3D& undo = model_->GetUndoSystem();
    undo.BeginCommand("Add atoms");
    ErrCode err = 0;
    if (model_->GetNumAtomsSelected(true) > 0) {
        err = ReplaceSelectionCommand(*model_, text);
        if (!err) model_->UpdateMeasurements(false);
    } else {
        model_->SyncSelectionMarks(true);
        const Point3D point = toModel_ ? toModel_(rect.left, rect.top) : Point3D();
        err = BuildLabelAtInsertionPoint(*model_, text, point);
    }
    undo.EndCommand(false);
    if (err) ReportErrorCode(err);
    model_->Redraw(false, false, false);
    return err;
}
