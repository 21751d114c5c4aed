// The typed-label parser over arbitrary text, with a small element table and one substructure: every label
// either fails with an error or parses into a tree that stands for as many atoms as it says, never more
// than the parser's bound; validation agrees with the parse.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/building/ModelLabelParser.h"
#include "model/containers/ViewableModel.h"
#include "model/standins/SubstructureModel.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"

namespace {

// A ring of six atoms with one attachment point, enough for the parser's substructure nodes.
class SixRing : public ISubstructureModel {
public:
    // The lists agree with the fixed answers below: six symbols and six positions for GetNumAtoms,
    // one attachment for GetAttachmentValence. The bond list stays empty, as GetNumBonds says.
    SixRing() : symbols(6, "C"), positions(6), attachments{{0, 1, 0}} {}
    bool ReadFromStream(std::istream&) override { return false; }
    bool WriteToStream(std::ostream&) const override { return false; }
    void ReadElement(const PLXObject&) override {}
    int GetNumAtoms() const override { return 6; }
    int GetNumBonds() const override { return 0; }
    int GetAttachmentValence() const override { return 1; }
    std::vector<std::string>& GetAtomSymbols() override { return symbols; }
    std::vector<Point3D>& GetAtomPositions() override { return positions; }
    std::vector<AttachmentCoordinates>& GetAttachmentCoordinates() override { return coordinates; }
    std::vector<SubstructureBond>& GetBonds() override { return bonds; }
    std::vector<AttachmentPoint>& GetAttachmentPoints() override { return attachments; }
    std::vector<AtomCharge>& GetAtomCharges() override { return charges; }
    void Clear() override {}

    std::vector<std::string> symbols;
    std::vector<Point3D> positions;
    std::vector<AttachmentCoordinates> coordinates;
    std::vector<SubstructureBond> bonds;
    std::vector<AttachmentPoint> attachments;
    std::vector<AtomCharge> charges;
};

// Lives at file scope because FindRing hands out its address, and CountAtoms later follows a
// tree's substructure pointers.
SixRing gRing;

// Both names are tried without stopping at the first hit, so the longer one must come last to win:
// "Phe" matches "Ph" and is then overwritten with length 3, while "Phx" stays at 2. The answer is
// taken from match.length, so match has to arrive with length 0.
bool FindRing(std::string_view text, label::SubstructureMatch& match) {
    for (const char* name : {"Ph", "Phe"}) {
        const std::string_view n(name);
        if (text.substr(0, n.size()) == n) {
            match.length = n.size();
            match.name = name;
            match.structure = &gRing;
        }
    }
    return match.length > 0;
}

void Install() {
    // Static because gElementTable keeps its address after this function returns.
    static CqvTblElement table("(fuzz table)");
    std::string xml = "<?xml version=\"1.0\"?>\n<XmlTable version=\"1\"><data_dict><column label=\"Symbol\"/>"
                      "<column label=\"Cov_Rad\"/><column label=\"Color\"/><column label=\"Atomic_Number\"/>"
                      "</data_dict><row_data>";
    // Numbers the rows in list order, 1 to 16, so these are not the real atomic numbers: B gets 4
    // and C gets 5.
    int number = 1;
    for (const char* symbol :
         {"H", "He", "Li", "B", "C", "N", "O", "F", "Na", "P", "S", "Cl", "Co", "Br", "I", "Ac"})
        xml += std::string("<row><Symbol>") + symbol +
               "</Symbol><Cov_Rad>1</Cov_Rad><Color></Color><Atomic_Number>" + std::to_string(number++) +
               "</Atomic_Number></row>";
    xml += "</row_data></XmlTable>\n";
    std::istringstream in(xml);
    int rows = 0;
    table.ReadDocument(in, rows);
    gElementTable = &table;
    label::SetSubstructureFinder(FindRing);
}

// Atoms of a tree: leaves and substructure placeholders.
std::int64_t CountAtoms(const AtomBranch* node) {
    std::int64_t n = 0;
    // Walks siblings in the loop and children by recursion. A node with children adds only what
    // they add, and a childless node with an empty symbol adds nothing. Two leaves under one node,
    // followed by a ring placeholder, give 2 + 6 = 8; a null list gives 0.
    for (; node; node = node->next) {
        if (node->isSubstructure)
            n += node->substructure->GetNumAtoms();
        else if (node->firstChild)
            n += CountAtoms(node->firstChild);
        else if (!node->symbol.empty())
            n += 1;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initializer runs Install once per process, before the first label is parsed.
    static const bool installed = (Install(), true);
    (void)installed;
    const std::string original(reinterpret_cast<const char*>(data), size);
    // Preparation works on this copy, since IsValidLabel below must be given the text as it came
    // in.
    std::string text = original;
    // Preparation may refuse a text only for being longer than kMaxLabelBytes; refusing a shorter
    // one is a failure.
    if (label::PrepareLabelText(text) != 0) {
        if (size <= label::kMaxLabelBytes) __builtin_trap();
        return 0;
    }
    AtomBranch* head = nullptr;
    std::int64_t count = 0;
    // A failed parse must hand back no tree and a count of 0. A successful one must stay within
    // kMaxLabelAtoms and report the number that CountAtoms finds independently.
    const ErrCode err = label::ParseLabel(text, head, count);
    if (err != 0 && (head || count != 0)) __builtin_trap();
    if (err == 0 && (count > label::kMaxLabelAtoms || CountAtoms(head) != count)) __builtin_trap();
    FreeBranchList(head);
    ViewableModel model;
    // Validation is stricter than parsing: an empty text, or one that parses to no atoms, must be
    // reported as not valid.
    if (ModelLabelParser(model).IsValidLabel(original) != (err == 0 && count >= 1 && !original.empty()))
        __builtin_trap();
    return 0;
}
