// The common file dialog in its standard (list-box) form: its controls by their system ids, run modally
// by the backend. Subclasses adjust it in OnInitDialog and OnPaint.
#pragma once

#include <string>

#include "compat/ui/Window.h"

namespace compat::ui {

constexpr int kFileTypeLabelId = 1089;
constexpr int kFileNameLabelId = 1090;
constexpr int kFileListId = 1120;
constexpr int kFolderListId = 1121;
constexpr int kFileTypeComboId = 1136;
constexpr int kDriveComboId = 1137;
constexpr int kFileNameEditId = 1152;

// Flags of the dialog, by their platform values.
constexpr unsigned kFileDialogOverwritePrompt = 0x2;
constexpr unsigned kFileDialogHideReadOnly = 0x4;

class FileDialog {
public:
    FileDialog(bool openDialog, std::u16string defaultExt, std::u16string fileName, unsigned flags,
               std::u16string filter, WindowHandle parent);
    virtual ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // Runs the dialog through the backend; IDOK or IDCANCEL.
    int DoModal();

    // Called by the backend once the window and its controls exist: the caption becomes the title, or
    // "Open" / "Save As" without one. Answers true when the focus is left to the backend.
    virtual bool OnInitDialog();
    // Called by the backend when the dialog paints.
    virtual void OnPaint() {}

    // The dialog's window while it runs.
    WindowHandle Window() const { return window_; }
    // After OK: the folder shown, a backslash and the text of the file name edit.
    std::u16string PathName() const { return path_; }

    // For backends: CreateWindow builds the window and its standard controls; DestroyWindow removes them,
    // keeping the chosen path when the dialog ended with OK.
    void CreateWindow();
    void DestroyWindow(int endCode);

    bool openDialog;
    std::u16string defaultExt;
    std::u16string fileName;
    unsigned flags;
    std::u16string filter;
    WindowHandle parent;
    std::u16string title;  // the caller's title; empty for none
    std::u16string folder; // the folder the dialog shows

private:
    WindowHandle window_ = kNoWindow;
    std::u16string path_;
};

} // namespace compat::ui
