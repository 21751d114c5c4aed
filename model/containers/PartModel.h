// The model a document view holds: a viewable model bound for its whole life to one owning document,
// which it marks modified after edits. Made only through NewPartModelForView, which also installs the
// document hooks that tie the document's life to the model.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/containers/ViewableModel.h"

class HVWDocument;

class PartModel : public ViewableModel {
public:
    // Registers the model with the document's model holder.
    explicit PartModel(HVWDocument* ownerView);
    ~PartModel() override;

    void CheckConsistancy(std::string_view context) override;
    // The document's model holder answers.
    void* ForwardToViewHolder() override;
    // Sets the document's modified flag and stamps its modification time; nothing is redrawn.
    std::int32_t MarkDocumentModified() override;
    // Before any view is attached, a stored frame record ('pbnd') is read and dropped first.
    ErrCode ReadModelData(Compound& compound, std::int32_t flags) override;
    // The display name and the holder's two numbers at the bottom left of the current port.
    void DrawCaption() override;

    virtual HVWDocument* GetOwnerView() const { return m_ownerView; }

private:
    HVWDocument* m_ownerView;
};

// Makes the part model of a document: 0, 8 when out of memory (nothing installed), or the error of
// emptying the new model (which is then destroyed again).
ErrCode NewPartModelForView(HVWDocument* view);
