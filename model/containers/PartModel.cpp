/*
 * Ties a model to its document through the document's model holder. The constructor puts the
 * model's address there, and the callbacks look it up on each call instead of keeping a pointer,
 * so emptying the holder cuts the model off. NewPartModelForView creates the model, installs the
 * callbacks and then empties the model. From then on closing the document deletes the model, while
 * a model destroyed some other way takes itself out of the holder.
 */
#include "model/containers/PartModel.h"

#include <new>
#include <string>

#include "model/containers/HVWDocument.h"
#include "model/display/VrtPort.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

namespace {

constexpr std::uint32_t kFrameChunk = MakeFourCC("pbnd");
constexpr ErrCode kErrOutOfMemory = 8;

// Takes the lowest four bits first and puts each digit in front of the earlier ones, so no leading
// zeros appear: 47 gives "f", then "2f". Testing at the end of the loop makes 0 come out as "0"
// instead of an empty text.
std::u16string Hex(std::uint32_t value, bool upper) {
    static constexpr char16_t kLower[] = u"0123456789abcdef";
    static constexpr char16_t kUpper[] = u"0123456789ABCDEF";
    const char16_t* digits = upper ? kUpper : kLower;
    std::u16string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value);
    return text;
}

ViewableModel* HeldModel(HVWDocument& document) {
    return document.GetModelHolder().model;
}

void CloseHook(HVWDocument& document) {
    ModelHolder& holder = document.GetModelHolder();
    ViewableModel* model = holder.model;
    // The holder is emptied before DeleteSelf, so neither the hooks nor the model's destructor
    // meet a pointer to a model that is going away. A repeated close finds null and deletes
    // nothing.
    holder.model = nullptr;
    document.SetCloseCallback(nullptr);
    if (model) model->DeleteSelf();
}

void IdleHook(HVWDocument&) {}

ErrCode ValidationHook(HVWDocument& document) {
    ViewableModel* model = HeldModel(document);
    return model ? model->CheckCommand(256) : 0;
}

std::int32_t TitleHook(HVWDocument& document) {
    if (ViewableModel* model = HeldModel(document)) model->HasOwnTitle();
    return 0;
}

std::unique_ptr<ModelAttachment> DetachHook(HVWDocument& document) {
    ViewableModel* model = HeldModel(document);
    return model ? model->TakeAttachment() : nullptr;
}

void InstallHooks(HVWDocument& document) {
    document.SetCloseCallback(&CloseHook);
    document.SetIdleCallback(&IdleHook);
    document.SetValidationCallback(&ValidationHook);
    document.SetTitleCallback(&TitleHook);
    document.SetDetachCallback(&DetachHook);
}

} // namespace

PartModel::PartModel(HVWDocument* ownerView) : m_ownerView(ownerView) {
    if (m_ownerView) m_ownerView->GetModelHolder().model = this;
}

PartModel::~PartModel() {
    // A model destroyed other than through the close hook must not stay behind in the holder.
    if (m_ownerView && m_ownerView->GetModelHolder().model == this)
        m_ownerView->GetModelHolder().model = nullptr;
}

void PartModel::CheckConsistancy(std::string_view context) {
    ViewableModel::CheckConsistancy(context);
}

void* PartModel::ForwardToViewHolder() {
    return m_ownerView ? m_ownerView->GetModelHolder().Forward() : nullptr;
}

std::int32_t PartModel::MarkDocumentModified() {
    if (m_ownerView) m_ownerView->MarkModifiedAndStamp();
    return 0;
}

ErrCode PartModel::ReadModelData(Compound& compound, std::int32_t flags) {
    if (!GetAttachedView()) {
        HVWMemIO io;
        if (compound.GetChunkIO(kFrameChunk, io) == 0) {
            // A missing chunk or an unreadable header is passed over without an error; only a
            // failure in the rectangle itself stops the load.
            if (HVWStorageRecord* record = io.GetStorage();
                record && ReadStorageHeader(*record, 0, 0, 0) == 0) {
                HVWRect frame;
                if (const ErrCode err = ReadRect(frame, *record)) return err;
            }
        }
    }
    return ViewableModel::ReadModelData(compound, flags);
}

void PartModel::DrawCaption() {
    VrtPort* port = GetCurrentPort();
    if (!port || !m_ownerView) return;
    const HVWRect frame = port->GetFrameRect();
    const std::int16_t savedFont = port->GetTextFont();
    const std::int16_t savedSize = port->GetTextSize();

    const std::int16_t* font = GetLabelFontPair();
    port->SetTextFont(font[0]);
    // The scaled size loses its fraction: 9 at a scale of 1.5 gives 13. Font and size are set
    // before the line height is asked for, because the text position depends on it.
    port->SetTextSize(static_cast<std::int16_t>(font[1] * m_ownerView->GetScale(port)));
    port->MoveTo(frame.left + 2, frame.bottom - port->GetLineHeight() - 2);
    port->DrawText(GetDisplayName());
    const ModelHolder& holder = m_ownerView->GetModelHolder();
    port->DrawText(u" " + Hex(holder.numbers[0], false));
    port->DrawText(u" " + Hex(holder.numbers[1], true));

    port->SetTextFont(savedFont);
    port->SetTextSize(savedSize);
}

ErrCode NewPartModelForView(HVWDocument* view) {
    if (!view) return ErrInvalidData();
    PartModel* model = new (std::nothrow) PartModel(view);
    if (!model) return kErrOutOfMemory;
    InstallHooks(*view);
    // An error is only kept here and acted on at the end; the steps between run either way, on a
    // model that still exists.
    const ErrCode err = model->ClearAll();
    ESCalcResultsList& results = model->GetCalculationResults();
    // Ends only because each turn removes one result, the last: with three results the indices are
    // 2, 1 and 0.
    while (!results.Empty())
        model->RemoveCalculationResult(static_cast<std::int32_t>(results.Count()) - 1);
    results.ClearCurrent();
    LoadModelDisplaySettings(*model);
    model->GetDisplaySettings().scaleFactor = 0;
    if (err) {
        // The document must not keep a hook or a holder pointer to the destroyed model.
        view->GetModelHolder().model = nullptr;
        // The other hooks stay installed; they find the holder empty and answer as for a document
        // without a model.
        view->SetCloseCallback(nullptr);
        model->DeleteSelf();
        return err;
    }
    return 0;
}
