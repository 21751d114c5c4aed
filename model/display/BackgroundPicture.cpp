#include "model/display/BackgroundPicture.h"

#include <utility>

namespace {

BackgroundPicture::Loader& CurrentLoader() {
    static BackgroundPicture::Loader loader;
    return loader;
}

} // namespace

void BackgroundPicture::SetLoader(Loader loader) {
    CurrentLoader() = std::move(loader);
}

bool BackgroundPicture::Load(std::u16string_view path) {
    const Loader& loader = CurrentLoader();
    if (!loader) return false;
    std::shared_ptr<const void> image = loader(path);
    if (!image) return false;
    image_ = std::move(image);
    sourcePath_.assign(path);
    transparentColor_ = 0;
    hasTransparentColor_ = false;
    return true;
}

void BackgroundPicture::Clear() {
    *this = BackgroundPicture();
}
