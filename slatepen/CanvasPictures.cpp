// Saving the working picture as a BMP or JPEG file, and loading one as the frozen desktop.
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"
#include "slatepen/DibImage.h"

namespace slatepen {
namespace {

// The reason comes from the picture code as UTF-8 and goes on a line of its own below the path.
void Report(const char16_t* what, const std::u16string& path, const std::string& reason) {
    ShowMessage(what + path + u"\n" + compat::text::FromUtf8(reason), text::kAppTitle,
                compat::ui::MB_OK | compat::ui::MB_ICONEXCLAMATION);
}

} // namespace

void CCanvasWnd::OnSavePicture() {
    const std::optional<std::u16string> chosen =
        frame->ChooseFile({false, u"", text::kPictureFilter, u"jpg"});
    if (!chosen) return;
    const Size screen = frame->ScreenSize();
    CDibImage picture;
    picture.Create(screen.cx, screen.cy, 24);
    // SetFromBitmap replaces the blank 24-bit picture just created; if the working picture is
    // empty, the blank one stays and is saved.
    picture.SetFromBitmap(workPicture);
    std::string error;
    if (picture.SaveFile(*chosen, error)) {
        ShowMessage(text::kPictureSaved, text::kPictureSavedCaption);
    } else if (!error.empty()) {
        // SaveFile fails with an empty error for an extension it does not write, and then no
        // message appears.
        Report(text::kPictureUnwritable, *chosen, error);
    }
}

void CCanvasWnd::OnLoadPicture() {
    const std::optional<std::u16string> chosen = frame->ChooseFile({true, u"", text::kPictureFilter, u""});
    if (!chosen) return;
    frame->HideToolBars();
    const Size screen = frame->ScreenSize();
    CDibImage picture;
    picture.Create(screen.cx, screen.cy, 24);
    std::string error;
    // A picture that cannot be read leaves the drawing as it is.
    if (!picture.LoadFile(*chosen, error)) {
        if (!error.empty()) Report(text::kPictureUnreadable, *chosen, error);
        return;
    }
    const Rect whole{0, 0, screen.cx, screen.cy};
    // Without a source rectangle Paint takes the whole picture, so one of 640 by 480 is stretched
    // over the full screen whatever its proportions.
    picture.Paint(ClientDC(), &whole);
    const Bitmap shown = view;
    Freeze(&shown);
}

} // namespace slatepen
