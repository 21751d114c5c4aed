// The intermediate form of one MDL connection table (counts, atom and bond records and the optional
// blocks: stext, R-group logic, S-groups, 3D features, collections) and the molfile built on it. Every MDL
// reader fills one, every MDL writer reads one, and the converters turn it into an exchange document or a
// core molecule and back. The records are plain data.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <iosfwd>

class TextLineReader;
class MDLConnTab;
class MDLToPLXConverter;
class PLXDocument;
class PLXPage;
class mkMolecule;

// Keys of the atom-atom map collector of the exchange conversion: map number to the nodes carrying it.
using MDLAtomMapCollector = std::map<std::int32_t, std::vector<std::uint32_t>>;

struct MDLAtom {
    std::int32_t m_number = 0;
    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    std::string m_symbol; // element or special symbol; empty for an atom that carries an atom list
    std::int32_t m_isotope = 0;
    std::int32_t m_charge = 0;
    std::int32_t m_radical = 0; // 0 none, 1 singlet, 2 doublet, 3 triplet
    std::int32_t m_parity = 0;
    // Query hydrogen count, one form throughout: 0 not specified, -1 no hydrogens, n (1 to 5) n hydrogens.
    // The V2000 writer turns it into its column code (1 none, n + 1 for n).
    std::int32_t m_hCount = 0;
    std::int32_t m_valence = 0; // 0 none, 1 to 14 that valence, 15 zero valence
    std::int32_t m_ringBondCount = 0;
    std::int32_t m_substCount = 0;
    bool m_unsaturated = false;
    bool m_stereoCare = false;
    bool m_h0 = false;
    std::int32_t m_rxnRole = 2;
    std::int32_t m_rxnComponent = 0;
    std::int32_t m_atomMap = 0;
    std::int32_t m_invRet = 0;
    bool m_exactChange = false;
    bool m_listExclusive = false;
    std::vector<std::int32_t> m_atomList;
    std::string m_alias;
    std::string m_value;
    std::int32_t m_linkRepeat = 1;
    std::int32_t m_linkNeighbor1 = 0, m_linkNeighbor2 = 0;
    std::int32_t m_attachPoint = 0;               // 0 none, 1 first, 2 second, 3 both
    std::int32_t m_attachOrderCount = 0;          // pairs read into m_attachOrder
    std::int32_t m_attachOrder[4] = {0, 0, 0, 0}; // (neighbour, id) of the first and second attachment
    std::int32_t m_rgroup = 0;
    // Maker extension fields.
    std::vector<std::int32_t> m_chargeList;
    bool m_anyCharge = false;
    std::int32_t m_atomStereoExt = -1;
    std::int32_t m_hCountRange[2] = {-1, -1};
    std::int32_t m_substCountRange[2] = {-1, -1};
    std::int32_t m_linkRange[2] = {-1, -1};
    std::vector<std::int32_t> m_varAttach;  // 0-based core atom indices
    std::vector<std::int32_t> m_delocAtoms; // 0-based core bond indices
    std::vector<std::int32_t> m_bondRefs;   // 1-based numbers of the bonds at this atom

    // Reads one V2000 atom line into this record, which must be fresh (default-made), numbering it
    // `number`; warnings go to the table.
    void ReadV2000(TextLineReader& reader, std::int32_t number, MDLConnTab& table);
};

struct MDLBond {
    std::int32_t m_number = 0;
    std::int32_t m_atom1 = 0, m_atom2 = 0;
    std::int32_t m_type = 0;   // 1 single ... 8 any; 9 dative (V3000 only)
    std::int32_t m_stereo = 0; // V2000 code
    std::int32_t m_topology = 0;
    std::int32_t m_rxnCenter = 0;
    bool m_stereoCare = false;
    std::vector<std::int32_t> m_orderList;
    std::int32_t m_stereoExt = -1;
    std::int32_t m_bondStereoExt = -1;
    // A bond to an atom the table lacks: noted, and dropped when the table is complete.
    bool m_leftOut = false;

    // Reads one V2000 bond line and records the bond in its atoms' bond lists.
    void ReadV2000(TextLineReader& reader, std::int32_t number, MDLConnTab& table);
};

struct MDLSText {
    double m_x = 0.0, m_y = 0.0;
    std::string m_text;

    // Reads the position line of an entry and skips its text line.
    void ReadV2000(TextLineReader& reader);
};

struct MDLRGroupLogic {
    std::int32_t m_rgroup = 0;
    std::int32_t m_ifThen = 0;
    bool m_restH = false;
    std::string m_occurrence;
};

struct MDLBondVector {
    std::int32_t m_bond = 0;
    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
};

// S-group type codes.
enum MDLSGroupType : std::int32_t {
    kSGroupSUP = 0,
    kSGroupMUL,
    kSGroupSRU,
    kSGroupMON,
    kSGroupMER,
    kSGroupCOP,
    kSGroupCRO,
    kSGroupMOD,
    kSGroupGRA,
    kSGroupCOM,
    kSGroupMIX,
    kSGroupFOR,
    kSGroupDAT,
    kSGroupANY,
    kSGroupGEN,
};

