/*
 * Moves whole files between disk and memory and answers with the step that failed, so a caller can
 * tell a missing file from an unreadable one.
 */
#include "slatepen/Files.h"

#include "compat/fs/Fs.h"

namespace slatepen {

FileResult ReadFileBytes(const std::u16string& path, std::uint64_t limit, bool refuseLarger,
                         std::vector<std::uint8_t>& out) {
    compat::fs::File file;
    const int err =
        compat::fs::OpenFile(path, compat::fs::Access::Read, compat::fs::Disposition::OpenExisting, file);
    if (err == compat::fs::kErrFileNotFound || err == compat::fs::kErrPathNotFound)
        return FileResult::Missing;
    if (err != 0) return FileResult::CannotOpen;
    std::uint64_t size = 0;
    if (file.Size(size) != 0) return FileResult::CannotRead;
    if (size > limit && refuseLarger) return FileResult::TooLarge;
    // With refuseLarger off, a 10-byte file under a limit of 4 yields its first 4 bytes.
    out.assign(static_cast<std::size_t>(std::min(size, limit)), 0);
    std::size_t got = 0;
    if (!out.empty() && file.Read(out.data(), out.size(), got) != 0) return FileResult::CannotRead;
    // A short read drops the unused zeros; an empty file gives an empty vector and Ok.
    out.resize(got);
    return FileResult::Ok;
}

FileResult WriteFileReplacing(const std::u16string& path, const std::uint8_t* bytes, std::size_t size) {
    compat::fs::File file;
    std::u16string temp, target;
    if (compat::fs::CreateReplacementFile(path, file, temp, target) != 0) return FileResult::CannotCreate;
    // A failing close counts as a failed write, and the file must be closed before it can take the
    // target's place.
    const bool written = (size == 0 || file.Write(bytes, size) == 0) && file.Close() == 0;
    if (!written) {
        file.Close();
        compat::fs::DeleteFile(temp);
    }
    if (!written || compat::fs::CommitReplacementFile(temp, target) != 0) return FileResult::CannotWrite;
    return FileResult::Ok;
}

std::u16string LowerExtension(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::size_t dot = path.rfind(u'.');
    // A dot in a folder name does not count: "a.b\file" has no extension, while "a.b\PIC.BMP"
    // gives ".bmp".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    std::u16string ext = path.substr(dot);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return ext;
}

} // namespace slatepen
