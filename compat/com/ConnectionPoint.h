// Connection points: how an object tells its host about events. A host finds the object's connection point
// for an event interface and advises it of a sink (an automation object); firing an event invokes the
// event's dispatch identifier on every advised sink.
#pragma once

#include <cstdint>
#include <vector>

#include "compat/com/IDispatch.h"
#include "compat/com/Unknown.h"

namespace compat::com {

inline constexpr IID IID_IConnectionPoint = MakeGuid("a7b839f5-8cc5-4d1c-9732-b8c14d5c5e87");
inline constexpr IID IID_IConnectionPointContainer = MakeGuid("9a599bc0-d97e-4eda-a0b4-e86603dfb7f3");

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // The sink must answer IDispatch; `cookie` receives the number that ends the connection.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
};

// A connection point owned by an object: its references count on the owner, so it lives as long as the owner.
class ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown& owner, const IID& eventInterface)
        : owner_(owner), eventInterface_(eventInterface) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() override = default;

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    // Invokes `id` as a method without arguments on every sink advised when the call starts.
    void Fire(DISPID id);
    std::size_t SinkCount() const { return sinks_.size(); }
    // Lets go of every sink (the owner is being destroyed).
    void UnadviseAll() { sinks_.clear(); }
    const IID& EventInterface() const { return eventInterface_; }

private:
    struct Sink {
        std::uint32_t cookie;
        ComPtr<IDispatch> dispatch;
    };
    IUnknown& owner_;
    IID eventInterface_;
    std::vector<Sink> sinks_;
    std::uint32_t nextCookie_ = 1;
};

} // namespace compat::com