struct MDLSGroup {
    // `type` must be a name of the S-group table; another raises the runtime error "unexpected code".
    MDLSGroup(std::int32_t number, const std::string& type);

    std::int32_t m_number;
    std::int32_t m_type;
    std::int32_t m_subtype = 0;
    std::int32_t m_label = 0;
    std::int32_t m_connect = 1; // 0 head-to-head, 1 head-to-tail, 2 either/unknown
    bool m_expanded = false;
    std::vector<std::int32_t> m_atoms;
    std::vector<std::int32_t> m_bonds;
    std::vector<std::int32_t> m_parentAtoms;
    std::string m_subscript;
    std::int32_t m_crossing[4] = {0, 0, 0, 0};
    std::vector<double> m_brackets; // x1 y1 x2 y2 per bracket
    std::vector<MDLBondVector> m_bondVectors;
    std::string m_fieldName;
    char m_fieldType = ' ';
    std::string m_fieldUnits;
    std::string m_queryType;
    std::string m_queryOp;
    double m_dispX = 0.0, m_dispY = 0.0;
    bool m_detached = false;
    bool m_relative = false;
    bool m_showUnits = false;
    std::int32_t m_dispChars = 0;
    char m_tagChar = ' ';
    char m_daspPos = '\0';
    std::vector<std::string> m_data;
    std::int32_t m_parent = 0;
    std::int32_t m_component = 0;
    std::int32_t m_bracketStyle = 0;
    std::string m_class = " ";
};

struct MDL3DFeature {
    std::int32_t m_type = 0; // -1 to -17
    std::int32_t m_color = 0;
    std::string m_name;
    std::string m_comment;
    std::vector<std::int32_t> m_basis;
    double m_value1 = 0.0, m_value2 = 0.0;
    bool m_unconnectedOk = false;
};

struct MDLCollection {
    std::string m_name;
    std::set<std::int32_t> m_atomSet, m_bondSet, m_sgroupSet, m_objectSet;
    std::set<std::string> m_memberNames, m_rgroupNames;

    // A V3000 list value: the count first (skipped), then the entries up to the first that is no number.
    static void AddNumbers(const std::string& text, std::set<std::int32_t>& set);
    static void AddNames(const std::string& text, std::set<std::string>& set);
};

class MDLConnTab {
public:
    explicit MDLConnTab(bool labelCarbons);
    MDLConnTab(const MDLConnTab&) = default;
    MDLConnTab& operator=(const MDLConnTab&) = default;
    virtual ~MDLConnTab();

    virtual void SetOutputVersion(int version) { m_version = version; }
    virtual void VisitRGroups(MDLToPLXConverter& converter) const;
    virtual bool ShouldLabelCarbons() const { return m_labelCarbons; }
    // Told about every value a reader replaced; does nothing unless a caller overrides it.
    virtual void ReportWarning(const std::string& message, std::int32_t lineNumber,
                               const std::string& lineText);

    // Reference checks against the counts: ffTextError with the reader's line.
    void CheckAtomNumber(std::int32_t n, const TextLineReader& reader) const;
    // Whether the bond of the reader's line names an atom number the table lacks; when it does, the bond
    // is marked left out and the read notes it with the line. A bond from an atom to itself is refused.
    bool LeavesOutBond(MDLBond& bond, const TextLineReader& reader);
    // Takes the bonds marked left out out of the table, numbering the others on and renumbering every
    // reference to them (atoms' bond lists, S-groups, collections).
    void DropLeftOutBonds();
    void CheckBondNumber(std::int32_t n, const TextLineReader& reader) const;
    MDLSGroup& FindSGroup(std::int32_t number, const TextLineReader& reader);
    // The record of number n, or a shared empty record for a number outside the counts.
    MDLAtom& AtomByNumber(std::int32_t n);
    MDLBond& BondByNumber(std::int32_t n);
    const MDLAtom& AtomByNumber(std::int32_t n) const;
    const MDLBond& BondByNumber(std::int32_t n) const;
    // Gives isolated plain carbons the alias "CH4" and allene centres the alias "C".
    void LabelCarbons();

    // Reading (molfile readers).
    void ReadV2000(TextLineReader& reader);
    void ReadV3000(TextLineReader& reader);
    // With `lineRead` the reader's current line is the block's first line.
    void ReadPropertyBlock(TextLineReader& reader, bool lineRead = false);
    // False when the line read is a property line: the lists are then given by "M  ALS" lines.
    bool ReadAtomListLine(TextLineReader& reader);
    void Read3DFeatures(TextLineReader& reader, std::int32_t count);
    void ReadMakerLine(TextLineReader& reader, const std::string& line);

    // Writing: the connection table from the counts line through "M  END" (V2000), or from
    // "M  V30 BEGIN CTAB" through "M  V30 END CTAB" (V3000). Errors: ffTextError with line -1.
    std::string WriteV2000(std::uint32_t options) const;
    std::string WriteV3000(std::uint32_t options) const;

