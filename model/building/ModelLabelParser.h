// The typed-label parser: a label such as CH3, NH4+, (CH2)3CH3 or a substructure name such as Ph becomes a
// tree of AtomBranch nodes, one per element atom, a group per parenthesised part or atom written with its
// hydrogens, and a substructure node per substructure name. Every node carries the bonds its atoms can
// still make; the label builder makes atoms and bonds from the tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parameters/IqvReader.h"
#include "platform/ErrorCodes.h"

#include <vector>

#include "hvutil/Point3D.h"

class Atom;
class ConnectionTable;
class ISubstructureModel;
class ModelFragment;
struct AtomTypeEntry;

class AtomBranch {
public:
    AtomBranch() = default;
    AtomBranch(const AtomBranch&) = delete;
    AtomBranch& operator=(const AtomBranch&) = delete;
    // Destroys the child list, each child with its own children.
    virtual ~AtomBranch();

    int CountChildren() const;
    // A deep copy of every field but atomIndex; a substructure node gets fresh placeholders.
    AtomBranch* Clone() const;
    // One empty placeholder child per atom of the substructure.
    void CreateAtomPlaceholders();
    // The symbol, with the element's valence as both valences.
    void SetElement(const std::string& symbol);

    AtomBranch* next = nullptr;
    AtomBranch* firstChild = nullptr;
    AtomBranch* parent = nullptr; // set on a substructure node's placeholders
    std::int32_t childCount = 0;
    std::int8_t valence = 0;
    std::int8_t freeValence = 0;
    std::int32_t charge = 0;
    bool isSubstructure = false;
    std::string symbol;
    const AtomTypeEntry* atomType = nullptr;
    std::int32_t atomIndex = -1;
    std::int32_t nextFirstAttachment = 0;
    std::int32_t nextLastAttachment = 0;
    ISubstructureModel* substructure = nullptr; // belongs to the substructure table
    std::string substructureName;
    std::uint8_t colour[3] = {127, 127, 127};
};

// Destroys every node of a sibling list and sets the head to null.
void FreeBranchList(AtomBranch*& head);

namespace label {

// Longest label text accepted, in bytes.
constexpr std::size_t kMaxLabelBytes = 1024;
// Largest multiplier after a token.
constexpr int kMaxMultiplier = 1024;
// Most atoms one label may stand for: nested multipliers would otherwise grow without bound, and the
// building order of a label's atoms costs time that grows with the square of their number (10,000 atoms
// build in seconds).
constexpr std::int64_t kMaxLabelAtoms = 10000;

// En and em dash (0x96, 0x97) become "-", line breaks become nested branches (a break before a line that
// starts with a sign is removed). 8 for a text over kMaxLabelBytes (an empty text is left as it is).
ErrCode PrepareLabelText(std::string& text);

// The element symbol at the start of the text: an ASCII letter, with a following lower-case letter when
// the two are an element of the element table.
bool ReadElementSymbol(std::string_view text, std::string& symbol);
// A charge at the start: a sign, an optional size, then further signs adding or taking away 1. Gives the
// length read.
bool ReadCharge(std::string_view text, int& charge, std::size_t& length);
// An element written with its hydrogens (CH3, NH4+, H2N, OH-).
bool ReadAtomToken(std::string_view text, std::size_t& length, std::string& symbol, int& charge,
                   int& hydrogens);
// The index just past the parenthesis closing the one at index 0, or -1.
int FindMatchingParenthesis(std::string_view text);
// A substructure name found at the start of a label: its length, the entry's structure (null when its
// stored model cannot be read), the name and the colour (red in the low byte; kNoCellColour for none).
struct SubstructureMatch {
    std::size_t length = 0;
    ISubstructureModel* structure = nullptr;
    std::string name;
    std::int32_t colour = kNoCellColour;
};
// The substructure table lives above the model; the force-field library installs its lookup of the longest
// name that begins a text (the whole text first). Without one no label names a substructure.
using SubstructureFinder = bool (*)(std::string_view text, SubstructureMatch& match);
void SetSubstructureFinder(SubstructureFinder finder);
bool FindSubstructure(std::string_view text, SubstructureMatch& match);

// The bonds the element makes above `bound` (1 for H, 2 for O, 3 for N, 4 for C; others by their building
// types), and the change a charge brings to it.
int GetValence(const std::string& symbol, int bound);
int GetChargeValenceShift(const std::string& symbol, int charge);

// Parses a prepared text into a sibling list (null for an empty text) and the number of atoms it stands
// for. On failure the list is null and the error is returned: a message naming the text that cannot be
// read ('XEvt'), 1 for a multiplier above kMaxMultiplier, or a message when the label stands for more
// than kMaxLabelAtoms atoms.
ErrCode ParseLabel(std::string_view text, AtomBranch*& head, std::int64_t& count);

} // namespace label

class ModelLabelParser {
public:
    explicit ModelLabelParser(ConnectionTable& model) : model_(model) {}
    virtual ~ModelLabelParser() = default;

    // Whether the label would build at least one atom.
    bool IsValidLabel(std::string text) const;
    ConnectionTable& GetModel() const { return model_; }

    // Builds the label's atoms and bonds after the model's atoms, in the label's fragment (made on the
    // first build of this parser). `replaced` are the atoms the label takes the place of (may be empty):
    // their bonds to the other atoms are removed and made again from the label's atoms, the label's first
    // atom takes the first replaced atom's serial number and stands for it; the replaced atoms stay for the
    // caller to remove. `position` is where that atom goes; it receives the offset the new atoms moved by.
    // Errors: 8 for a text over 1024 bytes, the parser's errors, 1 when a bond cannot be made, the stored
    // error 13 for a substructure coordinate outside -2000 to 2000, 'Cncl' when the check of a label that
    // fell apart is cancelled.
    ErrCode BuildFromLabel(const std::vector<Atom*>& replaced, std::string text, Point3D& position);

private:
    ConnectionTable& model_;
    ModelFragment* labelFragment_ = nullptr;
};
