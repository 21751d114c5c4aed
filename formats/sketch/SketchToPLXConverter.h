// The state of one conversion of a sketch into an exchange document, shared by the structure walk, the
// text and graphics operations, the label pass and the S-group and 3D steps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/drawing/PLXDocument.h"
#include "formats/sketch/MDLSketchEditText.h"
#include "formats/sketch/MDLSketchObj.h"

class PLXArrow;
class PLXCurve;
class PLXGraphic;
class PLXNode;
class PLXBond;
class PLXPage;
class PLXRLogic;
class PLXText;
class PLXChemicalProperty;

// One converted atom and what its records said of its label.
struct SketchAtomRecord {
    PLXNode* node = nullptr;
    std::string label;
    const MDLSketchFont* font = nullptr;
    std::int32_t color = -1;
    std::int32_t valenceCode = -1;
    std::int32_t displayFlags = 0;
    std::int32_t hShow = 0;
    std::vector<const MDLSketchObj*> attachmentOrder;
    bool swapTwoBonds = false;
    bool rgroupAtom = false;
};

// The object records of one group, by object number.
using SketchObjectNumbers = std::vector<const MDLSketchObj*>;

class SketchToPLXConverter : public EditTextContext {
public:
    explicit SketchToPLXConverter(int readMode);
    ~SketchToPLXConverter() override;

    std::unique_ptr<PLXDocument> Convert(const MDLSketchFile& sketch);

    // ---- Structure ----
    void ConvertGroup(PLXObject& parent, const MDLSketchObj& group, PLXNode* nickname);
    void ConvertObjectContents(PLXObject& parent, const MDLSketchObj& object);
    std::unique_ptr<PLXNode> ConvertAtom(const MDLSketchObj& atom, const SketchObjectNumbers& numbers,
                                         std::map<int, PLXNode*>& attachmentPoints);
    std::unique_ptr<PLXBond> ConvertBond(const MDLSketchObj& bond, const SketchObjectNumbers& numbers);
    PLXObject* FirstObjectFor(const MDLSketchObj* record) const;

    // ---- Texts and graphics ----
    std::int32_t ColorIndex(const MDLSketchObj* record);
    std::int32_t ColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue) override;
    std::int32_t FontIndex(const MDLSketchObj* record);
    std::int32_t FontIndexByName(const std::string& name) override;
    void UseMacCodePage() override { m_codePage = 10000; }
    PLXFontStyle CaptionStyle() const override;
    // Whether a shape's pen width is above the median of those sampled; none for the first width, which is
    // sampled instead.
    std::optional<bool> BolderThanMedian(std::int32_t width);
    std::unique_ptr<PLXGraphic> ConvertGraphic(const MDLSketchObj& object, std::int32_t kind,
                                               PLXArrow& arrow);
    std::unique_ptr<PLXCurve> ConvertCurve(const MDLSketchObj& object, std::int32_t kind);
    std::unique_ptr<PLXRLogic> ConvertRLogic(const MDLSketchObj& object);
    std::unique_ptr<PLXText> ConvertText(const MDLSketchObj& object);

    // ---- Labels ----
    void FinishAtoms();

    // ---- S-groups, data S-groups and 3D ----
    void ConvertSGroup(const MDLSketchObj& sgroup, PLXObject& parent, const SketchObjectNumbers& numbers,
                       PLXNode* nickname);
    bool ConvertBrackets(const MDLSketchObj& sgroup, PLXObject& parent,
                         const MDLSketchSGroupNewAtch* attachments, const SketchObjectNumbers& numbers);
    void ConvertDataSGroupStep(const MDLSketchObj& sgroup, PLXObject& parent,
                               const SketchObjectNumbers& numbers);
    std::unique_ptr<PLXChemicalProperty>
    ConvertDataSGroup(const MDLSketchObj& sgroup, const SketchObjectNumbers& numbers, const PLXText& text);
    void FillGeometry(const MDLSketchObj& record, const SketchObjectNumbers& numbers);
    void FillConstraint(const MDLSketchObj& record, const SketchObjectNumbers& numbers);

    // ---- Shared ----
    std::uint32_t NextID() { return ++m_lastID; }
    std::uint16_t TakeZ() { return static_cast<std::uint16_t>(m_nextZ++); }
    void Enter(const MDLSketchObj* record, PLXObject* object) { m_objects[record].push_back(object); }
    // The node (or bond) first entered for the record of an object number, or null.
    PLXNode* NodeFor(std::int32_t number, const SketchObjectNumbers& numbers) const;
    PLXBond* BondFor(std::int32_t number, const SketchObjectNumbers& numbers) const;
    const MDLSketchObj* RecordOf(std::int32_t number, const SketchObjectNumbers& numbers) const;

    PLXDocument& Document() { return *m_document; }
    PLXPage& Page() { return *m_page; }

    std::vector<std::int32_t> penWidths;

private:
    // The objects that one record of a group makes: shapes, curves and texts.
    bool ConvertDrawingObject(PLXObject& parent, const MDLSketchObj& record, std::int32_t kind,
                              bool interpretText);
    void ConvertMolecule(PLXObject& parent, const MDLSketchObj& record);
    void ApplyDocumentSettings();
    void MakeReactionStep();
    void ArcGeometry(const MDLSketchObj& object, const MDLSketchObj& record, PLXGraphic& graphic,
                     PLXArrow& arrow);
    void Arrowheads(const MDLSketchObj& object, std::int32_t d, PLXGraphic& graphic, PLXArrow& arrow);

    std::unique_ptr<PLXDocument> m_document;
    PLXPage* m_page = nullptr;
    std::uint32_t m_lastID = 1;
    std::int32_t m_nextZ = 0;
    std::map<const MDLSketchObj*, std::vector<PLXObject*>> m_objects;
    std::map<std::int32_t, std::vector<std::uint32_t>> m_atomMaps;
    std::vector<SketchAtomRecord> m_atoms;
    std::vector<std::int32_t> m_marginWidths, m_hashSpacings, m_bondSpacings, m_bondLengths;
    std::uint32_t m_codePage;
    bool m_altStereo = false;
    int m_readMode;
};

// The value of a byte or word record (0 for another record).
std::int32_t SketchRecordValue(const MDLSketchObj& record);
// The value of a byte or word record child of `object`, or `fallback`.
std::int32_t SketchChildValue(const MDLSketchObj& object, std::int32_t code, std::int32_t fallback);
