/*
 * Wraps an expat parser in a class whose virtual operations receive the events; the defaults are
 * empty, except that NotStandalone returns 0. Expat holds the object as its user data, and the
 * static forwarders turn that back into a pointer and call the matching operation. ParseBuffer is
 * where expat runs: successive calls continue one document until isFinal is set, while ParseString
 * and ParseFile reset the parser first and so begin a new one. Parsing returns 1 or 0, and an
 * exception from an operation reaches the caller.
 */
#include "hvutil/expatpp.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
constexpr std::size_t kFileBlock = 512;
}

// The static functions registered with expat. Each passes the event to the object's virtual operation. An
// exception must not unwind through expat's C frames: it is kept, the parse is stopped, and ParseBuffer
// rethrows it once expat has returned.
struct ExpatForwarders {
    template <typename F> static void Guard(void* userData, F&& call) {
        auto* self = static_cast<expatpp*>(userData);
        if (self->m_handlerException) return; // events expat still delivers after a stop
        try {
            call(self);
        } catch (...) {
            self->m_handlerException = std::current_exception();
            // XML_FALSE makes the stop permanent: XML_Parse returns an error and the parse cannot
            // be resumed.
            XML_StopParser(self->m_parser, XML_FALSE);
        }
    }

    static void XMLCALL StartElement(void* u, const XML_Char* name, const XML_Char** atts) {
        Guard(u, [&](expatpp* p) { p->StartElement(name, atts); });
    }
    static void XMLCALL EndElement(void* u, const XML_Char* name) {
        Guard(u, [&](expatpp* p) { p->EndElement(name); });
    }
    static void XMLCALL CharacterData(void* u, const XML_Char* s, int len) {
        Guard(u, [&](expatpp* p) { p->CharacterData(s, len); });
    }
    static void XMLCALL ProcessingInstruction(void* u, const XML_Char* target, const XML_Char* data) {
        Guard(u, [&](expatpp* p) { p->ProcessingInstruction(target, data); });
    }
    static void XMLCALL Default(void* u, const XML_Char* s, int len) {
        Guard(u, [&](expatpp* p) { p->Default(s, len); });
    }
    static int XMLCALL NotStandalone(void* u) {
        // Stays 0 when the operation throws or is skipped, which expat takes as a refusal of the
        // document.
        int result = 0;
        Guard(u, [&](expatpp* p) { result = p->NotStandalone(); });
        return result;
    }
    static void XMLCALL UnparsedEntityDecl(void* u, const XML_Char* entityName, const XML_Char* base,
                                           const XML_Char* systemId, const XML_Char* publicId,
                                           const XML_Char* notationName) {
        Guard(u,
              [&](expatpp* p) { p->UnparsedEntityDecl(entityName, base, systemId, publicId, notationName); });
    }
    static void XMLCALL NotationDecl(void* u, const XML_Char* notationName, const XML_Char* base,
                                     const XML_Char* systemId, const XML_Char* publicId) {
        Guard(u, [&](expatpp* p) { p->NotationDecl(notationName, base, systemId, publicId); });
    }
    static void XMLCALL StartNamespace(void* u, const XML_Char* prefix, const XML_Char* uri) {
        Guard(u, [&](expatpp* p) { p->StartNamespace(prefix, uri); });
    }
    static void XMLCALL EndNamespace(void* u, const XML_Char* prefix) {
        Guard(u, [&](expatpp* p) { p->EndNamespace(prefix); });
    }
    static void XMLCALL AttlistDecl(void* u, const XML_Char* elname, const XML_Char* attname,
                                    const XML_Char* attType, const XML_Char* dflt, int isRequired) {
        Guard(u, [&](expatpp* p) { p->AttlistDecl(elname, attname, attType, dflt, isRequired); });
    }
    static void XMLCALL StartCdata(void* u) {
        Guard(u, [&](expatpp* p) { p->StartCdata(); });
    }
    static void XMLCALL EndCdata(void* u) {
        Guard(u, [&](expatpp* p) { p->EndCdata(); });
    }
    static void XMLCALL Comment(void* u, const XML_Char* data) {
        Guard(u, [&](expatpp* p) { p->Comment(data); });
    }
    static void XMLCALL StartDoctype(void* u, const XML_Char* name, const XML_Char* sysid,
                                     const XML_Char* pubid, int hasInternalSubset) {
        Guard(u, [&](expatpp* p) { p->StartDoctype(name, sysid, pubid, hasInternalSubset); });
    }
    static void XMLCALL EndDoctype(void* u) {
        Guard(u, [&](expatpp* p) { p->EndDoctype(); });
    }
    static void XMLCALL ElementDecl(void* u, const XML_Char* name, XML_Content* model) {
        // Guard lets no exception out, so the model is freed below even when the operation throws
        // or is skipped. An operation must not keep the pointer after it returns.
        Guard(u, [&](expatpp* p) { p->ElementDecl(name, model); });
        // Expat hands the model over to the handler; freeing it here keeps subclasses from leaking it.
        XML_FreeContentModel(static_cast<expatpp*>(u)->m_parser, model);
    }
    static void XMLCALL EntityDecl(void* u, const XML_Char* entityName, int isParameterEntity,
                                   const XML_Char* value, int valueLength, const XML_Char* base,
                                   const XML_Char* systemId, const XML_Char* publicId,
                                   const XML_Char* notationName) {
        Guard(u, [&](expatpp* p) {
            p->EntityDecl(entityName, isParameterEntity, value, valueLength, base, systemId, publicId,
                          notationName);
        });
    }
    static void XMLCALL SkippedEntity(void* u, const XML_Char* entityName, int isParameterEntity) {
        Guard(u, [&](expatpp* p) { p->SkippedEntity(entityName, isParameterEntity); });
    }
    static void XMLCALL XmlDecl(void* u, const XML_Char* version, const XML_Char* encoding, int standalone) {
        Guard(u, [&](expatpp* p) { p->XmlDecl(version, encoding, standalone); });
    }
};