    // The table as a new fragment of the page; the counter numbers every object made.
    void ToPLXFragment(PLXPage& page, std::uint32_t& idCounter, MDLAtomMapCollector* collector) const;

    double m_bondLength = 30.0;
    std::int32_t m_atomCount = 0;
    std::int32_t m_bondCount = 0;
    std::int32_t m_atomListCount = 0;
    bool m_chiral = false;
    std::int32_t m_stextCount = 0; // V3000: the S-group count of the COUNTS line
    std::int32_t m_componentCount = 0;
    std::int32_t m_reactantCount = 0;
    std::int32_t m_productCount = 0;
    std::int32_t m_intermediateCount = 0;
    std::int32_t m_version = 1; // read: 0 none, 1 V2000, 2 V3000; write: 2 V3000, else V2000
    bool m_endSeen = false;
    std::vector<MDLAtom> m_atoms;
    std::vector<MDLBond> m_bonds;
    std::vector<MDLSText> m_stexts;
    std::vector<MDLRGroupLogic> m_rgroupLogic;
    std::vector<MDLSGroup> m_sgroups;
    std::vector<MDL3DFeature> m_features3D;
    std::vector<MDLCollection> m_collections;
    std::map<std::int32_t, std::int32_t> m_featureIndex;
    bool m_placeAtOrigin = true;
    bool m_labelCarbons;
    // What the read left out of the file, each with its line (ReadNote): bonds to atoms it lacks.
    std::vector<std::string> m_notes;
};

class MDLMolFile : public MDLConnTab {
public:
    explicit MDLMolFile(bool labelCarbons);
    // Reads a molfile or RG file from the stream; errors propagate.
    MDLMolFile(std::istream& stream, bool labelCarbons, char lineEnd);
    // A molfile object filled from a core molecule or reaction for writing.
    static MDLMolFile FromMolecule(const mkMolecule& molecule);

    void SetOutputVersion(int version) override;
    void VisitRGroups(MDLToPLXConverter& converter) const override;

    void ReadText(TextLineReader& reader);
    // The whole file: V3000 molfile for version 2, else an RG file when there are R-groups, else a V2000
    // molfile; a table that V2000 cannot hold (more than 999 atoms or bonds, a value too wide for its
    // column, a dative bond, an atom list of more than five elements) is written as a V3000 molfile.
    std::string WriteText(std::uint32_t options) const;
    // A new document with one page holding the table as a fragment; owned by the caller.
    PLXDocument* ToPLXDocument() const;
    std::string WriteV3000File(std::uint32_t options) const;
    std::string WriteRGFile(std::uint32_t options) const;

    std::string m_name;
    std::string m_programLine;
    std::string m_comment;
    bool m_has3D = false;
    std::vector<std::vector<MDLConnTab>> m_rgroups; // list n-1: the member tables of R-group n
};

// The bond type of a coordinate (dative) bond, from the first atom to the second: V3000 only.
inline constexpr std::int32_t kMDLBondDative = 9;

// Option bits of the V2000 writer.
inline constexpr std::uint32_t kMDLWriteSGroups = 0x002;
inline constexpr std::uint32_t kMDLWriteRGroups = 0x004;
inline constexpr std::uint32_t kMDLWrite3D = 0x008;
inline constexpr std::uint32_t kMDLWriteReactionColumns = 0x010;
inline constexpr std::uint32_t kMDLWriteMapColumns = 0x020;
inline constexpr std::uint32_t kMDLWriteQuery = 0x040;
inline constexpr std::uint32_t kMDLWriteExtensions = 0x080;
inline constexpr std::uint32_t kMDLWriteNoHCount = 0x100;
// The option word of the molfile export.
inline constexpr std::uint32_t kMDLExportOptions = 0x5F;

// Appends `count` integers read from consecutive fields of `width` starting at `offset`.
void AddCountedFields(std::vector<std::int32_t>& out, std::int32_t count, const std::string& line,
                      std::size_t width, std::size_t offset);

// S-group names.
std::int32_t MDLSGroupTypeCode(const std::string& name);
std::int32_t MDLSGroupSubtypeCode(const std::string& name);
const char* MDLSGroupTypeName(std::int32_t code);
bool MDLSGroupHasAtom(const MDLSGroup& group, std::int32_t atom);
bool MDLSGroupLess(const MDLSGroup& a, const MDLSGroup& b);
// Sum of the bond orders at an atom (double 2, triple 3, aromatic 1.5, others 1).
double MDLAtomBondOrderSum(const MDLConnTab& table, const MDLAtom& atom);
// The label without its formatting codes (\s, \S, \n and the first "^").
std::string StripLabelFormatting(const std::string& text);
// Appends the numbers of a maker number list ("1,3-5", "empty", negative numbers); "Bad format" otherwise.
void ParseMakerIntList(const std::string& text, std::vector<std::int32_t>& out);
