// One force-field atom type of a typer: its name, its row in the typer's type list and the functional type
// given with it in its definition. Made once, never changed.
#pragma once

#include <string>

class VrtFFAtomType {
public:
    VrtFFAtomType(std::string name, int row, int functionalType)
        : name_(std::move(name)), row_(row), functionalType_(functionalType) {}
    VrtFFAtomType(const VrtFFAtomType&) = delete;
    VrtFFAtomType& operator=(const VrtFFAtomType&) = delete;
    virtual ~VrtFFAtomType() = default;

    virtual const std::string& GetName() const { return name_; }
    virtual int GetRow() const { return row_; }
    virtual int GetFunctionalType() const { return functionalType_; }

private:
    std::string name_;
    int row_;
    int functionalType_;
};
