// What the model needs of a file filter to write itself into memory: the filter's document writer. The
// filters live above the model and implement it.
#pragma once

#include "platform/ErrorCodes.h"

class HVWDocument;
class HVWMemIO;

class ModelOutputFilter {
public:
    virtual ~ModelOutputFilter() = default;
    // Writes the document into the stream (already opened for writing); 0 or an error code.
    virtual ErrCode WriteDocument(HVWDocument& document, HVWMemIO& stream) = 0;
};
