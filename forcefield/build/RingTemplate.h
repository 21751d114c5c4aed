// The store of ring-system templates: ready-made 3D coordinates of ring systems, found through a key index
// ("Ring Template Index.bin") whose keys are hashes of the ring system's canonical code text and whose values
// are offsets of template records in "Ring Templates.bin". One store per process, made by the parameter set
// when it loads a data folder; the index is read at once. Diagnostics go to standard output only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class mkBond;
class mkMolecule;
class Vrt2DStructureConverter;

// One atom of a ring system as the lookup copies it: its core atom and its bonds in the converter's order,
// each with the core numbers of its two ends, whether the other end lies in the same ring system, the order
// the converter gives it and a key naming the bond once (its place in the converter's bond list).
struct RingSystemBond {
    int key = -1;
    const mkBond* coreBond = nullptr;
    int atom1 = -1;
    int atom2 = -1;
    bool inside = false;
    int order = 0;
};
struct RingSystemAtom {
    int coreAtom = -1;
    std::vector<RingSystemBond> bonds;
};

class vrtRingTemplate {
public:
    // Stores both paths and reads the index at once; a failed read leaves both maps empty.
    vrtRingTemplate(const std::string& templatesPath, const std::string& indexPath);
    virtual ~vrtRingTemplate();

    vrtRingTemplate(const vrtRingTemplate&) = delete;
    vrtRingTemplate& operator=(const vrtRingTemplate&) = delete;

    void SetPaths(const std::string& templatesPath, const std::string& indexPath);

    // Reads the index file into the key maps. True when the file was read whole and the primary map holds
    // exactly the file's record count. A file that cannot be opened, is shorter than its header and its
    // count of records say, or names a hash kind that does not exist fails with a line on standard output
    // naming the file and leaves both maps empty. Records whose key was seen before are dropped (the first
    // offset wins); the keys read stay, but the load answers false after printing the size-mismatch line.
    bool LoadIndex();
    // Reads an index held in memory, as LoadIndex reads the file; `name` goes into the messages.
    bool LoadIndexBytes(std::string_view bytes, const std::string& name);
    void ClearIndex();

    // The lookup for block `block` of the converter: true when template coordinates were written into the
    // block's core atoms; any miss leaves them untouched. A template whose code matches is still refused when
    // one of its bonds lies more than 0.08 A from the converter's ideal length for that bond: the code sees
    // the ring bonds alone, and a ring atom's other bonds (an exocyclic C=O on a lactam) change them.
    bool ApplyTemplate(Vrt2DStructureConverter* converter, int block);
    // The lookup over a ring system of a core molecule: builds the working molecule and its code and, when
    // a template matches, leaves the template's coordinates in the working molecule. `atomMap` receives each
    // core atom's number in the working molecule.
    bool FindTemplate(mkMolecule& core, const std::vector<RingSystemAtom>& ringSystem,
                      std::map<int, int>& atomMap);
    // Reads the template record at `offset` of the templates file; when its code and atom count match the
    // working molecule, its coordinates go into the working molecule's atoms in canonical order.
    bool ReadTemplate(std::int32_t offset);
    // The same over a templates file held in memory.
    bool ReadTemplateBytes(std::string_view bytes, std::int64_t offset);

    // The ring system alone, its atoms in the given order, carrying the stereo descriptors that the bonds to
    // marked substituents imply; `atomMap` receives each core atom's number in it (first entry wins).
    static std::unique_ptr<mkMolecule> MakeRingSystemMolecule(mkMolecule& core,
                                                              const std::vector<RingSystemAtom>& ringSystem,
                                                              std::map<int, int>& atomMap);
    // The canonical code text of a ring system molecule and its canonical atom order (for each place the
    // number of the atom there); the order is empty when it cannot be computed.
    static std::string RingSystemCode(mkMolecule& ringSystem, std::uint16_t codeVersion);
    static std::vector<int> RingSystemOrder(mkMolecule& ringSystem, std::uint16_t codeVersion);

    // The ring systems of a core molecule as the converter's blocks hold them (atoms joined through ring
    // bonds; rings sharing an atom are one system), each atom with its bonds in bond-number order.
    static std::vector<std::vector<RingSystemAtom>> DescribeRingSystems(mkMolecule& molecule);

    // The working molecule of the last lookup and its code (null and empty before the first).
    mkMolecule* GetWorkingMolecule() const { return working_.get(); }
    const std::string& GetWorkingCode() const { return workingCode_; }
    // Puts a molecule in as the working molecule and computes its code, as a lookup does.
    void SetWorkingMolecule(std::unique_ptr<mkMolecule> molecule);

    const std::map<std::int32_t, std::int32_t>& GetPrimaryKeys() const { return primaryKeys_; }
    const std::map<std::int32_t, std::int32_t>& GetSecondaryKeys() const { return secondaryKeys_; }
    std::int32_t GetPrimaryHashKind() const { return primaryHashKind_; }
    std::int32_t GetSecondaryHashKind() const { return secondaryHashKind_; }
    std::uint16_t GetRingCodeVersion() const { return ringCodeVersion_; }
    const std::string& GetTemplatesPath() const { return templatesPath_; }
    const std::string& GetIndexPath() const { return indexPath_; }

    // Reads `count` bytes at `at` of a templates file; false when they are not all there.
    using ByteSource = std::function<bool(std::uint64_t at, std::size_t count, char* out)>;

private:
    bool ApplyRecord(const ByteSource& read, std::uint64_t size, std::int64_t offset);

    std::map<std::int32_t, std::int32_t> primaryKeys_;
    std::map<std::int32_t, std::int32_t> secondaryKeys_;
    std::string templatesPath_;
    std::string indexPath_;
    std::int32_t primaryHashKind_ = 0;
    std::int32_t secondaryHashKind_ = 0;
    std::uint16_t ringCodeVersion_ = 0;
    std::unique_ptr<mkMolecule> working_;
    std::string workingCode_;
    // A data folder without an index is said once, not on every retry.
    bool toldMissingIndex_ = false;
};

// The nine string hashes that key the index, over the text's bytes taken as signed values; kind 1 to 9, the
// result masked to 31 bits. -1 for a kind outside 1 to 9.
std::int32_t RingCodeHash(std::int32_t kind, std::string_view text);

// The process-wide store; null until a data folder is loaded by the control's parameter set.
extern vrtRingTemplate* gRingTemplates;
