// An object wrapper over one expat parser: each parser event becomes a virtual operation, which does nothing
// unless a subclass overrides it. Texts are UTF-8; texts given with a length are not zero-terminated.
//
// No external entity is ever loaded: no external-entity handler is installed and parameter entities are not
// parsed, so external subsets and SYSTEM entities are never fetched. Expat's entity-expansion limits stay on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

typedef struct XML_ParserStruct* XML_Parser;
typedef struct XML_cp XML_Content;

class expatpp {
public:
    // With `createParser`, creates an expat parser with the default encoding and installs the handlers.
    explicit expatpp(bool createParser = true);
    virtual ~expatpp();

    expatpp(const expatpp&) = delete;
    expatpp& operator=(const expatpp&) = delete;

    // Parser events.
    virtual void StartElement(const char* name, const char** attributes); // name, value, ..., null
    virtual void EndElement(const char* name);
    virtual void CharacterData(const char* text, int length);
    virtual void ProcessingInstruction(const char* target, const char* data);
    virtual void Default(const char* text, int length);
    // Asked when the document has an external subset or a parameter-entity reference and is not declared
    // standalone; 0 makes the parse fail with expat's not-standalone error.
    virtual int NotStandalone();
    virtual void UnparsedEntityDecl(const char* entityName, const char* base, const char* systemId,
                                    const char* publicId, const char* notationName);
    virtual void NotationDecl(const char* notationName, const char* base, const char* systemId,
                              const char* publicId);
    virtual void StartNamespace(const char* prefix, const char* uri);
    virtual void EndNamespace(const char* prefix);
    virtual void AttlistDecl(const char* elementName, const char* attributeName, const char* attributeType,
                             const char* defaultValue, int isRequired);
    virtual void EndCdata();
    virtual void EndDoctype();
    virtual void Comment(const char* data);
    // The content model belongs to the wrapper and is freed after the call.
    virtual void ElementDecl(const char* name, XML_Content* model);
    virtual void EntityDecl(const char* entityName, int isParameterEntity, const char* value, int valueLength,
                            const char* base, const char* systemId, const char* publicId,
                            const char* notationName);
    virtual void SkippedEntity(const char* entityName, int isParameterEntity);
    virtual void StartCdata();
    virtual void StartDoctype(const char* doctypeName, const char* systemId, const char* publicId,
                              int hasInternalSubset);
    virtual void XmlDecl(const char* version, const char* encoding, int standalone);

    // Resets, then parses the file from its start in blocks of 512 bytes; a shorter block is the final one.
    // Returns the last status (1 success, 0 error); 0 for a null file.
    virtual int ParseFile(std::FILE* file);
    // Resets, then parses the whole zero-terminated text as the final block.
    virtual int ParseString(const char* text);
    virtual void ReleaseParser();
    // Resets a parser that has started parsing and installs the handlers again.
    virtual void ResetParser();
    virtual void SetupHandlers();
    // Called with the status of the final block.
    virtual void ParseFinished(int status);

    // Passes one block to expat; returns 1 on success, 0 on error. An exception thrown by an event handler
    // stops the parse and leaves this call.
    int ParseBuffer(const char* bytes, std::size_t length, bool isFinal);

    // Expat's error code of the last failure and its message.
    int GetErrorCode() const;
    static const char* ErrorString(int code);
    // Expat's current line number (1-based).
    std::uint64_t GetCurrentLineNumber() const;

    XML_Parser GetParser() const { return m_parser; }

private:
    friend struct ExpatForwarders;

    XML_Parser m_parser = nullptr;
    bool m_parseStarted = false;
    std::exception_ptr m_handlerException;
};
