// Drag and drop with other programs: files (a file manager's) and data in named formats (a model dragged out
// of a view) dropped onto a drawing area, and the drag of data out of the program.
#include <wx/dnd.h>
#include <wx/utils.h>

#include "compat/ui/DataClipboard.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

namespace {

wxDragResult ToWx(std::uint32_t effect) {
    if (effect & kDropEffectCopy) return wxDragCopy;
    if (effect & kDropEffectMove) return wxDragMove;
    if (effect & kDropEffectLink) return wxDragLink;
    return wxDragNone;
}

// Files, or the first droppable named format offered.
class AreaDrop : public wxDropTarget {
public:
    explicit AreaDrop(DrawingArea* area) : area_(area) { Build(); }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
        // Formats the program registered since the area took drops are taken too.
        if (DroppableFormats() != formats_) Build();
        return OnDragOver(x, y, def);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
        return ToWx(DragOverArea(area_, {x, y}));
    }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override {
        if (!GetData()) return wxDragNone;
        DataObject data;
        const wxDataFormat received = composite_->GetReceivedFormat();
        if (received == wxDataFormat(wxDF_FILENAME)) {
            std::vector<std::string> files;
            for (const wxString& name : files_->GetFilenames())
                files.emplace_back(name.ToUTF8().data());
            data.SetFiles(std::move(files));
        } else {
            for (const auto& [format, object] : named_)
                if (object->GetFormat() == received)
                    data.SetData(format,
                                 std::string(static_cast<const char*>(object->GetData()), object->GetSize()));
        }
        return DeliverDroppedData(area_, {x, y}, data) ? wxDragCopy : wxDragNone;
    }

private:
    void Build() {
        formats_ = DroppableFormats();
        composite_ = new wxDataObjectComposite; // the target owns it, the composite its parts
        files_ = new wxFileDataObject;
        composite_->Add(files_, true);
        named_.clear();
        for (std::uint32_t format : formats_) {
            const std::string name = SystemDataClipboard().FormatName(format);
            if (name.empty()) continue;
            auto* object = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(name.c_str())));
            composite_->Add(object);
            named_.emplace_back(format, object);
        }
        SetDataObject(composite_);
    }

    DrawingArea* area_;
    std::vector<std::uint32_t> formats_;
    wxDataObjectComposite* composite_ = nullptr;
    wxFileDataObject* files_ = nullptr;
    std::vector<std::pair<std::uint32_t, wxCustomDataObject*>> named_;
};

} // namespace

void AcceptDroppedFiles(const DrawingArea* area) {
    auto* widget = const_cast<DrawingArea*>(area);
    if (wxWindow* native = static_cast<WxToolkit&>(Tk()).NativeOf(widget))
        native->SetDropTarget(new AreaDrop(widget)); // the window owns its drop target
}

// The system's drag of the data's named formats and files, from the drawing area whose mouse move started it
// (else the window under the pointer): by the time the move is handled the pointer may already be over
// another program's window. The toolkit runs the drag until the drop or Escape.
std::uint32_t RunDesktopDrag(const DataSource& data, std::uint32_t allowedEffects, WindowHandle) {
    wxPoint pointer;
    wxWindow* from = MouseEventWindow();
    if (!from) from = wxFindWindowAtPointer(pointer);
    if (!from) return kDropEffectNone;
    wxDataObjectComposite composite;
    bool offered = false;
    for (std::uint32_t format : data.Formats()) {
        const std::string name = SystemDataClipboard().FormatName(format);
        const std::optional<std::string> bytes = data.GetData(format);
        if (name.empty() || !bytes) continue;
        auto* object = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(name.c_str())));
        object->SetData(bytes->size(), bytes->data());
        composite.Add(object);
        offered = true;
    }
    if (const std::vector<std::string> files = data.DroppedFiles(); !files.empty()) {
        auto* object = new wxFileDataObject;
        for (const std::string& file : files)
            object->AddFile(wxString::FromUTF8(file.c_str()));
        composite.Add(object);
        offered = true;
    }
    if (!offered) return kDropEffectNone;
    wxDropSource source(composite, from);
    const wxDragResult result =
        source.DoDragDrop((allowedEffects & kDropEffectMove) ? wxDrag_AllowMove : wxDrag_CopyOnly);
    switch (result) {
    case wxDragCopy:
        return kDropEffectCopy;
    case wxDragMove:
        return kDropEffectMove;
    case wxDragLink:
        return kDropEffectLink;
    default:
        return kDropEffectNone;
    }
}

} // namespace compat::ui::desktop
