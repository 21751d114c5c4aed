// The document's side of the node clipboard: cut or copy nodes into the holders, paste them, and paste XML
// text from the system clipboard.
#include "compat/ui/Toolkit.h"
#include "markwell/Messages.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {
namespace ui = compat::ui;

// `given` may be empty, and the current node is then meant. An attribute goes onto the attribute
// holder and any other node under the fragment holder; PasteNodes reads the two back separately.
// DOM failures while moving or cloning are shown here and answered with false.
bool WorkSpaceDoc::CutOrCopyNode(bool cut, const dom::Node& given) {
    dom::Node node = given ? given : CurrentNode();
    if (!node) {
        ShowMessage(u"pNode == NULL", ui::MB_OK);
        return false;
    }
    NodeClipboard& clipboard = NodeClipboard::Instance();
    try {
        dom::Node fragment = clipboard.Fragment(), attributes = clipboard.Attributes();
        if (!fragment || !attributes) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        if (node.nodeType() == dom::NODE_ATTRIBUTE) {
            // The clone is made before the original is removed, and the holder gets the clone in
            // both cases, because the DOM refuses an attribute that still belongs to another
            // element.
            dom::Node copy = node.cloneNode(false);
            if (cut) {
                dom::Node element = CurrentNode();
                if (!element) throw dom::Error(dom::kPointer, u"Invalid pointer.");
                element.removeAttributeNode(node);
            }
            attributes.setAttributeNode(copy);
        } else {
            // appendChild moves a node out of its old parent, so a cut needs no removal of its
            // own; a copy hands over a deep clone and leaves the original in place.
            fragment.appendChild(cut ? node : node.cloneNode(true));
        }
    } catch (const dom::Error& e) {
        ShowComError(e, cut ? u"Unable to cut nodes." : u"Unable to copy nodes");
        return false;
    }
    SetModifiedFlag(true);
    clipboard.SetHasContent(true);
    return true;
}

bool WorkSpaceDoc::PasteNodes() {
    NodeClipboard& clipboard = NodeClipboard::Instance();
    try {
        dom::Node fragment = clipboard.Fragment(), attributes = clipboard.Attributes();
        if (!fragment || !attributes) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        const bool hasChildren = fragment.hasChildNodes();
        dom::Node target = CurrentNode();
        clipboard.SetHasContent(false);
        if (!target) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        if (hasChildren) {
            dom::NodeList list = fragment.childNodes();
            // A first child named CLIPBOARD is only a wrapper, so its children are pasted in its
            // stead. item(0) exists here because hasChildren was tested.
            if (list.item(0).nodeName() == u"CLIPBOARD") list = list.item(0).childNodes();
            // Copies go into this document; what is held stays in the clipboard's own document.
            for (long i = 0; i < list.length(); ++i)
                target.appendChild(list.item(i).cloneNode(true));
        }
        // Attributes go through CreateNode so that a name already taken on the target gets a
        // number: a held "id" becomes "id0". A failure there is reported and gives an empty node,
        // so the loop carries on.
        dom::NamedNodeMap held = attributes.attributes();
        for (long i = 0; i < held.length(); ++i)
            CreateNode(currentKey_, dom::NODE_ATTRIBUTE, held.item(i).nodeName(),
                       held.item(i).nodeValue().value_or(u""));
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to paste items.");
        clipboard.CreateHolders();
        return false;
    }
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
    clipboard.CreateHolders();
    return true;
}

bool WorkSpaceDoc::PasteFromSystemClipboard() {
    ui::Clipboard& system = ui::Tk().SystemClipboard();
    if (!system.HasText()) return false;
    ui::ClipboardLock lock(system); // closed on every way out
    if (!lock.IsOpen()) return false;
    std::optional<std::u16string> text = system.GetText();
    if (!text) return true;
    try {
        // Text from the clipboard loads no DTD and validates nothing, whatever the settings say.
        dom::Document separate = dom::Document::Create();
        // Loading must be finished when loadXML returns, since the parse error and the root are
        // read straight after it.
        separate.async = false;
        if (!separate.loadXML(*text)) {
            ShowParseError(0, {}, separate.parseError(), u"Failed to create DOM using text in clipboard.");
            return false;
        }
        dom::Node root = separate.documentElement();
        if (!root) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        // The clone is passed as a cut, so it is moved into the holder without being cloned a
        // second time. On false the message has already been shown.
        if (!CutOrCopyNode(true, root.cloneNode(true))) return false;
        PasteNodes();
        return true;
    } catch (const dom::Error& e) {
        ShowComError(e, u"evil error message");
        return false;
    }
}

} // namespace markwell
