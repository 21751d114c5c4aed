/*
 * Holds a picture in one of two forms: an image decoded at once from a path, or raw bytes decoded
 * on first request. Load and LoadBytes each drop the other form, so image_ and deferred_ are not
 * both set. Both forms decode through one process-wide loader, which takes only a path, so bytes
 * pass through a temporary file.
 */
#include "model/display/BackgroundPicture.h"

#include <cstdint>
#include <utility>

#include "compat/fs/Fs.h"

namespace {

BackgroundPicture::Loader& CurrentLoader() {
    static BackgroundPicture::Loader loader;
    return loader;
}

// The bytes decoded through a temporary file; null when they do not decode.
std::shared_ptr<const void> DecodeBytes(const std::string& bytes) {
    const BackgroundPicture::Loader& loader = CurrentLoader();
    if (!loader || bytes.empty()) return nullptr;
    compat::fs::File file;
    std::u16string path;
    if (compat::fs::CreateUniqueFile(compat::fs::TempFolder(), u"vrtpicture-", file, path) != 0)
        return nullptr;
    // The loader runs only once both the write and the close have succeeded.
    const bool written = file.Write(bytes.data(), bytes.size()) == 0 && file.Close() == 0;
    std::shared_ptr<const void> image = written ? loader(path) : nullptr;
    compat::fs::DeleteFile(path);
    return image;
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
    deferred_.reset();
    sourcePath_.assign(path);
    transparentColor_ = 0;
    hasTransparentColor_ = false;
    return true;
}

bool BackgroundPicture::LoadBytes(const std::string& bytes) {
    if (bytes.empty()) return false;
    image_.reset();
    // A new record, not a refill: copies of this picture may share the old one and keep its bytes.
    deferred_ = std::make_shared<Deferred>();
    deferred_->bytes = bytes;
    sourcePath_.clear();
    transparentColor_ = 0;
    hasTransparentColor_ = false;
    return true;
}

bool BackgroundPicture::IsValid() const {
    return image_ != nullptr || (deferred_ && (!deferred_->decoded || deferred_->image));
}

std::shared_ptr<const void> BackgroundPicture::GetImage() const {
    if (image_ || !deferred_) return image_;
    if (!deferred_->decoded) {
        deferred_->image = DecodeBytes(deferred_->bytes);
        // Set even when decoding gave null, so a failed decode is not repeated at each call and
        // IsValid turns false.
        deferred_->decoded = true;
    }
    return deferred_->image;
}

std::string BackgroundPicture::FileBytes() const {
    if (deferred_) return deferred_->bytes;
    if (!image_ || sourcePath_.empty()) return {};
    compat::fs::File file;
    if (compat::fs::OpenFile(sourcePath_, compat::fs::Access::Read, compat::fs::Disposition::OpenExisting,
                             file) != 0)
        return {};
    std::uint64_t size = 0;
    // Sizes above 1 GiB (2^30 bytes) are refused before the buffer is allocated.
    if (file.Size(size) != 0 || size > (std::uint64_t{1} << 30)) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    if (file.Read(bytes.data(), bytes.size(), got) != 0 || got != bytes.size()) return {};
    return bytes;
}

void BackgroundPicture::Clear() {
    *this = BackgroundPicture();
}
