// Helpers of the structure-object tests: one object read from hand-made attribute frames, its attributes in
// either form, whole documents through both forms and the outside XML well-formedness check.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ObjectTestSupport.h"

namespace structtest {

// The object of `tag` (ID 1) whose body is `frames`, read and finished through the standard factory; null
// when it is not a T.
template <class T> std::unique_ptr<T> ReadObject(std::uint16_t tag, const std::string& frames) {
    return plxtest::ReadTaggedObject<T>(tag, frames);
}

// The message of what reading (and finishing) the object throws; "" when nothing is thrown.
inline std::string ReadError(std::uint16_t tag, const std::string& frames) {
    return plxtest::ReadTaggedError(tag, frames);
}

using plxtest::Frames;
using plxtest::ReadXml;
using plxtest::WriteXml;
using plxtest::XMLAttributes;

// The only child of `tag`, as a T, or null.
template <class T> T* OnlyChild(const PLXObject& parent, std::uint16_t tag) {
    auto [begin, end] = parent.GetChildrenByTag(tag);
    if (begin == end || std::next(begin) != end) return nullptr;
    return dynamic_cast<T*>(begin->second);
}

// A copy of the object made by writing it inside a document as XML and reading that back.
template <class T> std::unique_ptr<T> ThroughXml(const T& object) {
    PLXDocument document;
    document.AddChild(object.Clone());
    std::unique_ptr<PLXDocument> back = ReadXml(WriteXml(document));
    if (!back) return nullptr;
    T* child = OnlyChild<T>(*back, object.GetTag());
    if (!child) return nullptr;
    back->RemoveChild(child, false);
    return std::unique_ptr<T>(child);
}

// True when the outside XML parser accepts the text; the test is skipped when there is no such parser.
#define STRUCTTEST_EXPECT_WELL_FORMED(text) PLXTEST_EXPECT_WELL_FORMED(text)

} // namespace structtest
