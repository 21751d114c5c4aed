// Helpers of the object-class tests: one object read from hand-made attribute frames, its attributes in
// either form, and whole documents through the XML form.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "ExchangeTestSupport.h"
#include "exchange/base/PLXObjectFactory.h"
#include "exchange/xml/PLXMLParser.h"
#include "exchange/xml/PLXMLWriter.h"

namespace plxtest {

// The object of `tag` whose body is `frames`, read through the standard factory (and finished as the reader
// finishes children when `finish`); null when it is not a T. Reading errors propagate.
template <class T>
std::unique_ptr<T> ReadTaggedObject(std::uint16_t tag, const std::string& frames, std::uint32_t id = 1,
                                    bool finish = true) {
    Bytes b;
    b.U16(tag).U32(id).Raw(frames).U16(0);
    PLXMemoryDataSource source(b.data);
    PLXObjectFactory factory;
    PLXRegisterStandardObjects(factory);
    std::unique_ptr<PLXObject> o = factory.ReadObject(source);
    if (finish) o->FinishReading();
    T* typed = dynamic_cast<T*>(o.get());
    if (!typed) return nullptr;
    o.release();
    return std::unique_ptr<T>(typed);
}

// The message of what reading the frames into an object of `tag` throws; "" when nothing is thrown.
inline std::string ReadTaggedError(std::uint16_t tag, const std::string& frames, bool finish = true) {
    try {
        ReadTaggedObject<PLXObject>(tag, frames, 1, finish);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The binary attribute frames an object writes.
inline std::string Frames(const PLXObject& o) {
    PLXStringDataSink sink;
    o.WriteAttributes(sink);
    return sink.data;
}

// The XML attributes an object writes.
inline std::string XMLAttributes(const PLXObject& o) {
    std::ostringstream out;
    o.XMLWriteAttributes(out);
    return out.str();
}

inline std::string WriteXml(const PLXDocument& document) {
    std::ostringstream out;
    WritePLXMLDocument(out, &document);
    return out.str();
}

// Null when the text is not well-formed or its root is not a document; reading errors propagate.
inline std::unique_ptr<PLXDocument> ReadXml(const std::string& text) {
    PLXMLParser parser;
    if (!parser.ParseBuffer(text.data(), text.size(), true)) return nullptr;
    return parser.TakeDocument();
}

} // namespace plxtest
