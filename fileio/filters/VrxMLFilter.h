// The control's own XML model format: the bytes parsed into an element tree and converted into the model,
// and the model converted into a tree and written as XML text.
#pragma once

#include <string>
#include <vector>

#include "fileio/HVWFilter.h"

class VrxMLFilter : public HVWFilter {
public:
    VrxMLFilter();

    bool CanRead() const override { return true; }
    // 0 when the model now holds the document's model element. A text that does not parse, a root that is
    // not the format's, a stream that fails or a conversion that throws is a stored error that names the
    // cause (and the line, for a parse failure); the model is left as it was. Items that name atoms the
    // document lacks are left out and listed in a warning message.
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    // The XML model text of the model into the stream; a failing write or flush is returned.
    ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                       std::u16string_view tableFile) override;
    // The text goes to a new file beside the target, which replaces it only when complete: a file that
    // cannot be created or written (a full disk) is an error and the old file is left as it was.
    ErrCode SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                               std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "VrxMLFilter"; }

    // What the last read left out of the model (references to atoms the document lacks), one line each.
    const std::vector<std::string>& LastDropped() const { return lastDropped_; }

private:
    std::vector<std::string> lastDropped_;
};
