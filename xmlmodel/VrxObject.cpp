/*
 * Writes the raw attributes an element has kept, in binary form and in XML, and searches a subtree
 * for its first model or view. The XML writer asks the virtual HandlesXMLAttribute, so the derived
 * class decides which kept ids are left out.
 */
#include "xmlmodel/VrxObject.h"

#include <vector>

#include "exchange/base/PLXDataSink.h"
#include "exchange/xml/PLXMLWriter.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxModel.h"
#include "xmlmodel/VrxValueForms.h"
#include "xmlmodel/VrxView.h"

void VrxObject::WriteAttributes(PLXDataSink& sink) const {
    for (const auto& [id, attribute] : attributes) {
        if (id == 0 || (id & kPLXObjectTagBit) != 0) continue;
        sink.PutAttributeHeader(id, attribute.bytes.size());
        sink.PutBytes(attribute.bytes);
    }
}

void VrxObject::XMLWriteAttributes(std::ostream& out) const {
    // The prefix marks the value as hexadecimal: the bytes 01 20 become "|x|0120".
    for (const auto& [id, attribute] : attributes)
        if (id != 0 && !HandlesXMLAttribute(id))
            XMLPutVrxAttribute(out, id, "|x|" + BytesToHex(attribute.bytes));
    xmlAttributes.XMLWrite(out);
}

bool VrxObject::HandlesXMLAttribute(std::uint16_t) const {
    return false;
}

namespace {

template <class T> T* FindFirstOfKind(PLXObject* element, std::uint16_t tag) {
    // An explicit stack of the children still to visit keeps deep trees off the call stack.
    std::vector<PLXObject*> pending;
    if (element) pending.push_back(element);
    while (!pending.empty()) {
        PLXObject* current = pending.back();
        pending.pop_back();
        // An element with the right tag but another class isn't a result; the search goes on into
        // its children.
        if (current->GetTag() == tag)
            if (T* found = dynamic_cast<T*>(current)) return found;
        // Pushed last to first, so the first child is popped next and its whole subtree is visited
        // before the second child.
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            pending.push_back(it->second);
    }
    return nullptr;
}

} // namespace

VrxModel* FindFirstVrxModel(PLXObject* element) {
    return FindFirstOfKind<VrxModel>(element, VrxTag::model);
}

VrxView* FindFirstVrxView(PLXObject* element) {
    return FindFirstOfKind<VrxView>(element, VrxTag::view);
}
