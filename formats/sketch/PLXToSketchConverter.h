// The state of one conversion of an exchange document into a sketch, shared by the document level
// (opening records, reaction lists, constraint groups, bracketed groups, arrows, R-group layout), the
// container walk, the node conversion, the bond, text and R-logic converters and the shapes and 3D step.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/sketch/MDLSketchEditText.h"
#include "formats/sketch/MDLSketchObj.h"

class PLXArrow;
class PLXBond;
class PLXBracketedGroup;
class PLXChemicalProperty;
class PLXDocument;
class PLXFragment;
class PLXGraphicObject;
class PLXNode;
class PLXObject;
class PLXPage;
class PLXRLogic;
class PLXText;

// One sketch level: the record whose children receive its objects, its "$Totobjs:" count, and its maps
// between exchange IDs and object numbers.
struct SketchLevel {
    MDLSketchObj* target = nullptr;
    MDLSketchWord* counter = nullptr;
    std::map<std::uint32_t, std::int32_t> idToNum;
    std::map<std::int32_t, MDLSketchObj*> numToObj;

    // The object number of an exchange ID, or -1.
    std::int32_t Number(std::uint32_t id) const {
        const auto found = idToNum.find(id);
        return found == idToNum.end() ? -1 : found->second;
    }
};

class PLXToSketchConverter {
public:
    PLXToSketchConverter(const PLXObject& source, MDLSketchFile& sketch);

    // ---- Document level ----
    void ConvertConstraintGroups();
    void CollectConstraintFragments(const PLXObject& object, std::vector<const PLXObject*>& fragments,
                                    std::set<const PLXObject*>& visiting) const;
    void ConvertBracketedGroup(MDLSketchObj& target, const PLXObject& container,
                               const PLXBracketedGroup& group, MDLSketchWord* count, std::int32_t nestLevel);
    void ConvertCrossingSGroup(SketchLevel& level, const PLXBracketedGroup& group, std::int32_t nestLevel);
    void ConvertArrow(SketchLevel& level, const PLXArrow& arrow);
    std::int32_t RegisterRGroup(std::uint32_t id, MDLSketchObj* target);
    static void AddDefaultRxnAtch(MDLSketchObj& record);

    // ---- Containers and nodes ----
    void ConvertContainer(const PLXObject& container, SketchLevel& level, bool nested,
                          const std::set<const PLXObject*>* restrictTo);
    bool ConvertNode(const PLXNode& node, MDLSketchObj& atom, const PLXObject& container,
                     std::vector<std::pair<const PLXFragment*, MDLSketchObj*>>& nicknameFragments,
                     std::vector<const PLXNode*>& connectionPoints);

    // ---- Bonds, texts and R-logic ----
    bool ConvertBond(const PLXBond& bond, MDLSketchObj& object, SketchLevel& level);
    void ConvertText(MDLSketchObj& object, const PLXText& text);
    void ConvertRLogic(MDLSketchObj& object, const PLXRLogic& logic);

    // ---- Shapes and 3D ----
    void ConvertShape(SketchLevel& level, const PLXObject& shape);
    void Convert3DQueries(SketchLevel& level, const std::set<const PLXObject*>* restrictTo);

    // ---- Shared ----
    // Appends an object record to the level and gives it the next object number (with an ID entry when
    // `id` is not 0).
    MDLSketchObj* Register(SketchLevel& level, std::unique_ptr<MDLSketchObj> object, std::uint32_t id = 0);
    // A new nested level: "$BegSketch:" with a "$Totobjs:" of 0.
    std::unique_ptr<MDLSketchObj> NewLevel(SketchLevel& level);
    // The document's colour at an index as a sketch colour record; an index outside the table gives black.
    std::unique_ptr<MDLSketchColor> ColorRecord(std::int32_t typeCode, std::uint32_t index) const;
    std::string FontName(std::uint16_t id) const;
    // The caret rule: where a label attaches, by its only text's justification.
    static std::string CaretLabel(const PLXNode& node, std::string label);

    const PLXDocument& Document() const { return *m_document; }
    const PLXPage& Page() const { return *m_page; }
    bool IsReactionComponent(std::uint32_t id) const;

    std::vector<std::int32_t> reactionComponents;
    std::map<std::uint32_t, std::int32_t> atomMapNumbers;
    std::map<std::string, std::int32_t> rgroupLabels;
    std::vector<MDLSketchObj*> rgroupBlocks;
    std::set<std::uint32_t> consumedGraphics;
    std::set<std::uint32_t> convertedFragments;
    std::map<std::uint32_t, const PLXChemicalProperty*> chemicalProperties;

    MDLSketchFile& sketch;
    MDLSketchWord* objectCount = nullptr;

private:
    struct RGroupTarget {
        std::int32_t number = 0; // fixed when the ID is first registered
        MDLSketchObj* target = nullptr;
    };

    void MakeOpeningRecords();
    void CollectReactions();
    void ChainRGroupMembers();
    void LayOutRGroups();
    std::unique_ptr<MDLSketchObj> SGroupShell() const;
    std::unique_ptr<MDLSketchObj> DataSGroupFor(const std::set<std::uint32_t>& bracketGraphics,
                                                std::int32_t basis);
    void FitWordRange();

    const PLXDocument* m_document = nullptr;
    const PLXPage* m_page = nullptr;
    std::map<std::uint32_t, RGroupTarget> m_rgroupTargets;
};

// The absolute value of a node's integer charge and its sign.
inline std::int32_t SketchIntegerCharge(std::int32_t charge) {
    return charge >> 24;
}

// Record constructors of the converters.
inline std::unique_ptr<MDLSketchObj> NewSketchObject(std::int32_t kind) {
    return std::make_unique<MDLSketchObjObj>(3, kind);
}
inline std::unique_ptr<MDLSketchObj> NewSketchByte(std::int32_t code, std::int32_t value) {
    return std::make_unique<MDLSketchByte>(code, value);
}
inline std::unique_ptr<MDLSketchObj> NewSketchWord(std::int32_t code, std::int32_t value) {
    return std::make_unique<MDLSketchWord>(code, value);
}
inline std::unique_ptr<MDLSketchObj> NewSketchString(std::int32_t code, std::string text) {
    return std::make_unique<MDLSketchString>(0, code, std::move(text));
}
inline std::unique_ptr<MDLSketchObj> NewSketchPlain(std::int32_t code) {
    return std::make_unique<MDLSketchObj>(code);
}
// A graphic object's line width in sketch units: its own, else the document's, else 10.
double SketchLineWidth(const PLXGraphicObject& object, const PLXDocument& document);
