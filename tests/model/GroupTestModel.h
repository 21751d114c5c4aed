// A viewable model with helpers for the group tests: atoms numbered from 1, bonds by atom, the fragment
// refresh sequence, and a compact text picture of a subtree.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

struct GroupTestModel {
    // A fresh model's fragments are due for perception; run it once so that hand-built trees stay as
    // they are built.
    GroupTestModel() { Perceive(); }

    ModelGroupHierarchy& Tree() { return *model.GetGroupHierarchy(); }
    ModelGroup* Main() { return Tree().GetMainGroup(); }
    UndoRedoSys3D& Undo() { return model.GetUndoSystem(); }

    Atom* Add(const char* symbol) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetSerialNumber(++serial);
        return atom;
    }
    // Atoms of the symbols, bonded in a chain.
    std::vector<Atom*> Chain(const std::vector<const char*>& symbols) {
        std::vector<Atom*> atoms;
        for (const char* symbol : symbols) {
            atoms.push_back(Add(symbol));
            if (atoms.size() > 1) model.CreateBond(atoms[atoms.size() - 2], atoms.back());
        }
        return atoms;
    }
    Bond* Join(Atom* a, Atom* b) { return model.CreateBond(a, b); }
    // The refresh order after a structural edit.
    void Perceive() {
        Tree().MarkFragmentsDirty();
        Tree().UpdateFragments();
        Tree().UpdateBondParents();
    }
    std::vector<ModelFragment*> Fragments() {
        std::vector<ModelFragment*> out;
        Tree().GetFragments(out);
        return out;
    }
    ModelFragment* FragmentLabelled(const std::string& label) {
        for (ModelFragment* fragment : Fragments())
            if (fragment->GetLabel() == label) return fragment;
        return nullptr;
    }

    // "name label(serials)[child groups]" with atoms by serial number and child groups sorted by their
    // text, so that the picture does not depend on object addresses.
    static std::string Describe(const ModelGroup* group) {
        std::vector<int> serials;
        std::vector<std::string> groups;
        for (ModelObject* child : group->GetChildren()) {
            if (auto* atom = dynamic_cast<Atom*>(child))
                serials.push_back(atom->GetSerialNumber());
            else if (auto* childGroup = dynamic_cast<ModelGroup*>(child))
                groups.push_back(Describe(childGroup));
        }
        std::sort(serials.begin(), serials.end());
        std::sort(groups.begin(), groups.end());
        std::string text = group->GetFullName();
        if (dynamic_cast<const ModelFragment*>(group)) text = "<" + text + ">";
        if (!serials.empty()) {
            text += "(";
            for (std::size_t i = 0; i < serials.size(); ++i)
                text += (i ? "," : "") + std::to_string(serials[i]);
            text += ")";
        }
        if (!groups.empty()) {
            text += "[";
            for (std::size_t i = 0; i < groups.size(); ++i)
                text += (i ? " " : "") + groups[i];
            text += "]";
        }
        return text;
    }
    std::string DescribeMain() { return Describe(Main()); }

    ViewableModel model;
    int serial = 0;
};
