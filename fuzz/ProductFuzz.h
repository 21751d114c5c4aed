// What the fuzz targets of the control's reading roads share beside the record harness: the filters with
// everything the control installs at start-up (the 2D-to-3D conversion among it), and files opened as the
// control opens them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "control/module/ModuleServices.h"
#include "fileio/HVWFilter.h"
#include "fuzz/RecordFuzz.h"
#include "model/containers/HVWDocument.h"
#include "platform/FileIO.h"

namespace productfuzz {

// The filter of the list, with the control's start-up done.
inline HVWFilter* Filter(std::string_view className) {
    HVWFilter* filter = recordfuzz::ListFilter(className);
    static const bool installed = (InstallModuleServices(), true);
    (void)installed;
    return filter;
}

// Writes the bytes to a scratch file (one per process, with the extension) and opens it through the filter
// into a fresh document, as the control opens a file; the messages shown are dropped.
inline void OpenAsFile(HVWFilter& filter, const std::uint8_t* data, std::size_t size,
                       const std::string& extension) {
    static const std::string path = compat::fs::ToNativePath(compat::fs::TempFolder()) + "/fuzz-" +
                                    std::to_string(::getpid()) + "." + extension;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    HVWDocument document;
    HVWFileInfo file;
    if (file.SetPath(kFileTypeText, compat::text::FromUtf8(path)) == 0 && file.Open(false) == 0) {
        filter.OpenFile(document, file);
        file.Close(false);
    }
    document.Close();
    compat::ui::Headless().Reset();
}

} // namespace productfuzz
