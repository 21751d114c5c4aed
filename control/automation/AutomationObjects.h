// The automation objects scripts walk: the base `COleObject` bound to a control, the control's model at
// creation and one target in it, and the sixteen classes over the model's display records, atoms, bonds,
// groups, selection, surfaces, orbitals, measurements and display settings. Every read of an object-valued
// property makes a new object; objects never own what they stand for.
//
// The binding stays safe for the whole life of an object: once its control is gone, the control's model is
// another one or has been cleared, or its target has left the model, every member answers an automation
// error and nothing of the gone target is touched. A list collection's Count keeps answering its snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/com/IDispatch.h"
#include "compat/com/Variant.h"
#include "control/automation/Dispatcher.h"

class Atom;
class Bond;
class CVeranthCtrl;
class ModelGroup;
class ModelObject;
class PartModel;
class AutomationSurface;
struct MeasurementRecord;

class COleObject : public compat::com::IDispatch {
public:
    using HRESULT = compat::com::HRESULT;

    HRESULT QueryInterface(const compat::com::IID& iid, void** out) override;
    compat::com::ULONG AddRef() override { return ++refs_; }
    compat::com::ULONG Release() override;
    // Objects carry no type information of their own; names resolve through their dispatch tables.
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetIDsOfNames(const std::u16string* names, std::uint32_t count,
                          compat::com::DISPID* ids) override;
    HRESULT Invoke(compat::com::DISPID id, std::uint16_t flags, compat::com::DISPPARAMS& params,
                   compat::com::VARIANT* result, compat::com::EXCEPINFO* exception,
                   std::uint32_t* argError) override;

    // Stores the control and its current model.
    void SetControl(CVeranthCtrl* control);
    // Asks the control to redraw when its AutoRedraw is on and it is live.
    void AutoRedraw();

    // The control, or null once it is gone.
    CVeranthCtrl* Control() const;
    PartModel* Model() const { return model_; }
    // The control lives, shows the model the object was made for, and has not cleared it since.
    bool ModelBound() const;

protected:
    COleObject();
    ~COleObject() override;
    virtual const compat::com::InterfaceInfo& Table() const = 0;
    // A second table whose names resolve too (to the ids of the first); none by default.
    virtual const compat::com::InterfaceInfo* AlsoNamedBy() const { return nullptr; }
    virtual HRESULT InvokeMember(veranth::DispatchRequest& request) = 0;
    // The automation error of an object whose target is gone.
    static HRESULT Gone(const veranth::DispatchRequest& request);
    // Creators answer null (Nothing) for a control that is null or has no model.
    static bool CanCreate(CVeranthCtrl* control);
    // Binds a new object (count 0) to the control and hands it over with one reference, the caller's.
    static compat::com::IDispatch* HandOver(COleObject* object, CVeranthCtrl* control);

    // Membership in the bound model, by identity only (the objects are not touched).
    bool HoldsAtom(const Atom* atom) const;
    bool HoldsBond(const Bond* bond) const;
    bool HoldsGroup(const ModelGroup* group) const;
    bool HoldsObject(const ModelObject* object) const;

private:
    std::weak_ptr<CVeranthCtrl*> control_;
    PartModel* model_ = nullptr;
    std::uint64_t epoch_ = 0;
    compat::com::ULONG refs_ = 0;
};

class COleDisplayOption : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control, ModelObject* owner);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    ModelObject* owner_ = nullptr;
};

class COlePoint3D : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control, Atom* atom);
    // The position of a point object of a bound atom; false for anything else.
    static bool PointOf(const compat::com::VARIANT& value, double& x, double& y, double& z);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    Atom* atom_ = nullptr;
};

class COleAtom : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control, Atom* atom);
    // The atom of an Atom object bound to this model; null for anything else.
    static Atom* AtomOf(const compat::com::VARIANT& value, const PartModel* model);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    Atom* atom_ = nullptr;
};

class COleBond : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control, Bond* bond);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    Bond* bond_ = nullptr;
};

class COleGroup : public COleObject {
public:
    // A null group makes an object bound to no group, whose every member fails.
    static compat::com::IDispatch* Create(CVeranthCtrl* control, ModelGroup* group);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    ModelGroup* group_ = nullptr;
};

class COleSelection : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;
};

class COleAtoms : public COleObject {
public:
    static compat::com::IDispatch* CreateForModel(CVeranthCtrl* control);
    static compat::com::IDispatch* CreateForGroup(CVeranthCtrl* control, ModelGroup* group);
    static compat::com::IDispatch* CreateForSelection(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    std::vector<Atom*> list_;
};

class COleBonds : public COleObject {
public:
    static compat::com::IDispatch* CreateForModel(CVeranthCtrl* control);
    static compat::com::IDispatch* CreateForGroup(CVeranthCtrl* control, ModelGroup* group);
    static compat::com::IDispatch* CreateForSelection(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    std::vector<Bond*> list_;
};

class COleGroups : public COleObject {
public:
    static compat::com::IDispatch* CreateForModel(CVeranthCtrl* control);
    static compat::com::IDispatch* CreateForGroup(CVeranthCtrl* control, ModelGroup* group);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    std::vector<ModelGroup*> list_;
};

class COleSurface : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control, AutomationSurface* surface);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    AutomationSurface* surface_ = nullptr;
};

class COleSurfaces : public COleObject {
public:
    static compat::com::IDispatch* CreateForModel(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    std::vector<AutomationSurface*> list_;
};

class COleOrbital : public COleObject {
public:
    // An orbital of a surface's list by its index; -1 (or a surface without the index) binds to no orbital,
    // whose every member fails.
    static compat::com::IDispatch* Create(CVeranthCtrl* control, AutomationSurface* surface,
                                          std::int32_t index);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    // The energy answers to the type library's name "Energy" as well as to its stored name "Engery".
    const compat::com::InterfaceInfo* AlsoNamedBy() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    friend class COleOrbitals;
    AutomationSurface* surface_ = nullptr;
    std::int32_t index_ = -1;
};

class COleOrbitals : public COleObject {
public:
    // Bound to the surface when it is an orbital surface, else to none.
    static compat::com::IDispatch* Create(CVeranthCtrl* control, AutomationSurface* surface);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    AutomationSurface* surface_ = nullptr;
};

class COleSettings : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;
};

class COleMeasurement : public COleObject {
public:
    // Over the record (by its atoms); null binds to no record.
    static compat::com::IDispatch* Create(CVeranthCtrl* control, const MeasurementRecord* record);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;

private:
    MeasurementRecord* Record() const;
    std::vector<Atom*> atoms_; // the record's atoms; empty when bound to no record
};

class COleMeasurements : public COleObject {
public:
    static compat::com::IDispatch* Create(CVeranthCtrl* control);

protected:
    const compat::com::InterfaceInfo& Table() const override;
    HRESULT InvokeMember(veranth::DispatchRequest& request) override;
};
