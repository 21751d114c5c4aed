// The paste of clipboard data into a model view: the low three bits of the first byte choose the format the
// rest is offered in (8-bit text, the XML and binary interchange formats, OLE 1 native data searched for an
// embedded model record, the control's own data, a metafile picture, an enhanced metafile); with its top bit
// the data is pasted twice, the second time over the atoms the first paste selected (the insertion road of
// the control's own data). The embedded-record search is held to the block's bounds.
#include <cstdint>
#include <memory>
#include <string>

#include "compat/ui/DataClipboard.h"
#include "compat/ui/HeadlessBackend.h"
#include "control/docview/ControlDocument.h"
#include "control/module/OrpluginApp.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewClipboard.h"
#include "model/containers/PartModel.h"

namespace {

ControlDocument* Document() {
    static std::unique_ptr<ControlDocument> document = [] {
        if (!OrpluginApp::Get().EnsureInitialized() || !OrpluginApp::Get().InitControlModule())
            __builtin_trap();
        std::unique_ptr<ControlDocument> d = OrpluginApp::Get().CreateDocument();
        if (!d->CreateView(compat::ui::Headless().AddWindow({0, 0, 200, 150}), 0, 0, 200, 150))
            __builtin_trap();
        if (d->CreateEmptyModel() != 0 || !d->OnModelLoaded()) __builtin_trap();
        return d;
    }();
    return document.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string record;
    if (FindEmbeddedModel(bytes, record) &&
        (record.size() > bytes.size() || record.size() < 8 || bytes.find(record) == std::string::npos))
        __builtin_trap();
    if (HasModelSignature(bytes) && bytes.size() < 8) __builtin_trap();

    compat::ui::DataClipboard& clipboard = compat::ui::SystemDataClipboard();
    const std::uint32_t formats[] = {compat::ui::CF_TEXT,
                                     GetVeranthClipboardFormat(),
                                     GetPlexaneClipboardFormat(),
                                     clipboard.RegisterFormat("Native"),
                                     clipboard.RegisterFormat("Veranth"),
                                     compat::ui::CF_METAFILEPICT,
                                     compat::ui::CF_ENHMETAFILE,
                                     clipboard.RegisterFormat("Veranth")};
    clipboard.Reset();
    clipboard.Open(compat::ui::kNoWindow);
    clipboard.SetData(formats[data[0] & 7], bytes);
    clipboard.Close();
    std::string picture;
    if (MetafilePictureRecord(bytes, picture) && picture.size() + 4 != bytes.size()) __builtin_trap();
    ControlDocument* document = Document();
    auto* view = dynamic_cast<PartModelView*>(document->GetView());
    if (!view) __builtin_trap();
    const std::size_t before = document->GetModel()->GetAtoms().size();
    if (!PasteInto(*view, clipboard) && document->GetModel()->GetAtoms().size() != before) __builtin_trap();
    if (data[0] & 0x80) PasteInto(*view, clipboard);
    // Each input starts from an empty model.
    document->GetModel()->GetUndoSystem().Clear();
    document->ClearModel();
    return 0;
}