expatpp::expatpp(bool createParser) {
    if (createParser) {
        // A null encoding leaves the choice to the document's own declaration or byte order mark.
        // This kind of parser does no namespace processing, so names arrive as written, prefix
        // included. If creation fails, m_parser is null and ParseBuffer returns 0.
        m_parser = XML_ParserCreate(nullptr);
        if (m_parser) SetupHandlers();
    }
}

expatpp::~expatpp() {
    if (m_parser) ReleaseParser();
}

void expatpp::StartElement(const char*, const char**) {}
void expatpp::EndElement(const char*) {}
void expatpp::CharacterData(const char*, int) {}
void expatpp::ProcessingInstruction(const char*, const char*) {}
void expatpp::Default(const char*, int) {}
// With 0, expat fails a document that has an external subset or a parameter entity reference and
// is not declared standalone, so a subclass that wants such documents must override this.
int expatpp::NotStandalone() {
    return 0;
}
void expatpp::UnparsedEntityDecl(const char*, const char*, const char*, const char*, const char*) {}
void expatpp::NotationDecl(const char*, const char*, const char*, const char*) {}
void expatpp::StartNamespace(const char*, const char*) {}
void expatpp::EndNamespace(const char*) {}
void expatpp::AttlistDecl(const char*, const char*, const char*, const char*, int) {}
void expatpp::EndCdata() {}
void expatpp::EndDoctype() {}
void expatpp::Comment(const char*) {}
void expatpp::ElementDecl(const char*, XML_Content*) {}
void expatpp::EntityDecl(const char*, int, const char*, int, const char*, const char*, const char*,
                         const char*) {}
void expatpp::SkippedEntity(const char*, int) {}
void expatpp::StartCdata() {}
void expatpp::StartDoctype(const char*, const char*, const char*, int) {}
void expatpp::XmlDecl(const char*, const char*, int) {}
// Called by ParseBuffer after a final block, with its status, but not when an exception is
// rethrown.
void expatpp::ParseFinished(int) {}

void expatpp::SetupHandlers() {
    if (!m_parser) return;
    using F = ExpatForwarders;
    // The forwarders cast the user data straight back to expatpp*, so the pointer has to be stored
    // as exactly that type.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, F::StartElement, F::EndElement);
    XML_SetCharacterDataHandler(m_parser, F::CharacterData);
    XML_SetProcessingInstructionHandler(m_parser, F::ProcessingInstruction);
    // The form that passes references to internal entities through unexpanded.
    XML_SetDefaultHandler(m_parser, F::Default);
    XML_SetNotStandaloneHandler(m_parser, F::NotStandalone);
    XML_SetUnparsedEntityDeclHandler(m_parser, F::UnparsedEntityDecl);
    XML_SetNotationDeclHandler(m_parser, F::NotationDecl);
    XML_SetNamespaceDeclHandler(m_parser, F::StartNamespace, F::EndNamespace);
    XML_SetAttlistDeclHandler(m_parser, F::AttlistDecl);
    XML_SetCdataSectionHandler(m_parser, F::StartCdata, F::EndCdata);
    XML_SetCommentHandler(m_parser, F::Comment);
    XML_SetDoctypeDeclHandler(m_parser, F::StartDoctype, F::EndDoctype);
    XML_SetElementDeclHandler(m_parser, F::ElementDecl);
    XML_SetEntityDeclHandler(m_parser, F::EntityDecl);
    XML_SetSkippedEntityHandler(m_parser, F::SkippedEntity);
    XML_SetXmlDeclHandler(m_parser, F::XmlDecl);
    // Deliberately no external-entity handler: external entities and subsets are never loaded.
}

