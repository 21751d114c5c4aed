// A PDB or Maestro text stream read into the macromolecule exchange tree and turned into an XML model
// document: one model element whose groups and fragments mirror models, chains, chain segments, residues,
// backbones, ligands and solvent, with atoms, bonds, header values and per-atom property columns.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fileio/macromol/ExMacroMol.h"
#include "platform/ReadReport.h"

class PLXObject;
class VrxDocument;
class VrxFragment;
class VrxGroup;

// The status hook of the macromolecule road: progress texts go here and are shown nowhere.
void ReportStatus(const std::u16string& text);

int CountKnownResidueGroups(const ExGroup& group);
bool IsMacromoleculeTree(const ExGroup& group);

class MacroMolImport {
public:
    // Does the whole import; afterwards GetDocument or errorText tells the result. "chemical/x-pdb" and
    // "chemical/x-schrodinger-maestro" have readers; any other type gives no document and an empty error
    // text.
    MacroMolImport(std::istream& input, const std::string& mimeType, bool bondProximate, bool onlyFirstModel);
    ~MacroMolImport();
    MacroMolImport(const MacroMolImport&) = delete;
    MacroMolImport& operator=(const MacroMolImport&) = delete;

    VrxDocument* GetDocument() const { return document.get(); }
    // Hands the document over to the caller (none afterwards here).
    std::unique_ptr<VrxDocument> TakeDocument() { return std::move(document); }
    bool IsMacromolecule() const { return macromolecule; }
    // False when the file holds residues of the tables but no secondary structure: the model then builds
    // no biopolymer chains from the document.
    bool ChainBuildingRequested() const { return chainBuilding; }
    // The reader's warnings, and those of them the user is shown.
    const std::string& GetMessageLog() const { return messageLog; }
    const std::vector<std::string>& GetNotes() const { return notes; }

    // Why the read failed and where (the reader's line; the caller adds the file), and both as one text.
    std::string errorText;
    std::string errorReason;
    ReadPlace errorPlace;

private:
    void BuildDocument(ExMacroMol& molecule, bool onlyFirstModel);
    void AddMacroMol(PLXObject& parent, ExMacroMol& molecule);
    void AddChildGroups(PLXObject& parent, const ExGroup& group);
    void AddChain(PLXObject& parent, const ExChain& chain, const VrxGroup& backbone);
    void AddGroup(PLXObject& parent, const ExGroup& group, const VrxGroup* backbone);
    void AddAtoms(PLXObject& parent, const ExGroup& group, PLXObject* backbone);
    // The group's bonds whose atoms were both written (both have a document ID).
    void AddBonds(PLXObject& parent, const ExGroup& group);
    void AddDataItems(PLXObject& parent, const NameValueCollection& values);
    void CheckSecondaryStructure(const char16_t* status);
    std::uint32_t NextId() { return ++idCounter; }

    std::uint32_t idCounter = 0;
    std::uint32_t chainCounter = 0;
    std::unique_ptr<VrxDocument> document;
    bool knownResidue = false;
    bool secondaryStructure = false;
    bool macromolecule = false;
    bool chainBuilding = true;
    bool statusGiven = false;
    std::string messageLog;
    std::vector<std::string> notes;
    VrxFragment* solvent = nullptr; // owned by `solventOwner` until it is added
    std::unique_ptr<VrxFragment> solventOwner;
};
