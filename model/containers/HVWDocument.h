// The control's document object behind a view that owns a part model, as far as the model uses it: the
// document hooks the part model installs, the modified flag and modification time, the model holder and
// the view's scale. The control's document derives from it.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/clock/Clock.h"
#include "platform/ErrorCodes.h"

class ViewableModel;
class VrtPort;

// What a model hands out when it is detached from its document: owned by whoever takes it.
class ModelAttachment {
public:
    virtual ~ModelAttachment() = default;
};

// The object through which a document holds its model.
class ModelHolder {
public:
    virtual ~ModelHolder() = default;
    virtual void Reset() { model = nullptr; }
    // Answers the part model's forwarded request; null here.
    virtual void* Forward() { return nullptr; }

    ViewableModel* model = nullptr;
    // Two numbers the caption prints; their meaning is the holder's.
    std::uint32_t numbers[2] = {0, 0};
};

class HVWDocument {
public:
    using CloseHook = void (*)(HVWDocument& document);
    using IdleHook = void (*)(HVWDocument& document);
    using ValidationHook = ErrCode (*)(HVWDocument& document);
    using TitleHook = std::int32_t (*)(HVWDocument& document);
    using DetachHook = std::unique_ptr<ModelAttachment> (*)(HVWDocument& document);

    HVWDocument() = default;
    HVWDocument(const HVWDocument&) = delete;
    HVWDocument& operator=(const HVWDocument&) = delete;
    virtual ~HVWDocument() = default;

    void SetCloseCallback(CloseHook hook) { closeHook_ = hook; }
    void SetIdleCallback(IdleHook hook) { idleHook_ = hook; }
    void SetValidationCallback(ValidationHook hook) { validationHook_ = hook; }
    void SetTitleCallback(TitleHook hook) { titleHook_ = hook; }
    void SetDetachCallback(DetachHook hook) { detachHook_ = hook; }
    CloseHook GetCloseCallback() const { return closeHook_; }
    IdleHook GetIdleCallback() const { return idleHook_; }
    ValidationHook GetValidationCallback() const { return validationHook_; }
    TitleHook GetTitleCallback() const { return titleHook_; }
    DetachHook GetDetachCallback() const { return detachHook_; }

    // The document's side of the hooks: each runs the installed hook, or answers neutrally without one.
    void Close() {
        if (closeHook_) closeHook_(*this);
    }
    void Idle() {
        if (idleHook_) idleHook_(*this);
    }
    ErrCode Validate() { return validationHook_ ? validationHook_(*this) : 0; }
    std::int32_t QueryTitle() { return titleHook_ ? titleHook_(*this) : 0; }
    std::unique_ptr<ModelAttachment> Detach() { return detachHook_ ? detachHook_(*this) : nullptr; }

    virtual void SetModifiedFlag(bool modified) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    // Sets the modified flag and stamps the modification time.
    void MarkModifiedAndStamp();
    // The current system time becomes the document's modification time.
    void StampModificationTime();
    const compat::clock::FileTime& GetModificationTime() const { return modificationTime_; }

    ModelHolder& GetModelHolder() { return holder_; }
    // Pixels per model unit on the port's device context.
    virtual double GetScale(VrtPort* port) const {
        (void)port;
        return 1.0;
    }

private:
    CloseHook closeHook_ = nullptr;
    IdleHook idleHook_ = nullptr;
    ValidationHook validationHook_ = nullptr;
    TitleHook titleHook_ = nullptr;
    DetachHook detachHook_ = nullptr;
    bool modified_ = false;
    compat::clock::FileTime modificationTime_;
    ModelHolder holder_;
};
