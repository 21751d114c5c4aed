/*
 * Builds the font tables, then installs the callbacks through which the model and the picture
 * export reach the drawing code. The fonts come first, and an error there returns before a hook is
 * set. The text and font hooks depend on those tables or on the measuring code beside them.
 */
#include "render/RenderStartup.h"

#include <memory>

#include "compat/fs/Fs.h"
#include "compat/imaging/Image.h"
#include "fileio/PictureExport.h"
#include "model/display/BackgroundPicture.h"
#include "model/display/VrtPort.h"
#include "render/DrawingPort.h"
#include "render/PortFonts.h"
#include "render/export/ModelImage.h"

ErrCode StartRendering() {
    if (const ErrCode err = InitFonts()) return err;
    SetTextMeasurer([](const VrtFont& font, std::u16string_view text) -> std::int16_t {
        compat::gdi::LogFont spec;
        spec.faceName = font.faceName;
        spec.height = font.height > 0 ? font.height : 1;
        compat::gdi::DeviceContext dc;
        dc.SelectFont(compat::gdi::CreateFont(spec));
        compat::gdi::Size size;
        GetTextExtent(dc, text, text.size(), size);
        // Capped before the cast, since a width of 40000 would otherwise wrap to -25536.
        return static_cast<std::int16_t>(std::min(size.cx, 32767));
    });
    SetFontLookup([](std::u16string_view name) { return InstalledFontId(name); });
    BackgroundPicture::SetLoader([](std::u16string_view path) -> std::shared_ptr<const void> {
        auto image = std::make_shared<compat::imaging::Image>();
        // A picture that fails to load gives the caller a null pointer.
        if (!image->Load(compat::fs::ToNativePath(path), compat::imaging::kFormatUnknown,
                         BackgroundPicture::kMaxPixels))
            return nullptr;
        return image;
    });
    SetPictureExportHook(&WriteViewPicture);
    SetEPSExportHook(&WriteViewEPS);
    SetQD3DMFExportHook(&WriteView3DMF);
    return 0;
}
