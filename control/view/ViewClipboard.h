// The model view's clipboard: copies of the selection through a filter (rendered before the clipboard is
// touched, so that a copy that fails leaves the clipboard as it was), the "HTML Format" text that embeds the
// control in a page, and the paste that tries the offered formats in their order of preference inside one
// "Paste structure" step. Data from the clipboard is outside input: embedded records are searched with 64-bit
// sizes bounded by the bytes present.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace compat::ui {
class DataClipboard;
class DataSource;
} // namespace compat::ui
class HVWFilter;
class PartModelView;

std::uint32_t GetPlexaneClipboardFormat();
std::uint32_t GetVeranthClipboardFormat();
std::uint32_t GetHtmlClipboardFormat();

// The first embedded model record (Q, H, R, V, a 32-bit little-endian length n, n bytes) that the bytes hold
// whole; never in a block of 16 bytes or less.
bool FindEmbeddedModel(std::string_view bytes, std::string& record);
// The record a metafile picture from the clipboard (the mapping mode and the x and y extents in 0.01 mm, each
// 32-bit little-endian, then the metafile's bits) is read as: the extents in screen pixels, then the bits.
// False when the block holds no bits.
bool MetafilePictureRecord(std::string_view picture, std::string& record);
// The bytes are exactly one embedded model record.
bool HasModelSignature(std::string_view bytes);
// The "HTML Format" text around a fragment, with its four offsets written as eight digits each.
std::string MakeHtmlClipboardText(const std::string& fragment);

// The selection written through the filter into the clipboard format; false when nothing was written or the
// clipboard could not be opened or set (then it keeps what it held).
bool CopyThroughFilter(PartModelView& view, HVWFilter& filter, std::uint32_t format);
// The picture of the selection (of the whole model when nothing is selected), cropped to it, at the
// preferences' copy resolution: a bitmap (CF_DIB), or an enhanced metafile with an old-style metafile
// picture beside it. False when the model is empty or the clipboard could not be set.
bool CopyAsPicture(PartModelView& view, bool metafile);
// The selection as an XML model document wrapped in an embedding page fragment, as "HTML Format".
bool CopyAsHtml(PartModelView& view, const std::string& siteAddress);
// Whether the data offers a format a paste reads: text, either metafile, the two interchange formats, an
// embedded object or the control's own data. OLE 1 native data alone and dropped files do not count.
bool HasPasteData(const compat::ui::DataSource& data);
// Adds the first structure that reads from the offered formats (the clipboard's, or a drop's) to the view's
// model; false when none did (the model is as it was). With `acceptFiles` (a drop) the dropped files are read
// too, each file that reads adding its structure.
bool PasteInto(PartModelView& view, const compat::ui::DataSource& data, bool acceptFiles = false);
constexpr std::uint64_t kMaxDroppedFileBytes = std::uint64_t{1} << 30;
// The whole file; false when it cannot be opened or read, or holds more than kMaxDroppedFileBytes.
bool ReadDroppedFile(const std::string& path, std::string& bytes);
