/*
 * Turns the common file dialog into a folder picker by hiding its file controls and filling in a
 * dummy file name. OnInitDialog sets this up and arms firstPaint_, which OnPaint uses up once.
 */
#include "platform/CDirPickDlg.h"

#include "compat/ui/Backend.h"

namespace ui = compat::ui;

CDirPickDlg::CDirPickDlg(bool openDialog, std::u16string defaultExt, std::u16string fileName, unsigned flags,
                         std::u16string filter, ui::WindowHandle parent)
    : FileDialog(openDialog, std::move(defaultExt), std::move(fileName), flags, std::move(filter), parent) {}

bool CDirPickDlg::OnInitDialog() {
    ui::WindowTree& windows = ui::Windows();
    const ui::WindowHandle w = Window();
    windows.Center(w, ui::CurrentBackend().DesktopRect());
    for (int id : {ui::kFileTypeLabelId, ui::kFileNameLabelId, ui::kFileNameEditId, ui::kFileListId,
                   ui::kFileTypeComboId})
        windows.Show(windows.Child(w, id), false);
    // A file name lets OK close the dialog on a folder.
    windows.SetText(windows.Child(w, ui::kFileNameEditId), u"Junk");
    windows.SetFocus(windows.Child(w, ui::kFolderListId));
    firstPaint_ = true;
    FileDialog::OnInitDialog();
    // A title given by the caller is kept.
    if (title.empty()) windows.SetText(w, u"Select Directory");
    return false; // the focus is set
}

void CDirPickDlg::OnPaint() {
    // Later paints must not reset the selection, or the user's choice in the folder list would
    // jump back to item 0.
    if (!firstPaint_) return;
    firstPaint_ = false;
    ui::Windows().Send(ui::Windows().Child(Window(), ui::kFolderListId), ui::LB_SETCURSEL, 0);
}
