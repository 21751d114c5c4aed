#include "model/display/BackgroundPicture.h"

#include <cstdint>
#include <utility>

#include "compat/fs/Fs.h"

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
    bytes_.clear();
    transparentColor_ = 0;
    hasTransparentColor_ = false;
    return true;
}

bool BackgroundPicture::LoadBytes(const std::string& bytes) {
    if (bytes.empty()) return false;
    compat::fs::File file;
    std::u16string path;
    if (compat::fs::CreateUniqueFile(compat::fs::TempFolder(), u"vrtpicture-", file, path) != 0) return false;
    const bool written = file.Write(bytes.data(), bytes.size()) == 0 && file.Close() == 0;
    const bool loaded = written && Load(path);
    compat::fs::DeleteFile(path);
    if (loaded) {
        sourcePath_.clear();
        bytes_ = bytes;
    }
    return loaded;
}

std::string BackgroundPicture::FileBytes() const {
    if (!IsValid()) return {};
    if (!bytes_.empty() || sourcePath_.empty()) return bytes_;
    compat::fs::File file;
    if (compat::fs::OpenFile(sourcePath_, compat::fs::Access::Read, compat::fs::Disposition::OpenExisting,
                             file) != 0)
        return {};
    std::uint64_t size = 0;
    if (file.Size(size) != 0 || size > (std::uint64_t{1} << 30)) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    if (file.Read(bytes.data(), bytes.size(), got) != 0 || got != bytes.size()) return {};
    return bytes;
}

void BackgroundPicture::Clear() {
    *this = BackgroundPicture();
}
