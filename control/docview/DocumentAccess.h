// The small accessor through which the control and its automation objects reach the document's view and
// model. A document without a view answers null for both; every caller checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

class ControlDocument;
class HVWFilter;
class HVWView;
class PartModel;

class DocumentAccess {
public:
    DocumentAccess() = default;
    explicit DocumentAccess(ControlDocument* document) { Attach(document); }
    void Attach(ControlDocument* document) { document_ = document; }

    ControlDocument* GetDocument() const { return document_; }
    HVWView* GetView() const;
    PartModel* GetModel() const;

    // Fits the visible focus atoms into the window.
    void FitToWindow() const;
    // Converts a display-mode parameter code (0 wire frame, 1 sticks, 2 ball and stick, 3 cylindrical bonds,
    // 4 space filling, 5 ribbons, 6 cartoons) to the model's display mode and sets it when it differs.
    void SetDisplayMode(std::int32_t code) const;
    // The model (or its selected atoms) in the format of the MIME type; false without a model, a filter
    // that can write, or on a write error, whose code (its message stored by the writer) is then in `error`
    // when given (0 for the other cases).
    bool WriteData(std::u16string_view mimeType, std::string& bytes, bool selectedOnly,
                   ErrCode* error = nullptr) const;
    // Replaces the model by what the bytes hold in the format of the MIME type; empty bytes just clear it.
    // False, with the reader's error in `error` when given, when no filter reads the format or the reader
    // fails; the model read before is then back as it was (empty when there was none).
    bool ReadData(std::string_view bytes, std::u16string_view mimeType, bool refresh,
                  ErrCode* error = nullptr) const;

private:
    // Reads the bytes through the filter into the document's model and binds the view to it.
    ErrCode ReadInto(HVWFilter& filter, std::string_view bytes, bool refresh) const;

    ControlDocument* document_ = nullptr;
};
