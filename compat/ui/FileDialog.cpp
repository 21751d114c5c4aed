/*
 * Builds the file dialog's window with a fixed set of controls and turns its end into a path.
 * DoModal leaves the whole run to the current backend, which calls back into the dialog to create,
 * initialise and destroy the window. The path changes only when a run ends with IDOK, so after a
 * cancel PathName still gives the earlier one.
 */
#include "compat/ui/FileDialog.h"

#include "compat/ui/Backend.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Windows.h"

namespace compat::ui {

FileDialog::FileDialog(bool openDialog, std::u16string defaultExt, std::u16string fileName, unsigned flags,
                       std::u16string filter, WindowHandle parent)
    : openDialog(openDialog), defaultExt(std::move(defaultExt)), fileName(std::move(fileName)), flags(flags),
      filter(std::move(filter)), parent(parent) {}

FileDialog::~FileDialog() {
    if (window_ != kNoWindow) Windows().Destroy(window_);
}

int FileDialog::DoModal() {
    return CurrentBackend().RunFileDialog(*this);
}

bool FileDialog::OnInitDialog() {
    Windows().SetText(window_, !title.empty() ? title : openDialog ? u"Open" : u"Save As");
    return true;
}

void FileDialog::CreateWindow() {
    WindowTree& t = Windows();
    // A window left from an earlier run is destroyed first, since window_ can hold only one
    // handle.
    if (window_ != kNoWindow) t.Destroy(window_);
    window_ = t.Create(kNoWindow, WindowClass::Window, 0, {0, 0, 420, 300});
    struct Item {
        WindowClass windowClass;
        int id;
        Rect rect;
        const char16_t* text;
    };
    static const Item kItems[] = {
        {WindowClass::Static, kFileNameLabelId, {8, 6, 140, 20}, u"File &name:"},
        {WindowClass::Edit, kFileNameEditId, {8, 22, 140, 42}, u""},
        {WindowClass::ListBox, kFileListId, {8, 46, 140, 200}, u""},
        {WindowClass::ListBox, kFolderListId, {150, 46, 300, 200}, u""},
        {WindowClass::Static, kFileTypeLabelId, {8, 206, 140, 220}, u"List files of &type:"},
        {WindowClass::ComboBox, kFileTypeComboId, {8, 222, 140, 242}, u""},
        {WindowClass::ComboBox, kDriveComboId, {150, 222, 300, 242}, u""},
        {WindowClass::Button, 1, {320, 22, 400, 44}, u"OK"},
        {WindowClass::Button, 2, {320, 50, 400, 72}, u"Cancel"},
    };
    for (const Item& i : kItems)
        t.Create(window_, i.windowClass, i.id, i.rect, i.text);
    t.SetText(t.Child(window_, kFileNameEditId), fileName);
    if (WindowState* folders = t.Find(t.Child(window_, kFolderListId))) folders->itemCount = 1;
}

void FileDialog::DestroyWindow(int endCode) {
    WindowTree& t = Windows();
    // The file name is read from the edit control, so this must happen before Destroy removes the
    // window.
    if (endCode == IDOK) {
        path_ = folder;
        // A separator is added only where one is needed: "C:\Docs" and "a.txt" give
        // "C:\Docs\a.txt", a folder already ending in a slash is kept as it is, and an empty
        // folder gives the bare file name.
        if (!path_.empty() && path_.back() != u'\\' && path_.back() != u'/') path_ += u'\\';
        path_ += t.Text(t.Child(window_, kFileNameEditId));
    }
    t.Destroy(window_);
    window_ = kNoWindow;
}

} // namespace compat::ui
