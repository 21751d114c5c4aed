/*
 * Advise stores a counted dispatch pointer under a new cookie, Unadvise drops it by that cookie,
 * and Fire calls the pointers held at that moment. Reference counting is forwarded to the owner.
 */
#include "compat/com/ConnectionPoint.h"

#include "compat/com/Dispatch.h"
#include "compat/com/Variant.h"

namespace compat::com {

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *out = static_cast<IConnectionPoint*>(this);
        // This counts on the owner, so a host holding the connection point keeps the whole object
        // alive.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = eventInterface_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    ComPtr<IDispatch> dispatch;
    // The pointer obtained for the event interface is used as an IDispatch, so that interface must
    // derive from it. Plain IDispatch is the fallback.
    if (Failed(sink->QueryInterface(eventInterface_, dispatch.PutVoid())) &&
        Failed(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid())))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    // A sink advised twice gets two entries and is called twice per event.
    sinks_.push_back({*cookie, std::move(dispatch)});
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            sinks_.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::Fire(DISPID id) {
    // A sink may unadvise while it is called: work on a copy that holds its own references.
    std::vector<ComPtr<IDispatch>> targets;
    for (const Sink& s : sinks_)
        targets.push_back(s.dispatch);
    for (const ComPtr<IDispatch>& target : targets) {
        VARIANT result;
        // The returned status is dropped, so a sink that reports failure does not stop the others.
        InvokeById(*target, id, DISPATCH_METHOD, {}, &result);
    }
}

} // namespace compat::com
