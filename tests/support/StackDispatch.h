// Automation objects and sites for tests that live on the stack: they count references but never delete
// themselves, so a test can check that every reference it handed out came back.
#pragma once

#include "compat/com/IDispatch.h"
#include "compat/com/Variant.h"

template <class Interface, const compat::com::IID& kIid> class StackObject : public Interface {
public:
    compat::com::ULONG refs = 1;
    compat::com::HRESULT QueryInterface(const compat::com::IID& iid, void** out) override {
        if (iid == compat::com::IID_IUnknown || iid == kIid) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return compat::com::S_OK;
        }
        *out = nullptr;
        return compat::com::E_NOINTERFACE;
    }
    compat::com::ULONG AddRef() override { return ++refs; }
    compat::com::ULONG Release() override { return --refs; }
};

class StackDispatch : public StackObject<compat::com::IDispatch, compat::com::IID_IDispatch> {
public:
    compat::com::HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return compat::com::S_OK;
    }
};
