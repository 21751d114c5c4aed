// Base of every object of the model tree (atoms, bonds, groups, fragments): parent walks, the display
// record, visitor double dispatch, change notification and the copy marker of state copies. Beside it the
// predicate family FilterTemplate<T>, the visitor, the observer and the object callback.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class Atom;
class Bond;
class ModelGroup;
class ModelFragment;
class ModelDisplayProperties;
class ModelObjectSet;
class ViewableModel;
class ModelObjectVisitor;

class ModelObject {
public:
    ModelObject() = default;
    // The copy marker is never copied.
    ModelObject(const ModelObject&) : m_copyMarker(false) {}
    ModelObject& operator=(const ModelObject&) { return *this; }
    virtual ~ModelObject() = default;

    virtual void SetParent(ModelGroup* parent) = 0;
    virtual ModelGroup* GetParent() const = 0;
    // The first ancestor group that is not pass-through, or null.
    virtual ModelGroup* GetEnclosingGroup() const;
    // The first ancestor whose name equals the text exactly, or null.
    virtual ModelGroup* FindAncestorByName(const std::string& name) const;
    // The first ancestor group with the molecule flag, or null.
    virtual ModelGroup* FindFlaggedAncestor() const;
    // False for null, for this object, and when this object is not a group; else whether this object is
    // among the object's ancestors.
    virtual bool IsAncestorOf(const ModelObject* object) const;
    virtual bool CanHaveChildren() const;
    virtual const ModelDisplayProperties& GetDisplayPropertiesConst() const;
    virtual ModelDisplayProperties& GetDisplayProperties() = 0;
    // Calls the visitor's slot for the object's kind and returns its result.
    virtual int Accept(ModelObjectVisitor& visitor) = 0;
    // (The no-operation slot with two arguments between Accept and NotifyChanged is left out: no model
    // class gives it a body and nothing calls it.)
    // Tells every registered observer about this object.
    virtual void NotifyChanged();
    // This object or its nearest ancestor that is a fragment; null when none.
    virtual ModelFragment* GetFragment() const;
    // Sets the copy marker: this object is a state copy (undo record, clone), not a member of the model.
    virtual void MarkChanged();

    bool HasCopyMarker() const { return m_copyMarker; }

    // What the object is, for the walks over the group tree, which ask it of every member: a tag each class
    // sets in its constructor (a fragment's destructor turns it back into a group's, as the object's type
    // then is). AsGroup, AsFragment (ModelFragment.h) and AsAtom (Atom.h) cast by it.
    enum TreeKind : std::uint8_t { kOtherObject = 0, kAtomObject = 1, kGroupObject = 2, kFragmentObject = 3 };
    TreeKind GetTreeKind() const { return m_treeKind; }

protected:
    bool m_copyMarker = false;
    TreeKind m_treeKind = kOtherObject;
};

class ModelObjectVisitor {
public:
    virtual ~ModelObjectVisitor() = default;
    virtual int VisitFragment(ModelFragment& fragment) = 0;
    virtual int VisitGroup(ModelGroup& group) = 0;
    virtual int VisitAtom(Atom& atom) = 0;
    virtual int VisitBond(Bond& bond) = 0;
};

// Observers of model-object changes. The system registers none; the list is the one fan-out point of
// ModelObject::NotifyChanged.
class ModelObjectObserver {
public:
    virtual ~ModelObjectObserver() = default;
    virtual void ObjectChanged(ModelObject& object) = 0;

    static void Register(ModelObjectObserver* observer);
    static void Unregister(ModelObjectObserver* observer);
    // Whether any observer is registered: a caller that changes many fields of many objects may leave out
    // notifications nobody receives.
    static bool AnyRegistered();
    // Empties the list and releases its storage (module unload, tests).
    static void ClearAll();
};

// Callback over model objects, used by the group hierarchy.
class ModelObjectCallback {
public:
    virtual void OnObjectAdded(ModelObject* object) = 0;
    virtual ~ModelObjectCallback() = default;
};

// Predicates over atoms, bonds and model objects: one question, does this object pass.
template <class T> class FilterTemplate {
public:
    virtual bool Test(T* object) const = 0;
    virtual ~FilterTemplate() = default;
};

template <class T> class TrueF : public FilterTemplate<T> {
public:
    bool Test(T*) const override { return true; }
};

