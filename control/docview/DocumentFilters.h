// What the control's document asks of a file filter, and the process-wide list of filters it chooses from.
// The filter framework's filters are offered through this interface: start-up registers the list once
// (`SetDocumentFilterList`); until then the list is empty and nothing can be read or written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/ModelOutputFilter.h"
#include "platform/ErrorCodes.h"

class HVWDocument;
class HVWFileInfo;
class HVWMemIO;

class DocumentFilter : public ModelOutputFilter {
public:
    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    // Binary formats travel as byte arrays or base64 text; all others as text.
    virtual bool IsBinaryFormat() const = 0;
    // MIME type `index` (from 0); empty beyond the end.
    virtual std::u16string GetMimeType(int index) const = 0;
    // Whether the filter claims the extension (without the "."), compared without regard to case.
    virtual bool HasExtension(std::u16string_view extension) const = 0;
    // Reads the open file into the document's model; 0 or an error code. A failed read may leave a partial
    // model behind: the document clears it.
    virtual ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file) = 0;
    // Reads the stream into the document's model; 0 or an error code.
    virtual ErrCode OpenStream(HVWDocument& document, HVWMemIO& stream) = 0;
    // Writes the document into the file, which is open for writing; 0 or an error code.
    virtual ErrCode SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file) = 0;
};

using DocumentFilterList = std::vector<DocumentFilter*>;

// The registered list (not owned); null restores the empty list.
void SetDocumentFilterList(const DocumentFilterList* list);
const DocumentFilterList& GetDocumentFilterList();

// The first filter whose MIME types hold the text exactly; null for an empty text or none.
DocumentFilter* FindFilterByMimeType(std::u16string_view mimeType);
// The next filter after `after` (from the start when null) that claims the extension; null when none.
DocumentFilter* FindFilterByExtension(std::u16string_view extension, const DocumentFilter* after);
// The first MIME type of the filter; empty when it has none.
std::u16string FirstMimeType(const DocumentFilter& filter);
