// What the model's label building reads of a stored substructure: its atoms, bonds, attachment points and
// charges, behind an interface the force-field library implements with the substructure table's entries.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"

class PLXObject;

// Atom references are atom indexes of the substructure; -1 means none.
struct SubstructureBond {
    std::int16_t atom1 = -1;
    std::int16_t atom2 = -1;
    std::uint8_t order = 0;
    std::uint8_t orderType = 0;
    bool operator==(const SubstructureBond&) const = default;
};

struct AttachmentPoint {
    std::int16_t atom = -1;
    std::uint8_t bondOrder = 0;
    std::uint8_t reserved = 0;
    bool operator==(const AttachmentPoint&) const = default;
};

struct AttachmentCoordinates {
    std::int16_t attachedAtom = -1;
    std::int16_t angleAtom = -1;
    std::int16_t thirdAtom = -1;
    std::int16_t otherAtom = -1;
    double angle = 0.0;
    std::uint8_t angleType = 0;
    bool operator==(const AttachmentCoordinates&) const = default;
};

struct AtomCharge {
    std::int16_t atom = -1;
    double charge = 0.0;
    bool operator==(const AtomCharge&) const = default;
};

// The stored model of a substructure as its users see it. (The model's counted reference that atoms hold
// is ISubstructure; this is the model data behind it.)
class ISubstructureModel {
public:
    virtual ~ISubstructureModel() = default;

    // Reads an XML model document and takes its first model; false (nothing changed) when the document
    // cannot be parsed.
    virtual bool ReadFromStream(std::istream& in) = 0;
    // Writes the substructure as an XML model document with single line feeds; false only when a symbol
    // cannot be written as UTF-8.
    virtual bool WriteToStream(std::ostream& out) const = 0;
    // Reads one element of an XML model tree and, as it requires, its children.
    virtual void ReadElement(const PLXObject& element) = 0;
    virtual int GetNumAtoms() const = 0;
    virtual int GetNumBonds() const = 0;
    // The total bond order of the attachment points: codes 1 to 3 count as themselves, 6 and 7 count 1 and 2
    // by turns across both codes, 8 and 9 count 1, any other code 0.
    virtual int GetAttachmentValence() const = 0;
    virtual std::vector<std::string>& GetAtomSymbols() = 0;
    virtual std::vector<Point3D>& GetAtomPositions() = 0;
    virtual std::vector<AttachmentCoordinates>& GetAttachmentCoordinates() = 0;
    virtual std::vector<SubstructureBond>& GetBonds() = 0;
    virtual std::vector<AttachmentPoint>& GetAttachmentPoints() = 0;
    virtual std::vector<AtomCharge>& GetAtomCharges() = 0;
    virtual void Clear() = 0;
};
