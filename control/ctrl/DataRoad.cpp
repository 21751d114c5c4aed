// The data road: addresses, "data:" addresses and protein-databank entries into the model; the model to
// and from automation values; the host plug-in's parameters.
#include <random>
#include <utility>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ctrl/DataUrl.h"
#include "control/ctrl/UrlPolicy.h"
#include "control/docview/DocumentAccess.h"
#include "control/module/OrpluginApp.h"
#include "fileio/HVWFilter.h"
#include "model/containers/ProcessSwitches.h"
#include "platform/Alerts.h"
#include "platform/Encodings.h"
#include "platform/FileIO.h"
#include "platform/GetNetFile.h"
#include "platform/OnlineMenuClient.h"

using namespace compat::com;

namespace {

// Both hooks are process-wide, so the controls in one process share them. An empty hook selects
// the built-in way: DefaultDownload for addresses, the online menu client for databank entries.
CVeranthCtrl::Downloader gDownloader;
CVeranthCtrl::PdbFetcher gPdbFetcher;

constexpr char16_t kCannotDownload[] = u"Cannot download file";

// Why the data of an address or a Data put could not be read: the item, then the reader's reason.
void ShowCannotRead(compat::ui::WindowHandle window, std::u16string_view item, std::u16string_view reason) {
    ShowMessageBox(window, u"Cannot read the data\n" + std::u16string(item) + u": " + std::u16string(reason),
                   u"", compat::ui::MB_OK, 0);
}

// The built-in download. A transfer that reports kNetOk but names no file counts as failed, and
// localPath is written only on success.
bool DefaultDownload(const std::string& url, std::u16string& localPath) {
    CGetNetFile get("GET", url, "", 0);
    std::u16string target;
    if (get.DownloadNow(target) != kNetOk || target.empty()) return false;
    localPath = std::move(target);
    return true;
}

// The separator is added here so that callers can append a bare file name. An empty folder stays
// empty, since a lone separator would turn the name into a path at the root of the drive.
std::u16string CacheFolderWithSeparator() {
    std::u16string folder = GetInternetCacheFolder();
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return folder;
}

// A new file "vrt" and six random letters or digits in the folder, made exclusively: an existing file of
// that name (or a link someone placed there) is never opened, truncated or deleted.
bool CreateInlineDataFile(const std::u16string& folder, compat::fs::File& file, std::u16string& path) {
    // Seeded once, at the first call, and kept between calls, so a later file goes on from where
    // the last sequence stopped.
    static std::mt19937 random{std::random_device{}()};
    static constexpr char16_t kChars[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Both bounds are inclusive: 0 to 61 covers 26 + 26 + 10 characters, and the terminating null
    // at index 62 cannot be picked.
    std::uniform_int_distribution<int> pick(0, 61);
    // A taken name is the one failure worth another try, and 100 tries bound the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::u16string name = u"vrt";
        for (int i = 0; i < 6; ++i)
            name += kChars[pick(random)];
        const std::u16string candidate = folder + name;
        const int err = compat::fs::OpenFile(candidate, compat::fs::Access::ReadWrite,
                                             compat::fs::Disposition::CreateNew, file);
        if (err == 0) {
            path = candidate;
            return true;
        }
        // Another error, such as a folder that cannot be written, would meet the next name too, so
        // the search ends at once.
        if (err != compat::fs::kErrFileExists && err != compat::fs::kErrAlreadyExists) return false;
    }
    return false;
}

} // namespace

// Setting an empty function brings the built-in download back.
void CVeranthCtrl::SetDownloader(Downloader downloader) {
    gDownloader = std::move(downloader);
}
void CVeranthCtrl::SetPdbFetcher(PdbFetcher fetcher) {
    gPdbFetcher = std::move(fetcher);
}

