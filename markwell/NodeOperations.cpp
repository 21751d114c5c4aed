// The document's node operations: create, delete and rename nodes, and name node types.
#include "compat/ui/MessageBox.h"
#include "markwell/Messages.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {
namespace ui = compat::ui;

// Types without a case of their own, elements among them, reach the default, so an unknown number
// is named XML_ELEMENT too.
std::u16string NodeTypeNameOf(int type) {
    switch (type) {
    case dom::NODE_ATTRIBUTE:
        return u"XML_ATTRIBUTE";
    case dom::NODE_TEXT:
        return u"XML_TEXT";
    case dom::NODE_CDATA_SECTION:
        return u"XML_CDATA_SECTION";
    case dom::NODE_ENTITY_REFERENCE:
        return u"XML_ENTITY_REFERENCE";
    case dom::NODE_ENTITY:
        return u"XML_ENTITY";
    case dom::NODE_PROCESSING_INSTRUCTION:
        return u"XML_PROC_INSTRUCTION";
    case dom::NODE_COMMENT:
        return u"XML_COMMENT";
    case dom::NODE_DOCUMENT:
        return u"XML_DOCUMENT";
    case dom::NODE_DOCUMENT_TYPE:
        return u"XML_DOC_TYPE";
    case dom::NODE_DOCUMENT_FRAGMENT:
        return u"XML_DOCUMENT_FRAGMENT";
    case dom::NODE_NOTATION:
        return u"XML_NOTATION";
    default:
        return u"XML_ELEMENT";
    }
}

// An empty `node` stands for the current node; with neither there is nothing to name and the call
// throws.
std::u16string WorkSpaceDoc::NodeTypeName(const dom::Node& node) const {
    dom::Node n = node ? node : CurrentNode();
    if (!n) throw dom::Error(dom::kPointer, u"Invalid pointer.");
    return NodeTypeNameOf(n.nodeType());
}

