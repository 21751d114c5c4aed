// Helpers of the tests of the annotation, arrow, biology, laboratory, bracket and spectrum classes: making
// objects by tag, reading one object from hand-built frames, the attribute texts of both forms, whole
// documents through both forms, and the outside check that written XML is well-formed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "ObjectTestSupport.h"

namespace annotest {

// A new object of `T` made by the standard creator for its tag.
template <class T> std::unique_ptr<T> Make(std::uint32_t id = 0) {
    std::unique_ptr<PLXObject> o = PLXCreateStandardObject(T::kTag, id);
    T* typed = dynamic_cast<T*>(o.get());
    if (!typed) {
        ADD_FAILURE() << "tag " << T::kTag << " makes no object of its class";
        return nullptr;
    }
    o.release();
    return std::unique_ptr<T>(typed);
}

// One object of the binary form: tag, ID, the given frames, end mark; read through the standard factory and
// finished as the reader finishes children.
template <class T> std::unique_ptr<T> Read(const std::string& frames, std::uint32_t id = 1) {
    return plxtest::ReadTaggedObject<T>(T::kTag, frames, id);
}

using plxtest::Frames;

// The XML attributes an object writes.
inline std::string Attrs(const PLXObject& o) {
    return plxtest::XMLAttributes(o);
}

// One XML attribute as the writer frames it.
inline std::string A(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"\r\n";
}

// The whole element of one object.
inline std::string Element(const PLXObject& o) {
    std::ostringstream out;
    o.XMLWrite(out);
    return out.str();
}

// A document holding `child` (and its subtree).
inline std::unique_ptr<PLXDocument> DocumentWith(std::unique_ptr<PLXObject> child) {
    auto doc = std::make_unique<PLXDocument>(0);
    doc->AddChild(std::move(child));
    return doc;
}

inline std::string WriteXML(const PLXDocument& doc) {
    return plxtest::WriteXml(doc);
}

// The document of an XML text, or null when it does not parse to one.
inline std::unique_ptr<PLXDocument> ReadXML(const std::string& text) {
    return plxtest::ReadXml(text);
}

using plxtest::HaveXmllint;
using plxtest::XmllintErrors;

// The child of the document with `tag` (the first), cast to `T`.
template <class T> const T* FirstChild(const PLXObject& parent) {
    auto [begin, end] = parent.GetChildrenByTag(T::kTag);
    return begin == end ? nullptr : dynamic_cast<const T*>(begin->second);
}

} // namespace annotest
