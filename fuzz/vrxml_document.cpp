// The XML model document reader over arbitrary text: read; when a tree comes back, its written text must read
// again to the same text, and its binary form must read back to the same bytes.
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXObjectFactory.h"
#include "xmlmodel/VrxFactory.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"

namespace {

std::unique_ptr<VrxObject> Read(const std::string& text) {
    std::istringstream in(text);
    VrxMLReadFailure failure;
    std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in, &failure);
    // A failure always says why, unless the document held no known element.
    if (!root && failure.message.empty() && failure.line != 0) __builtin_trap();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<VrxObject> root = Read(input);
    if (!root) return 0;

    const std::string text = VrxMLDocumentText(*root);
    std::unique_ptr<VrxObject> again = Read(text);
    if (!again || VrxMLDocumentText(*again) != text) __builtin_trap();

    PLXStringDataSink first;
    root->Write(first);
    PLXObjectFactory factory;
    VrxRegisterStandardObjects(factory);
    PLXMemoryDataSource source(first.data);
    std::unique_ptr<PLXObject> copy = factory.ReadObject(source);
    PLXStringDataSink second;
    copy->Write(second);
    if (second.data != first.data) __builtin_trap();
    return 0;
}
