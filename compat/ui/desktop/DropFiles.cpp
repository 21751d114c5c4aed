// Files dragged from other programs (a file manager) onto a drawing area.
#include <wx/dnd.h>

#include "compat/ui/DragDrop.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

namespace {

class FileDrop : public wxFileDropTarget {
public:
    explicit FileDrop(DrawingArea* area) : area_(area) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
        std::vector<std::string> files;
        for (const wxString& name : names) files.emplace_back(name.ToUTF8().data());
        return DeliverDroppedFiles(area_, {x, y}, files);
    }

private:
    DrawingArea* area_;
};

} // namespace

void AcceptDroppedFiles(const DrawingArea* area) {
    auto* widget = const_cast<DrawingArea*>(area);
    if (wxWindow* native = static_cast<WxToolkit&>(Tk()).NativeOf(widget))
        native->SetDropTarget(new FileDrop(widget)); // the window owns its drop target
}

} // namespace compat::ui::desktop
