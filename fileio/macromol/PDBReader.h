// Reader of Protein Data Bank text into the macromolecule exchange model: models, chains, residues,
// alternate-location groups, atoms, CONECT bonds, secondary structure and header texts; at the end modified
// residues get their standard names, atoms of no element are logged and residues are bonded by their
// templates. Lenient: a questionable record becomes a line in the message log and reading goes on.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fileio/macromol/ExReader.h"
#include "hvutil/OpenTable.h"

struct PDBSegmentRecord {
    int serial = -1; // helix serial or strand number
    std::string identifier;
    int lineNumber = -1;
    char startChain = ' ';
    int startNumber = -1;
    char startInsertion = ' ';
    std::string startName;
    char endChain = ' ';
    int endNumber = -1;
    char endInsertion = ' ';
    std::string endName;
};
using PDBHelixRecord = PDBSegmentRecord;
using PDBStrandRecord = PDBSegmentRecord;

struct PDBModresRecord {
    char chain = ' ';
    int number = 0;
    char insertion = ' ';
    std::string name;
    std::string standardName;
};

struct ResidueTemplate;

class PDBReader;

// The state of one reading: where the next atom goes, and per model the serial-number map and the set of
// serial pairs that CONECT records bonded.
class PDBReadState {
public:
    PDBReadState(PDBReader& reader, ExMacroMol& target);

    ExGroup* GetResidue(char chain, int number, char insertion, std::string_view name, bool hetero);
    ExGroup* FindResidue(char chain, int number, char insertion, std::string_view name) const;
    void StartModel(int number);
    void EndModel() { model = nullptr, chain = nullptr, residue = nullptr; }
    void EndChain() { chain = nullptr, residue = nullptr; }
    void RegisterAtom(ExAtom* atom);
    bool MakeConectBonds(int a, int b);
    // Whether one model holds atoms of both serial numbers.
    bool HoldsPair(int a, int b) const;
    bool HoldsSerial(int a) const;
    bool IsBonded(const ExGroup* model, const ExAtom* a, const ExAtom* b) const;

private:
    struct ModelTables {
        explicit ModelTables(ExMacroMol* of) : model(of) {}
        // The first atom of the serial number; adds it unless the number is taken.
        void Add(int serial, ExAtom* atom);
        ExAtom* Find(int serial) const;

        ExMacroMol* model;
        // Atoms by serial number: in file order while the serials ascend, as they do in nearly every file
        // (found by binary search), moved into the hash table at the first serial that does not.
        std::vector<std::pair<int, ExAtom*>> ascending;
        std::unordered_map<int, ExAtom*> serials;
        bool hashed = false;
        std::unordered_set<std::int64_t> bonded;
        // The bond of each pair CONECT records made, and how often each atom lists each partner: an entry
        // repeated two or three times makes the bond double or triple, as peers write them.
        std::unordered_map<std::int64_t, ExBond*> bondOfPair;
        std::unordered_map<std::int64_t, int> listings;
    };
    ModelTables* TablesOf(const ExGroup* model);
    const ModelTables* TablesOf(const ExGroup* model) const;

    PDBReader& reader;
    ExMacroMol& target;
    ExChain* chain = nullptr;
    ExGroup* residue = nullptr;
    char solventChain = ' '; // the chain identifier of the record that made the current solvent residue
    ExMacroMol* model;
    std::vector<std::unique_ptr<ModelTables>> tables; // the target first, then models in order
    mutable const ModelTables* lastTables = nullptr;
};

class PDBReader : public ExReader {
public:
    explicit PDBReader(std::istream& input) : ExReader(input) {}

    ExMacroMol* Read(ExMacroMol* target) override;

    // Element number of an atom record (0 when undetermined): the one rule of hv::ElementOfAtomRecord.
    static int DeduceElement(const std::string& atomName, const std::string& elementField,
                             const std::string& residueName);

    // Residue bonding by templates, links between consecutive residues and chain-break markers.
    bool BondResidues(ExGroup& group);
    bool BondResidueByTemplate(ExGroup& residue, ExGroup& model);
    // A new bond between the two residues (not yet added to a group); null when none is made. `linked` is
    // set when the pair is bonded already (a CONECT record) or a new bond is returned. `firstAlias` is the
    // first atom's other name, looked for where the first name is missing.
    ExBond* LinkResidues(ExGroup& model, ExGroup& previous, ExGroup& current, const char* firstName,
                         const char* secondName, double limit, bool& linked,
                         const char* firstAlias = nullptr);
    // Hetero groups that no residue template covers (ligands, not water): a group without bonds is bonded by
    // distance, and a group whose bonds are all single (CONECT records that list each bond once, or the
    // distance bonds) takes its bond orders and charges from its geometry, as structures read from
    // coordinates alone do.
    void OrderLigandBonds(ExGroup& group);
    static ExAtom* FindTemplateAtom(const ExAtomKeys& keys, std::string_view key);
    static ExAtom* FindHydrogenParent(const ExAtomKeys& keys, const ExAtom& hydrogen, bool nucleotide);
    // The atom of exactly that key; null when none.
    static ExAtom* FindExact(const ExAtomKeys& keys, std::string_view key);