int expatpp::ParseBuffer(const char* bytes, std::size_t length, bool isFinal) {
    // Tells ResetParser that the parser may hold state from a document already begun.
    m_parseStarted = true;
    if (!m_parser) return 0;
    // Expat accepts a null pointer only together with a length of 0.
    if (!bytes) length = 0;
    int status = XML_STATUS_OK;
    // XML_Parse takes an int length; larger blocks go in pieces.
    do {
        // With a 32-bit int, 3,000,000,000 bytes go as 2,147,483,647 and then 852,516,353. The
        // final flag is passed only with the second piece, since expat takes no more input after
        // it.
        const std::size_t piece = std::min<std::size_t>(length, INT_MAX);
        const bool last = piece == length;
        status = XML_Parse(m_parser, bytes, static_cast<int>(piece),
                           (isFinal && last) ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR
                     ? 0
                     : 1;
        // Comes before status is used: a stopped parse also counts as an error, and the caller is
        // to get the exception itself. The field is cleared before the rethrow because Guard drops
        // events while it is set.
        if (m_handlerException) {
            std::exception_ptr e = std::move(m_handlerException);
            m_handlerException = nullptr;
            std::rethrow_exception(e);
        }
        if (last || status == 0) break;
        bytes += piece;
        length -= piece;
    } while (true);
    if (isFinal) ParseFinished(status);
    return status;
}

int expatpp::ParseString(const char* text) {
    ResetParser();
    // A null text counts as an empty document, which expat rejects for having no root element, so
    // the result is 0.
    const std::size_t length = text ? std::strlen(text) : 0;
    return ParseBuffer(text, length, true);
}

int expatpp::ParseFile(std::FILE* file) {
    ResetParser();
    if (!file) return 0;
    // Parsing starts at the beginning of the file wherever the caller left the position. The file
    // stays open for the caller to close.
    if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
    char block[kFileBlock];
    int status = 0;
    for (;;) {
        const std::size_t n = std::fread(block, 1, kFileBlock, file);
        // A file of 1024 bytes takes three reads, of 512, 512 and 0 bytes. The short last one
        // carries the final flag, which makes expat check that the document is complete.
        const bool isFinal = n < kFileBlock;
        status = ParseBuffer(block, n, isFinal);
        if (status == 0 || isFinal) break;
    }
    return status;
}

void expatpp::ReleaseParser() {
    if (m_parser) XML_ParserFree(m_parser);
    // The null tells the other methods and the destructor that there is no parser, so a second
    // release does nothing.
    m_parser = nullptr;
}

void expatpp::ResetParser() {
    // A parser that has not parsed yet still has its handlers and needs no reset.
    if (!m_parseStarted) return;
    if (m_parser) {
        // The reset drops the handlers and the user data; without a new SetupHandlers no event
        // would reach the object. Fields of a subclass keep their values.
        XML_ParserReset(m_parser, nullptr);
        SetupHandlers();
    }
    m_handlerException = nullptr;
    m_parseStarted = false;
}

int expatpp::GetErrorCode() const {
    return m_parser ? static_cast<int>(XML_GetErrorCode(m_parser)) : static_cast<int>(XML_ERROR_NONE);
}

const char* expatpp::ErrorString(int code) {
    // XML_ErrorString gives null for codes without a message, XML_ERROR_NONE among them. The empty
    // string lets callers such as CXmlDoc::Load assign the result to a std::string.
    const XML_LChar* text = XML_ErrorString(static_cast<XML_Error>(code));
    return text ? text : "";
}

// Expat counts lines from 1, so 0 means that there is no parser. After a syntax error this is the
// line where it was found.
std::uint64_t expatpp::GetCurrentLineNumber() const {
    return m_parser ? static_cast<std::uint64_t>(XML_GetCurrentLineNumber(m_parser)) : 0;
}
