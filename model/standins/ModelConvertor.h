// How the model takes in a chemistry-core molecule: the core and the structure builder sit above the model,
// so they register a bridge at start-up that counts a molecule's atoms and makes the convertor that builds
// its 3D coordinates and transfers it into a model. Without a bridge every molecule counts as empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ConnectionTable;
class mkMolecule;

class ModelConvertor {
public:
    virtual ~ModelConvertor() = default;
    // 2D-to-3D conversion of the molecule (keeps the molecule's name). False when it failed (a spent time
    // limit, a missing data file): the import then writes nothing, and GetFailureReason says why.
    virtual bool Convert2DTo3D() { return true; }
    virtual std::string GetFailureReason() const { return {}; }
    // The converted molecule's name; empty when it has none.
    virtual std::string GetMoleculeName() const { return {}; }
    // The atom step run before the transfer when automatic rectification is on.
    virtual void PrepareRectification() {}
    // Adds the molecule's atoms and bonds to the model.
    virtual void TransferToModel(ConnectionTable& model, std::int32_t addMode) {
        (void)model;
        (void)addMode;
    }
};

// What the source of a core molecule says of it.
struct MoleculeImportOptions {
    // The source lists every bond (an empty list means there are none): no bonds are read from distances.
    bool bondsAsGiven = false;
};

class MoleculeImportBridge {
public:
    virtual ~MoleculeImportBridge() = default;
    virtual std::int32_t CountAtoms(const mkMolecule& molecule) const;
    virtual bool Has3DCoordinates(const mkMolecule& molecule) const;
    virtual std::unique_ptr<ModelConvertor> MakeConvertor(mkMolecule& molecule, bool keepCoordinates,
                                                          const MoleculeImportOptions& source);
};

// The registered bridge (a default that knows no molecules when none is set). The caller keeps ownership;
// null restores the default.
void SetMoleculeImportBridge(MoleculeImportBridge* bridge);
MoleculeImportBridge& GetMoleculeImportBridge();
// Whether a bridge is registered: without one no core molecule can reach a model.
bool MoleculeImportBridgeInstalled();
