// Helpers of the drawing-object tests: one object read from hand-made attribute frames, its attributes
// written in either form, whole documents through both forms, and the outside XML well-formedness check.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ObjectTestSupport.h"

namespace drawtest {

// Reads one object of `tag` (ID 1) whose body is `frames`, unfinished, through the standard factory.
template <class T> std::unique_ptr<T> ReadObject(std::uint16_t tag, const std::string& frames) {
    return plxtest::ReadTaggedObject<T>(tag, frames, 1, false);
}

// The message of the exception that reading the frames into an object of `tag` throws; "" when none.
inline std::string ReadError(std::uint16_t tag, const std::string& frames) {
    return plxtest::ReadTaggedError(tag, frames, false);
}

using plxtest::Frames;
using plxtest::ReadXml;
using plxtest::WriteXml;
using plxtest::XMLAttributes;

// Runs the outside XML parser over the text: true when it is well-formed. Skips the test without the parser.
#define DRAWTEST_EXPECT_WELL_FORMED(text) PLXTEST_EXPECT_WELL_FORMED(text)

} // namespace drawtest