    void AddMessage(std::string_view line) { messageLog.append(line).push_back('\n'); }

private:
    friend class PDBReadState;

    // Gives every group of the subtree whose atom records were of the other kind than its name gives (a
    // ligand as ATOM records) that kind as a named value, before MODRES records rename any residue.
    void KeepRecordKinds(ExGroup& group);
    bool ReadAtom(std::string_view line, bool hetero);
    ExGroup* AlternateGroup(ExGroup& residue, char altLoc, char chainId);
    void ReadConect(std::string_view line);
    void ReadModres(std::string_view line);
    void ReadHelix(std::string_view line);
    void ReadSheet(std::string_view line);
    // False, with a warning, for a segment whose ends lie in different chains.
    bool KeepSegment(const PDBSegmentRecord& record);
    void ReadHeader(std::string_view line);
    void AddHeaderValue(const std::string& name, std::string_view text);

    void ApplyModifiedResidues();
    void MergeAlternateLocations();
    // Logs every atom the element rule left without an element (NMR pseudo-atoms aside).
    void ResolveUnknownElements(ExGroup& group);
    void ApplySecondaryStructure();
    void MarkSecondaryStructure(ExGroup& model, const PDBSegmentRecord& record, char code);
    void DissolveBlankChains();
    // The target's models in child order, then the target.
    std::vector<ExGroup*> ModelsThenTarget() const;

    std::unique_ptr<PDBReadState> state;
    std::map<std::string, std::vector<PDBStrandRecord>> sheets;
    std::vector<PDBHelixRecord> helices;
    std::vector<PDBModresRecord> modifiedResidues;
    std::vector<ExGroup*> alternateGroups;
    // DeduceElement's answers by atom name, element field and residue name (nine characters and a zero), in
    // an open-addressed table: a protein repeats few of them, and a look-up makes no key text.
    struct ElementKey {
        static constexpr std::size_t kSize = 10;
        std::uint64_t head = 0;
        std::uint16_t tail = 0;
        ElementKey() = default;
        explicit ElementKey(const char* text) {
            std::memcpy(&head, text, 8);
            std::memcpy(&tail, text + 8, 2);
        }
        bool operator==(const ElementKey& other) const { return head == other.head && tail == other.tail; }
    };
    struct ElementKeyHash {
        std::size_t operator()(const ElementKey& key) const {
            const std::uint64_t mixed = key.head * 0x9E3779B97F4A7C15ull + key.tail * 0xC2B2AE3D27D4EB4Full;
            return static_cast<std::size_t>(mixed ^ (mixed >> 29));
        }
    };
    using ElementAnswers = OpenTable<ElementKey, int, ElementKeyHash>;
    ElementAnswers elementOfFields;
    // One step of a residue's bonding walk: ',' starts a path at the atom of the key, '-' and '=' bond the
    // path's atom to it by a single or double bond; any other character stops the read as an error.
    struct TemplateStep {
        char op;
        char key[3];             // blank-padded
        std::uint32_t code;      // ExAtomKeyCode of the key
        std::uint32_t aliasCode; // of the name current files give a nucleotide's atom; 0 when none
        std::string_view Key() const { return std::string_view(key, 3); }
    };
    // The walk of a template row (its backbone, then its topology), made on the row's first use in the read.
    const std::vector<TemplateStep>& TemplateStepsOf(const ResidueTemplate& row);
    // FindResidueTemplate of a residue name, asked once in the read for each name.
    const ResidueTemplate* ResidueTemplateOf(const std::string& residueName);
    // FindTemplateAtom of a step's key.
    static ExAtom* FindStepAtom(const ExAtomKeys& keys, const TemplateStep& step);
    std::unordered_map<const ResidueTemplate*, std::vector<TemplateStep>> templateSteps;
    std::unordered_map<std::uint32_t, const ResidueTemplate*> templateOfName;
    ExAtomKeys templateKeys;
    std::vector<ExAtom*> templateHydrogens;
};