// Resolves the address to a kind, gets a local file path for that kind, then lets the document
// open the file. With quiet set, the "cannot read" messages are left out, but a refused address
// and a failed download are still shown. False means that no file was opened.
bool CVeranthCtrl::LoadFromURL(std::u16string_view url, bool quiet) {
    if (url.empty() || !document_) return false;
    // Returns false so that a failing step can report and leave in one statement.
    auto cannotRead = [&](std::u16string_view item, std::u16string_view reason) {
        if (!quiet) ShowCannotRead(window_, item, reason);
        return false;
    };
    const UrlDecision decision = ResolveDataUrl(url, GetBaseUrl());
    std::u16string path;
    std::u16string keptUrl;
    switch (decision.kind) {
    case UrlDecision::Kind::Refused:
        ShowMessageBox(
            window_, std::u16string(kCannotDownload) + u"\n" + std::u16string(url) + u": " + decision.reason,
            u"", compat::ui::MB_OK, 0);
        return false;
    case UrlDecision::Kind::Web:
        if (!(gDownloader ? gDownloader : DefaultDownload)(decision.webUrl, path)) {
            ShowMessageBox(window_, kCannotDownload, u"", compat::ui::MB_OK, 0);
            // A failed downloader may have written something into path. Clearing it makes the test
            // after the switch end the load.
            path.clear();
        } else if (!gDownloader) {
            document_->AdoptCacheFile(path); // a downloader the host installed keeps its own files
        }
        keptUrl = compat::text::FromUtf8(decision.webUrl);
        break;
    case UrlDecision::Kind::LocalFile:
        path = decision.localPath;
        keptUrl = std::u16string(url);
        break;
    case UrlDecision::Kind::Data:
        // SaveDataURL can change mimeType to the type named in the body, and OpenFileWithType
        // below reads that field, so this call has to come first.
        path = SaveDataURL(decision.dataBody);
        if (path.empty()) {
            // An empty path does not tell which step failed. The body is tested again just to
            // choose the reason, and the entry text is dropped.
            std::u16string entry;
            return cannotRead(u"data:",
                              IsPdbEntryBody(decision.dataBody, entry)
                                  ? u"the protein-databank entry could not be fetched"
                                  : u"the data names no format this control reads, or it cannot be decoded");
        }
        break;
    }
    // After a failed download the user has already seen a message, so this leaves without a second
    // one.
    if (path.empty()) return false;
    // Inline data can be as long as a whole model, so messages show just "data:". keptUrl stays
    // empty in that case, and the document is given no address.
    const std::u16string shownUrl =
        decision.kind == UrlDecision::Kind::Data ? std::u16string(u"data:") : keptUrl;
    // Tested before opening so that a missing file gets its own reason instead of the reader's.
    if (!FileExists(path)) return cannotRead(shownUrl, u"the file does not exist");
    if (document_->OpenFileWithType(path, mimeType, keptUrl)) return true;
    return cannotRead(shownUrl, document_->GetReadFailure());
}

// Turns a body into a file and returns its path, empty on failure. The databank form is tested
// first: "PDBID,1abc" has a comma at position 5, so DecodeDataBody would take "PDBID" for a MIME
// type and find no filter.
std::u16string CVeranthCtrl::SaveDataURL(std::u16string_view body) {
    std::u16string entry;
    if (IsPdbEntryBody(body, entry)) return FetchPDBEntry(entry);
    std::string bytes;
    // The control's own mimeType is passed, so a type named in this body stays set and serves
    // later data that names none.
    if (!DecodeDataURL(body, mimeType, bytes)) return {};
    compat::fs::File file;
    std::u16string path;
    if (!CreateInlineDataFile(CacheFolderWithSeparator(), file, path)) return {};
    // A failed close counts like a failed write, because data can still be lost at that point; the
    // path is not handed out in either case.
    if (file.Write(bytes.data(), bytes.size()) != 0 || file.Close() != 0) {
        compat::fs::DeleteFile(path);
        return {};
    }
    // Handed to the document only once it is complete. A databank file from FetchPDBEntry is not
    // handed over: its name is fixed, so another load of the same entry uses the same file.
    if (document_) document_->AdoptCacheFile(path);
    return path;
}

// Builds the cache path and fetches into it: "1abc:A" becomes "PDB-1abc.pdb" in the cache folder.
// The letters keep the case they were given in.
std::u16string CVeranthCtrl::FetchPDBEntry(std::u16string_view entry) {
    // Only four letters or digits make an identifier: the cache file's name is built from it, so it can
    // name no other file.
    const std::u16string id = PdbIdentifierOf(entry);
    if (id.empty()) return {};
    const std::u16string path = CacheFolderWithSeparator() + u"PDB-" + id + u".pdb";
    // The file is looked for even after a reported success, because an installed fetcher's answer
    // is passed on unchecked.
    if (FetchPDBFile("Veranth ActiveX Control", "11.0", compat::text::ToUtf8(id), path) && FileExists(path))
        return path;
    return {};
}

// Fetches one entry into path. An installed fetcher replaces the online menu client completely and
// receives neither the product name nor the version.
bool CVeranthCtrl::FetchPDBFile(std::string_view productName, std::string_view version, std::string_view id,
                                const std::u16string& path) {
    if (gPdbFetcher) return gPdbFetcher(id, path);
    OnlineMenuClient client(
        std::string(productName),
        u"Software\\" + OrpluginApp::MakeProductRegistryKey() + u"\\extensions\\OnlineMenu", "GetPDB");
    (void)version; // the client reads it from its registry key
    // The client gets its own copy of the path and may come back with a different one. That file
    // is then moved to path, the name under which the caller looks for it.
    std::u16string target = path;
    if (!client.Run(target, {std::string(id), "PDB"})) return false;
    if (target != path && FileExists(target)) compat::fs::MoveFile(target, path, true);
    return FileExists(path);
}

bool CVeranthCtrl::DecodeDataURL(std::u16string_view body, std::u16string& mime, std::string& bytes) {
    return DecodeDataBody(body, mime, bytes);
}

