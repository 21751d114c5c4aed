// A folder picker made of the common file dialog: the file controls are hidden and the file name is filled
// in, so OK closes the dialog on the folder shown.
#pragma once

#include <string>

#include "compat/ui/FileDialog.h"

class CDirPickDlg : public compat::ui::FileDialog {
public:
    CDirPickDlg(bool openDialog, std::u16string defaultExt, std::u16string fileName, unsigned flags,
                std::u16string filter, compat::ui::WindowHandle parent);

    bool OnInitDialog() override;
    void OnPaint() override;

private:
    bool firstPaint_ = false;
};
