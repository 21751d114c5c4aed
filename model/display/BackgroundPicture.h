// The picture a model draws behind itself. Decoding belongs to the imaging layer, which registers its loader
// at start-up; without a loader no picture loads and the model keeps drawing its plain background.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class BackgroundPicture {
public:
    // Decodes a file into an image object of the imaging layer, or null when the file cannot be read.
    using Loader = std::function<std::shared_ptr<const void>(std::u16string_view path)>;
    // Replaces the process-wide loader; an empty function restores the default (which loads nothing).
    static void SetLoader(Loader loader);

    // Loads the file through the loader. On success the picture is replaced (transparency cleared) and true
    // is returned; on failure the picture is left as it was.
    bool Load(std::u16string_view path);
    // Loads the picture from a file's bytes, through a temporary file of its own that is created exclusively
    // under a fresh name in the temporary folder and deleted after use; the bytes are kept. False, the
    // picture unchanged, when nothing loads.
    bool LoadBytes(const std::string& bytes);
    // The bytes of the picture's file: those it was loaded from, else its source file's; empty for no
    // picture or an unreadable file.
    std::string FileBytes() const;
    void Clear();

    bool IsValid() const { return image_ != nullptr; }
    const std::shared_ptr<const void>& GetImage() const { return image_; }
    const std::u16string& GetSourcePath() const { return sourcePath_; }

    // The colour (0x00BBGGRR) that is drawn as transparent.
    void SetTransparentColor(std::uint32_t colour) {
        transparentColor_ = colour;
        hasTransparentColor_ = true;
    }
    bool HasTransparentColor() const { return hasTransparentColor_; }
    std::uint32_t GetTransparentColor() const { return transparentColor_; }

    bool operator==(const BackgroundPicture&) const = default;

private:
    std::shared_ptr<const void> image_;
    std::u16string sourcePath_;
    std::string bytes_; // set by LoadBytes
    std::uint32_t transparentColor_ = 0;
    bool hasTransparentColor_ = false;
};