// Both pass; the second is asked only when the first passes.
template <class T> class AndF : public FilterTemplate<T> {
public:
    AndF(const FilterTemplate<T>& first, const FilterTemplate<T>& second)
        : m_first(first), m_second(second) {}
    bool Test(T* object) const override { return m_first.Test(object) && m_second.Test(object); }

private:
    const FilterTemplate<T>& m_first;
    const FilterTemplate<T>& m_second;
};

// An atom, and unless lone pairs are included, not one whose symbol is "Lp".
class IsAtomF : public FilterTemplate<ModelObject> {
public:
    explicit IsAtomF(bool includeLonePairs = false) : m_includeLonePairs(includeLonePairs) {}
    bool Test(ModelObject* object) const override;

private:
    bool m_includeLonePairs;
};

class IsBondF : public FilterTemplate<ModelObject> {
public:
    bool Test(ModelObject* object) const override;
};

class IsFragmentF : public FilterTemplate<ModelObject> {
public:
    bool Test(ModelObject* object) const override;
};

// A group named exactly "Backbone".
class IsBackboneGroupF : public FilterTemplate<ModelObject> {
public:
    bool Test(ModelObject* object) const override;
};

// A fragment, or a group whose label is longer than one character and begins with "M".
class MolGroupExportF : public FilterTemplate<ModelObject> {
public:
    bool Test(ModelObject* object) const override;
};

// A fragment that is not in the set.
class MolGroupImportF : public FilterTemplate<ModelObject> {
public:
    explicit MolGroupImportF(const std::set<ModelFragment*>& fragments) : m_fragments(fragments) {}
    bool Test(ModelObject* object) const override;

private:
    const std::set<ModelFragment*>& m_fragments;
};

// The model's ViewableModel::IsAtomSelected with the flag passed on.
class IsAtomSelectedF : public FilterTemplate<Atom> {
public:
    IsAtomSelectedF(ViewableModel* model, std::uint8_t flag) : m_model(model), m_flag(flag) {}
    bool Test(Atom* atom) const override;

private:
    ViewableModel* m_model;
    std::uint8_t m_flag;
};

// The model's ViewableModel::IsObjectVisible.
class IsAtomVisibleF : public FilterTemplate<Atom> {
public:
    explicit IsAtomVisibleF(ViewableModel* model) : m_model(model) {}
    bool Test(Atom* atom) const override;

private:
    ViewableModel* m_model;
};

// The atom's selected mark is set.
class IsAtomObjectF : public FilterTemplate<Atom> {
public:
    bool Test(Atom* atom) const override;
};

// The atom's building mark is clear.
class AtomNotInReplacementListF : public FilterTemplate<Atom> {
public:
    bool Test(Atom* atom) const override;
};

// Atoms that go into a chemistry-core molecule: real atoms, dummy atoms that stand for a file's pseudo atom,
// lone pairs when included, hydrogens only when included (hydrogen isotopes always), and with visible-only
// set only atoms the model reports visible.
class GetMkMolAtomF : public FilterTemplate<Atom> {
public:
    GetMkMolAtomF(ModelObjectSet* model, bool includeHydrogens, bool includeLonePairs, bool visibleOnly)
        : m_model(model), m_includeHydrogens(includeHydrogens), m_includeLonePairs(includeLonePairs),
          m_visibleOnly(visibleOnly) {}
    bool Test(Atom* atom) const override;

private:
    ModelObjectSet* m_model;
    bool m_includeHydrogens;
    bool m_includeLonePairs;
    bool m_visibleOnly;
};

// The atom's view link equals the filter's view.
class DynViewAtomF : public FilterTemplate<Atom> {
public:
    explicit DynViewAtomF(const void* view) : m_view(view) {}
    bool Test(Atom* atom) const override;

private:
    const void* m_view;
};

// Asks a view whether an atom lies inside its focus. The view layer implements it.
class IViewFocus {
public:
    virtual bool IsAtomInFocus(const Atom* atom) const = 0;

protected:
    ~IViewFocus() = default;
};

class IsAtomInViewFocusF : public FilterTemplate<Atom> {
public:
    explicit IsAtomInViewFocusF(const IViewFocus* view) : m_view(view) {}
    bool Test(Atom* atom) const override;

private:
    const IViewFocus* m_view;
};

class BondFunctionF : public FilterTemplate<Bond> {
public:
    using Function = bool (*)(Bond*);
    explicit BondFunctionF(Function function) : m_function(function) {}
    bool Test(Bond* bond) const override;

private:
    Function m_function;
};

// A real bond (type code other than 16) between two real atoms.
class BondIsAtomToAtomBondF : public FilterTemplate<Bond> {
public:
    bool Test(Bond* bond) const override;
};