// Writes the model in the given format. Text formats give text; binary formats give a byte array,
// or base64 text when encodeData is set. Failure gives an empty VARIANT, and refusal is filled
// only when the writer reported an error code, so it stays empty for a missing document or an
// unsuitable filter.
VARIANT CVeranthCtrl::ExportData(ControlDocument* document, std::u16string_view mime,
                                 std::u16string* refusal) {
    if (refusal) refusal->clear();
    HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mime);
    if (!document || !filter || !filter->CanWrite()) return VARIANT();
    std::string bytes;
    ErrCode error = 0;
    if (!DocumentAccess(document).WriteData(mime, bytes, false, &error)) {
        // The writer's own words (what it could not write and why), taken before anything replaces them.
        if (refusal && error) *refusal = GetErrorMessage(error);
        return VARIANT();
    }
    if (filter->IsBinaryFormat()) {
        if (!document->encodeData) return MakeArrayVariant(MakeByteArray(bytes));
        std::string text;
        Base64Encode(bytes, text, false, 72);
        bytes = std::move(text);
    }
    std::u16string wide;
    // Base64 text is plain ASCII, so the same widening serves it and the text formats.
    compat::text::ToUtf16(bytes, compat::text::kAnsiCodePage, wide, false);
    return MakeTextVariant(std::move(wide));
}

// Reads a value into the model, the counterpart of ExportData: text for text formats, base64 text
// for binary formats when encodeData is set, otherwise a byte array. A value of the wrong shape
// returns before the document is touched.
void CVeranthCtrl::PutData(std::u16string_view mime, const VARIANT& value) {
    HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mime);
    if (!document_) return;
    // Data of a type no filter reads changes nothing, and says so rather than seeming to succeed.
    if (!filter || !filter->CanRead()) {
        ShowCannotRead(window_, mime, u"this control reads no data of this type");
        return;
    }
    std::string bytes;
    if (!filter->IsBinaryFormat() || document_->encodeData) {
        if (VariantToBytes(value, bytes) != 8) return;
        if (filter->IsBinaryFormat()) {
            std::string decoded;
            // A text that is no base64 changes nothing, rather than emptying the model.
            if (Base64Decode(bytes, decoded, false) == 0 && !bytes.empty()) return;
            bytes = std::move(decoded);
        }
    } else {
        // The type must match exactly and have one dimension; an array of other elements is not
        // converted.
        VARIANT array;
        if (Failed(CopyIndirect(value, array)) || array.vt != (VT_ARRAY | VT_UI1) ||
            array.array.bounds.size() != 1)
            return;
        const SAFEARRAYBOUND& bound = array.array.bounds[0];
        // Automation arrays may start at any index: lower bound 1 with 3 elements reads 1, 2 and
        // 3. The 64-bit counter keeps the sum of bound and count from overflowing.
        for (std::int64_t i = bound.lowerBound;
             i < bound.lowerBound + static_cast<std::int64_t>(bound.elements); ++i) {
            std::uint8_t b = 0;
            // One unreadable element drops the whole put, so the reader is not given half the
            // data.
            if (Failed(GetByteElement(array.array, static_cast<std::int32_t>(i), b))) return;
            bytes += static_cast<char>(b);
        }
    }
    ErrCode error = 0;
    if (!DocumentAccess(document_.get()).ReadData(bytes, mime, false, &error) && error)
        ShowCannotRead(window_, mime, GetErrorMessage(error));
    // Reached after a failed read as well as after a good one.
    AutoRedrawIfNeeded();
}

// A live control in run mode loads at once and leaves the dataUrl field as it was; otherwise the
// address is just stored there. The old model is cleared before loading, so a failed load leaves
// the control without it.
void CVeranthCtrl::SetDataURL(std::u16string_view url) {
    if (IsLive() && IsRunMode()) {
        document_->ClearModel();
        LoadFromURL(url);
        return;
    }
    dataUrl = std::u16string(url);
}

// Takes one named parameter from the host plug-in. Names must match exactly, case included. The
// three switches belong to the process, are turned on by name alone whatever the text says, and
// are not turned off here. The result is false for known and unknown names alike.
bool CVeranthCtrl::SetControlParameter(std::u16string_view name, std::u16string_view text,
                                       std::int32_t number) {
    ProcessSwitches& switches = GetProcessSwitches();
    if (name == u"SuppressResetOrientationOnPutData")
        switches.suppressResetOrientationOnPutData = true;
    else if (name == u"SuppressResetDisplayModeOnPutData")
        switches.suppressResetDisplayModeOnPutData = true;
    else if (name == u"CheckConversionQuality")
        switches.checkConversionQuality = true;
    else if (name == u"_PluginParameter")
        ApplyParameter(text);
    // The number is never taken as the address of a print record: the "PRINT" key draws into the target
    // the host named through its own channel (IHostPrintChannel).
    (void)number;
    return false;
}