// Adds to an instruction's data or to an element's attributes, depending on the parent. For an
// instruction the result is the instruction itself, not an attribute. An empty parent throws to
// the caller, while later DOM failures are shown here and give an empty node.
dom::Node WorkSpaceDoc::CreateAttribute(const dom::Node& parent, const std::u16string& name,
                                        const std::u16string& value) {
    if (!parent) throw dom::Error(dom::kPointer, u"Invalid pointer.");
    if (parent.nodeType() == dom::NODE_PROCESSING_INSTRUCTION) {
        // An attribute of an instruction is a pseudo-attribute of its data, added where the instruction is.
        try {
            std::u16string data = parent.nodeValue().value_or(u"");
            // The value is put between single quotes, so a single quote inside it must be written
            // as an entity or it would end the value early. With data a='1', name b and value
            // it's, the new data is a='1' b='it&apos;s'.
            std::u16string quoted;
            for (char16_t c : value)
                quoted += c == u'\'' ? std::u16string(u"&apos;") : std::u16string(1, c);
            data += (data.empty() ? u"" : u" ") + name + u"='" + quoted + u"'";
            dom::Node pi = parent;
            pi.setNodeValue(data);
            return pi;
        } catch (const dom::Error& e) {
            ShowComError(e, u"Unable to create new attribute.");
            return dom::Node();
        }
    }
    try {
        // Only elements can carry attributes; for any other parent the user gets string 61449 and
        // the caller an empty node.
        if (parent.nodeType() != dom::NODE_ELEMENT) {
            ShowStringMessage(61449, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
            return dom::Node();
        }
        dom::Node element = parent;
        // setAttributeNode would replace an attribute of the same name, so a free name is searched
        // first. The number is added to the original name each time: with "attribute" and
        // "attribute0" present, the loop tries "attribute0" and then settles on "attribute1".
        std::u16string free = name;
        for (long n = 0; element.getAttribute(free); ++n)
            free = name + Num(n);
        dom::Node attribute = dom_.createAttribute(free);
        attribute.setNodeValue(value);
        element.setAttributeNode(attribute);
        return attribute;
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to error create attribute.");
        return dom::Node();
    }
}

// Makes a node and puts it under the node of `parentKey`. Attributes, instructions and the
// text-like types are finished in the first switch, and their callers must mark the document and
// update the views; types that leave the switch use the general path below, which does both
// itself. A DOM failure while making or adding the node ends in an empty node.
dom::Node WorkSpaceDoc::CreateNode(NodeKey parentKey, int type, const std::u16string& name,
                                   const std::u16string& value) {
    dom::Node parent = GetNodeForKey(parentKey);
    // Handles only failures of adding. The argument `made` is evaluated before the call, so a
    // failure to make the node passes by this handler and reaches the one after the switch.
    auto appendTo = [&](dom::Node made, const char16_t* failure) -> dom::Node {
        try {
            if (!parent) throw dom::Error(dom::kPointer, u"Invalid pointer.");
            parent.appendChild(made);
            return made;
        } catch (const dom::Error& e) {
            ShowComError(e, failure);
            return dom::Node();
        }
    };
    try {
        switch (type) {
        case dom::NODE_ATTRIBUTE:
            return CreateAttribute(parent, name, value);
        case dom::NODE_TEXT:
            return appendTo(dom_.createTextNode(value), u"Unable to create text node.");
        case dom::NODE_COMMENT:
            return appendTo(dom_.createComment(value), u"Unable to create comment node.");
        case dom::NODE_CDATA_SECTION:
            return appendTo(dom_.createCDATASection(value), u"Unable to create cdata node.");
        case dom::NODE_ENTITY_REFERENCE:
            return appendTo(dom_.createEntityReference(value), u"Unable to create enitity reference node.");
        case dom::NODE_PROCESSING_INSTRUCTION: {
            try {
                // Empty data is replaced by a placeholder pseudo-attribute, so the new instruction
                // has some content.
                dom::Node pi =
                    dom_.createProcessingInstruction(name, value.empty() ? u"attribute='empty'" : value);
                if (!parent) return dom::Node();
                parent.appendChild(pi);
                return pi;
            } catch (const dom::Error&) {
                return dom::Node(); // not reported; the caller sees no node
            }
        }
        default:
            break;
        }
    } catch (const dom::Error& e) {
        // Making the node itself failed (a name or text the DOM refuses).
        static const char16_t* const kFailures[] = {u"",
                                                    u"",
                                                    u"",
                                                    u"Unable to create text node.",
                                                    u"Unable to create cdata node.",
                                                    u"Unable to create enitity reference node.",
                                                    u"",
                                                    u"",
                                                    u"Unable to create comment node."};
        // The table is indexed by DOM node type: 3 is text, 4 CDATA, 5 an entity reference and 8 a
        // comment. The range test keeps other numbers from reading outside its nine entries; they
        // get an empty context.
        ShowComError(e, type >= 0 && type <= 8 ? kFailures[type] : u"");
        return dom::Node();
    }
    try {
        // Key 0 means the document itself, so a missing parent is an error only for other keys.
        if (parentKey != 0 && !parent) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        dom::Node made = dom_.createNode(type, name, value);
        if (parentKey == 0)
            dom_.appendChild(made);
        else
            parent.appendChild(made);
        SetModifiedFlag(true);
        UpdateAllViews(nullptr, 0);
        return made;
    } catch (const dom::Error& e) {
        ShowParseError(e.Code(), ErrorText(e), dom_.parseError(), u"Error creating node");
        return dom::Node();
    }
}

// Key 0 deletes the current node. Failures are thrown, not shown, so the caller must catch them. A
// node without a parent, such as the document or an attribute, throws before anything has changed,
// and the key is given up only after removeChild has succeeded.
void WorkSpaceDoc::DeleteNode(NodeKey key) {
    if (key == 0) key = currentKey_;
    dom::Node node = GetNodeForKey(key);
    if (!node) throw dom::Error(dom::kPointer, u"Invalid pointer.");
    dom::Node parent = node.parentNode();
    if (!parent) throw dom::Error(dom::kPointer, u"Invalid pointer.");
    parent.removeChild(node);
    RemoveKey(key);
    SetModifiedFlag(true);
}

// DOM names are fixed once a node exists, so a rename builds a new node and puts it in place of
// the old one. An element must be the one at currentKey_, and an attribute must belong to the
// current node. Element and instruction failures give false, but those of an attribute are thrown
// to the caller.
bool WorkSpaceDoc::RenameNode(const dom::Node& node, const std::u16string& newName) {
    switch (node.nodeType()) {
    case dom::NODE_ELEMENT: {
        try {
            dom::Node renamed = dom_.createNode(dom::NODE_ELEMENT, newName, u"");
            if (!renamed) return false;
            dom::Node old = node;
            // appendChild takes the first child away from the old element, so each pass shortens
            // its list until none is left, and the children keep their order.
            while (old.hasChildNodes())
                renamed.appendChild(old.firstChild());
            dom::NamedNodeMap attributes = old.attributes();
            for (long i = 0; i < attributes.length(); ++i)
                renamed.setAttribute(attributes.item(i).nodeName(),
                                     attributes.item(i).nodeValue().value_or(u""));
            old.parentNode().replaceChild(renamed, old);
            // The key must now lead to the new element; otherwise later lookups would reach the
            // one just taken out of the tree.
            SetNodeForKey(currentKey_, renamed);
        } catch (const dom::Error& e) {
            ShowComError(e, u"Unable to change node name.");
            return false;
        }
        break;
    }
    case dom::NODE_ATTRIBUTE: {
        dom::Node element = CurrentNode();
        if (!element) throw dom::Error(dom::kPointer, u"Invalid pointer.");
        // The value is read first because the old attribute is removed before its successor is
        // set.
        const std::u16string value = node.nodeValue().value_or(u"");
        element.removeAttributeNode(node);
        element.setAttribute(newName, value);
        break;
    }
    case dom::NODE_PROCESSING_INSTRUCTION: {
        // The new instruction takes the old one's place in its own parent; nothing is added unless it can.
        const std::u16string data = node.nodeValue().value_or(u"");
        dom::Node renamed;
        try {
            renamed = dom_.createProcessingInstruction(newName, data);
        } catch (const dom::Error&) {
            // Only the name "xml" gets a second try, with fixed declaration data in place of the
            // old data. Any other refused name or data gives false without a message, and the tree
            // is unchanged.
            if (newName != u"xml") return false;
            try {
                renamed = dom_.createProcessingInstruction(u"xml",
                                                           u"version='1.0' encoding='UTF-8' standalone='no'");
            } catch (const dom::Error&) {
                return false;
            }
        }
        try {
            dom::Node parent = node.parentNode();
            if (!parent) throw dom::Error(dom::kPointer, u"Invalid pointer.");
            parent.replaceChild(renamed, node);
        } catch (const dom::Error& e) {
            ShowComError(e, u"Unable to update processing instruction.");
            return false;
        }
        break;
    }
    default:
        break;
    }
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
    return true;
}

} // namespace markwell
