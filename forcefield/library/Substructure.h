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
#include "model/standins/SubstructureModel.h"

class Compound;
class PLXObject;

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
