// A substructure of the substructure table: a small stored model (atoms with symbols, positions and partial
// charges, bonds, and how it attaches to the rest of a model), read from and written as an XML model
// document.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"

class Compound;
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

// The lists of a substructure. Atoms are numbered from 0 in list order; only atoms with a non-zero charge
// have an AtomCharge. Every atom index in a record lies below the number of atoms: a record of a document
// that names an atom the document does not hold is dropped on reading.
class CSubstructure : public ISubstructureModel {
public:
    bool ReadFromStream(std::istream& in) override;
    bool WriteToStream(std::ostream& out) const override;
    void ReadElement(const PLXObject& element) override;
    int GetNumAtoms() const override { return static_cast<int>(atomSymbols.size()); }
    int GetNumBonds() const override { return static_cast<int>(bonds.size()); }
    int GetAttachmentValence() const override;
    std::vector<std::string>& GetAtomSymbols() override { return atomSymbols; }
    std::vector<Point3D>& GetAtomPositions() override { return atomPositions; }
    std::vector<AttachmentCoordinates>& GetAttachmentCoordinates() override { return attachmentCoordinates; }
    std::vector<SubstructureBond>& GetBonds() override { return bonds; }
    std::vector<AttachmentPoint>& GetAttachmentPoints() override { return attachmentPoints; }
    std::vector<AtomCharge>& GetAtomCharges() override { return atomCharges; }
    void Clear() override;

    std::vector<std::string> atomSymbols;
    std::vector<Point3D> atomPositions;
    std::vector<AttachmentCoordinates> attachmentCoordinates;
    std::vector<SubstructureBond> bonds;
    std::vector<AttachmentPoint> attachmentPoints;
    std::vector<AtomCharge> atomCharges;

private:
    void ReadTree(const PLXObject& element, int depth);
    void ReadChildren(const PLXObject& element, int depth);
    // The atom index of an "atom" element's identifier; -1 when no atom read so far has it.
    int AtomOfId(std::uint32_t id) const;

    // State of one document read: the atom index of each atom element's identifier, and whether the first
    // model has been read.
    std::map<std::uint32_t, int> atomOfId_;
    bool modelRead_ = false;
};

// Fills the substructure from a compound's records (a model copied or stored in the native form): symbols,
// coordinates, charges ('achg'), bonds ('bond'), attachment geometry ('attc') and attachment entries
// ('attm'), after clearing it. False when the charges, bonds or attachment geometry cannot be read. Records
// that name an atom the compound does not hold are dropped.
bool FillSubstructureRecord(const Compound& compound, CSubstructure& substructure);
