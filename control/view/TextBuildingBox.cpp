#include "control/view/TextBuildingBox.h"

#include <memory>

#include "chemcore/objects/mkMolecule.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Windows.h"
#include "fileio/coreio/vrtMkmolRead.h"
#include "model/building/TextEntry.h"
#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"

namespace ui = compat::ui;

namespace {

constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;
constexpr int kBoxId = 1;

// A text that is no label may be structure data (a SMILES string, a molfile): read with every reader in
// turn and added to the model in 3D. False when nothing could be read or taken in.
bool ImportAsStructure(ViewableModel& model, const std::string& text) {
    std::unique_ptr<mkMolecule> molecule;
    try {
        vrtMkmolRead reader(text, false);
        molecule.reset(reader.TakeMolecule());
    } catch (const std::exception&) {
        return false;
    }
    if (!molecule || !model.ImportMkMolecule(molecule.get(), 1, 0, false)) return false;
    if (ModelView* view = model.GetAttachedView()) {
        view->InvalidateDynViews();
        view->SetFocusRadius(-1.0);
    }
    model.UpdateAtomTypeColors(false);
    model.RefreshAfterChange();
    return true;
}

} // namespace

TextBuildingBox::~TextBuildingBox() {
    Destroy();
}

bool TextBuildingBox::Create(ui::WindowHandle view, ModelOf model, PointToModel toModel) {
    Destroy();
    model_ = std::move(model);
    toModel_ = std::move(toModel);
    ui::WindowTree& tree = ui::Windows();
    if (!tree.Find(view)) return false;
    edit_ = tree.Create(view, ui::WindowClass::Edit, kBoxId, {10, 10, 100, 100}, {},
                        ui::WS_CHILD | ui::WS_BORDER | ui::ES_AUTOHSCROLL);
    if (edit_ == ui::kNoWindow) return false;
    tree.Show(edit_, false);
    return true;
}

void TextBuildingBox::Destroy() {
    if (edit_ != ui::kNoWindow && ui::Windows().Find(edit_)) ui::Windows().Destroy(edit_);
    edit_ = ui::kNoWindow;
}

bool TextBuildingBox::IsVisible() const {
    const ui::WindowState* state = ui::Windows().Find(edit_);
    return state && state->visible;
}

bool TextBuildingBox::HasSelection() const {
    const ui::WindowState* state = ui::Windows().Find(edit_);
    return state && state->selectionStart != state->selectionEnd;
}

std::u16string TextBuildingBox::GetText() const {
    return ui::Windows().Text(edit_);
}

ui::Rect TextBuildingBox::GetRect() const {
    const ui::WindowState* state = ui::Windows().Find(edit_);
    return state ? state->rect : ui::Rect{};
}

void TextBuildingBox::ShowAt(bool show, const ui::Rect* rect) {
    ui::WindowTree& tree = ui::Windows();
    if (!tree.Find(edit_)) return;
    if (!show) {
        tree.Show(edit_, false);
        return;
    }
    tree.Move(edit_, rect ? *rect : ui::Rect{100, 100, 200, 150}, true);
    tree.Send(edit_, ui::EM_SETSEL, 0, -1);
    tree.Send(edit_, ui::EM_SCROLLCARET);
    tree.SetFocus(edit_);
    tree.Show(edit_, true);
}

bool TextBuildingBox::PreTranslateMessage(unsigned message, std::uintptr_t wParam) {
    if (message != ui::WM_KEYDOWN) return false;
    if (wParam == kEnterKey) {
        CommitText();
        return true;
    }
    if (wParam == kEscapeKey) {
        ShowAt(false);
        return true;
    }
    return false;
}

// The text, less the white space around it, builds atoms: in place of the selected atoms when there are any,
// else at the box's top-left corner, or when it is no label, the structure it describes. An empty text
// builds nothing and opens no command.
ErrCode TextBuildingBox::CommitText() {
    if (!ui::Windows().Find(edit_)) return 0;
    const ui::Rect rect = GetRect();
    std::string text = compat::text::Narrow(GetText());
    TrimLeadingSpace(text);
    TrimTrailingSpace(text);
    ShowAt(false);
    ViewableModel* model = model_ ? model_() : nullptr;
    if (text.empty() || !model) return 0;
    UndoRedoSys3D& undo = model->GetUndoSystem();
    undo.BeginCommand("Add atoms");
    ErrCode err = 0;
    if (model->GetNumAtomsSelected(true) > 0) {
        err = ReplaceSelectionCommand(*model, text);
        if (!err) model->UpdateMeasurements(false);
    } else {
        model->SyncSelectionMarks(true);
        const Point3D point = toModel_ ? toModel_(rect.left, rect.top) : Point3D();
        err = BuildLabelAtInsertionPoint(*model, text, point);
        if (err)
            err = ImportAsStructure(*model, text) ? 0 : SetErrorText(kErrCodeCustomMessage, "Invalid Label");
    }
    undo.EndCommand(false);
    if (err) ReportErrorCode(err);
    model->Redraw(false, false, false);
    return err;
}
