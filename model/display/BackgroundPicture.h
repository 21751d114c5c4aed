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
    // The most pixels a background picture is decoded with: a picture of more than a large screen's worth is
    // never shown whole by a view, and its decoding alone would cost hundreds of megabytes (a picture file
    // of a few kilobytes can declare 8192 x 8192 pixels). The loader refuses larger ones.
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

    // Decodes a file into an image object of the imaging layer, or null when the file cannot be read.
    using Loader = std::function<std::shared_ptr<const void>(std::u16string_view path)>;
    // Replaces the process-wide loader; an empty function restores the default (which loads nothing).
    static void SetLoader(Loader loader);

    // Loads the file through the loader. On success the picture is replaced (transparency cleared) and true
    // is returned; on failure the picture is left as it was.
    bool Load(std::u16string_view path);
    // Takes a file's bytes as the picture (transparency cleared): they are decoded only when the picture is
    // first drawn, through a temporary file of their own that is created exclusively under a fresh name in
    // the temporary folder and deleted after use. Copies share the decoding. The bytes are kept whether or
    // not they decode, so that a save writes back what was read. False, the picture unchanged, for no bytes.
    bool LoadBytes(const std::string& bytes);
    // The bytes of the picture's file: those it was given, else its source file's; empty for no picture or an
    // unreadable file.
    std::string FileBytes() const;
    void Clear();

    // True while the picture has an image or bytes not yet found not to decode.
    bool IsValid() const;
    // The image, decoding given bytes on the first call; null for none.
    std::shared_ptr<const void> GetImage() const;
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
    // Given bytes and, once asked for, what they decode to.
    struct Deferred {
        std::string bytes;
        bool decoded = false;
        std::shared_ptr<const void> image;
    };

    std::shared_ptr<const void> image_; // loaded from a file
    std::shared_ptr<Deferred> deferred_;
    std::u16string sourcePath_;
    std::uint32_t transparentColor_ = 0;
    bool hasTransparentColor_ = false;
};
