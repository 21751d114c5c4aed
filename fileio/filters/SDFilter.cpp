#include "fileio/filters/SDFilter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "fileio/ByteViewStream.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/coreio/SdfRecords.h"
#include "fileio/filters/RecordText.h"
#include "formats/mdl/SDFile.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/NameValueCollection.h"
#include "model/standins/ModelConvertor.h"
#include "platform/Alerts.h"
#include "platform/FileIO.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kKindInteger = 1;
constexpr int kKindReal = 2;
// Records named one by one in the message about records left out; the rest are counted.
constexpr std::size_t kLostRecordsNamed = 10;

// The number after an "M" label ("M012" gives 12); -1 for any other label.
std::int32_t MLabelNumber(const std::string& label) {
    if (label.size() <= 1 || label[0] != 'M') return -1;
    int value = 0;
    if (!hv::TryParseInt(label.substr(1, label.find_first_not_of("+-0123456789", 1) - 1), &value)) return -1;
    return value;
}

std::string RecordLabel(std::int32_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "M" + digits;
}

// The typed value of an item: an integer or real kind keeps its number only when the number writes back as
// the same text ("007", "1e3" or a value beyond 32 bits stay text), so that a save gives the item back.
std::unique_ptr<INameValue> ItemValue(int kind, const std::string& text) {
    if (kind == kKindInteger) {
        int value = 0;
        if (hv::TryParseInt(text, &value)) {
            auto typed = std::make_unique<NameValue<std::int32_t>>(value);
            if (typed->ToString() == text) return typed;
        }
    } else if (kind == kKindReal) {
        double value = 0;
        if (hv::TryParseDouble(text, &value)) {
            auto typed = std::make_unique<NameValue<double>>(value);
            if (typed->ToString() == text) return typed;
        }
    }
    return std::make_unique<NameValue<std::string>>(text);
}

void SetVisible(ModelGroup& group, bool visible) {
    ModelDisplayProperties& display = group.GetDisplayProperties();
    display.visibility = visible ? ModelDisplayProperties::kShown : ModelDisplayProperties::kHidden;
    display.NotifyOwner();
}

// The label counter after the highest "M" number among the fragments and their parent groups.
std::int32_t FirstFreeLabelNumber(const std::vector<ModelFragment*>& fragments) {
    std::int32_t counter = 1;
    for (ModelFragment* fragment : fragments) {
        std::int32_t n = MLabelNumber(fragment->GetLabel());
        if (n < 0 && fragment->GetParent()) n = MLabelNumber(fragment->GetParent()->GetLabel());
        if (n >= 0 && n >= counter) counter = n + 1;
    }
    return counter;
}

// The first few items joined by "; ", then how many more there are.
std::string FirstFew(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size() && k < kLostRecordsNamed; ++k)
        text += (k > 0 ? "; " : "") + items[k];
    if (items.size() > kLostRecordsNamed)
        text += "; and " + std::to_string(items.size() - kLostRecordsNamed) + " more";
    return text;
}

// "record 3: reason (Line Number 41; "line")" for each record left out, the first few by name.
std::string LostRecordsMessage(const std::string& fileName, const std::vector<SDRecordError>& lost) {
    std::string text = lost.size() == 1 ? "1 record of the SD file"
                                        : std::to_string(lost.size()) + " records of the SD file";
    if (!fileName.empty()) text += " \"" + fileName + "\"";
    text +=
        lost.size() == 1 ? " could not be read and was left out: " : " could not be read and were left out: ";
    std::vector<std::string> named;
    for (const SDRecordError& e : lost) {
        ReadPlace place{{}, e.lineNumber, std::nullopt};
        if (e.lineNumber > 0) place.text = e.lineText;
        named.push_back("record " + std::to_string(e.record) + ": " + ReadErrorText(e.message, place));
    }
    return text + FirstFew(named);
}

// The fragments under the root that are not in `known`, in the order in which CollectMatching with
// MolGroupImportF lists them (a pre-order walk); fragments are not entered, so that each record's read does
// not walk the atoms of every record before it again.
void CollectNewFragments(ModelGroup& root, const std::set<ModelFragment*>& known,
                         std::vector<ModelObject*>& out) {
    std::vector<std::pair<const ModelGroup*, ModelGroup::ChildSet::const_iterator>> stack;
    stack.emplace_back(&root, root.GetChildSet().begin());
    while (!stack.empty()) {
        auto& [group, next] = stack.back();
        if (next == group->GetChildSet().end()) {
            stack.pop_back();
            continue;
        }
        ModelObject* child = *next++;
        if (auto* fragment = dynamic_cast<ModelFragment*>(child)) {
            if (!known.count(fragment)) out.push_back(fragment);
        } else if (auto* childGroup = dynamic_cast<ModelGroup*>(child)) {
            stack.emplace_back(childGroup, childGroup->GetChildSet().begin());
        }
    }
}

// The same list when the record's import perceived only its own atoms' fragments: the fragments of the atoms
// from `firstAtom` on, in the walk's order (children are visited in address order, so the walk meets them in
// the order of their paths from the root).
void CollectFragmentsOfAtoms(ViewableModel& model, std::int32_t firstAtom, std::vector<ModelObject*>& out) {
    std::set<ModelFragment*> seen;
    std::vector<std::vector<ModelObject*>> paths;
    for (std::int32_t i = std::max<std::int32_t>(firstAtom, 0); i < model.GetNumAtoms(); ++i) {
        ModelFragment* fragment = model.GetAtom(i) ? model.GetAtom(i)->GetFragment() : nullptr;
        if (!fragment || !seen.insert(fragment).second) continue;
        std::vector<ModelObject*> path;
        for (ModelObject* level = fragment; level && level->GetParent(); level = level->GetParent())
            path.push_back(level);
        std::reverse(path.begin(), path.end());
        paths.push_back(std::move(path));
    }
    std::sort(paths.begin(), paths.end(),
              [](const std::vector<ModelObject*>& a, const std::vector<ModelObject*>& b) {
                  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                      std::less<ModelObject*>());
              });
    for (const std::vector<ModelObject*>& path : paths)
        out.push_back(path.back());
}

// The group that holds the record's fragments: the one fragment itself, or a new group above several.
ModelGroup* MakeRecordGroup(ModelGroupHierarchy& hierarchy, const std::vector<ModelObject*>& made,
                            const std::string& name, const std::string& label) {
    if (made.size() == 1) {
        auto* fragment = static_cast<ModelGroup*>(made.front());
        fragment->SetName(name);
        fragment->SetLabel(label);
        return fragment;
    }
    // Beside the model's other molecules (under main), where later reads find its fragments again.
    ModelGroup* main = hierarchy.GetMainGroup() ? hierarchy.GetMainGroup() : hierarchy.GetRoot();
    auto* group = new ModelGroup(&hierarchy, main, name, label, nullptr);
    main->AddChild(group);
    std::int32_t k = 0;
    for (ModelObject* object : made) {
        auto* fragment = static_cast<ModelGroup*>(object);
        fragment->SetName(ModelGroupHierarchy::kFragmentWord);
        fragment->SetLabel(std::to_string(++k));
        hierarchy.MoveObject(fragment, group);
    }
    return group;
}

} // namespace

std::string ToCRLF(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {
// The label as it sorts: a record label ("M" and up to nine digits) with its number widened to ten digits,
// so that M1000 follows M999 as the records were read (three-digit labels keep their byte order); any other
// label as it is.
std::string LabelSortKey(const std::string& label) {
    if (label.size() < 2 || label.size() > 10 || label[0] != 'M' ||
        label.find_first_not_of("0123456789", 1) != std::string::npos)
        return label;
    return "M" + std::string(11 - label.size(), '0') + label.substr(1);
}
} // namespace

bool CompareGroupsByLabel(const ModelGroup* a, const ModelGroup* b) {
    // std::string compares its characters as unsigned bytes; labels of the same number keep their text order.
    const std::string keyA = LabelSortKey(a->GetLabel()), keyB = LabelSortKey(b->GetLabel());
    if (keyA != keyB) return keyA < keyB;
    return a->GetLabel() < b->GetLabel();
}

SDFilter::SDFilter() {
    Register(FilterRowOf<SDFilter>());
}

ErrCode SDFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    if (!hierarchy) return ErrInvalidData();
    if (!MoleculeImportBridgeInstalled())
        return SetErrorText(ErrNotImplemented(),
                            "the molecules of an SD file reach the model through the 2D-to-3D "
                            "converter's import bridge, which is not installed");
    hierarchy->UpdateFragments();
    std::vector<ModelFragment*> fragments;
    hierarchy->GetFragments(fragments);
    std::set<ModelFragment*> known(fragments.begin(), fragments.end());
    std::int32_t counter = FirstFreeLabelNumber(fragments);

    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    // The whole input in memory: bytes that already lie in memory are read where they are.
    const std::uint32_t count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 0, 0x7FFFFFFF));
    std::string bytes;
    std::string_view text;
    if (auto* memory = dynamic_cast<MemIOStorage*>(&stream)) {
        text = memory->ReadInPlace(count);
    } else {
        if (count > 0)
            if (ErrCode err = ReadBytes(stream, bytes, count)) return err;
        text = bytes;
    }
    ByteViewStream in(text);

    // One kind per item name over the whole file; a scan that gives up leaves every value text.
    std::map<std::string, SDFieldInfo> kinds;
    {
        SDFileScanner scanner(in, true);
        if (!scanner.CollectFieldNames(kinds, nullptr, nullptr)) kinds.clear();
    }
    in.clear();
    in.seekg(0);

    // The records go into the model in one batch: each import perceives only its own fragments, and the
    // element colours, the view's fit and the redraw come once at the end.
    ViewableModel::AppendBatch batch(model);
    SdfReader reader(in);
    std::vector<SDRecordError> lost;
    std::int32_t records = 0;
    for (;;) {
        SdfDataItems items;
        std::unique_ptr<mkMolecule> molecule;
        const std::int32_t before = reader.RecordNumber();
        try {
            molecule = reader.ReadRecord(items);
        } catch (const std::exception& error) {
            // The record's molfile was read but gives no molecule: it is left out like an unreadable one.
            lost.push_back({reader.RecordNumber(), 0, {}, error.what()});
            if (reader.RecordNumber() == before) break;
            continue;
        }
        if (!molecule) {
            if (!reader.AtUnreadableRecord()) break;
            if (!reader.SkipToNextRecord()) break;
            continue;
        }
        // The record's molfile title names the group when no MOLNAME item does, so that it is saved back.
        // The atoms keep the file's coordinates: where the view looks is the view's business.
        const std::string title = molecule->m_name;
        const std::int32_t firstAtom = model.GetNumAtoms();
        // A record's molfile lists every bond: atoms it leaves unbonded (the ions of a salt) stay so.
        if (!model.ImportMkMolecule(molecule.get(), 0, 0, false, MoleculeImportOptions{true})) {
            // The model refuses the molecule (a record without atoms, which exported sets hold as
            // placeholders, or one the converter cannot take): it is left out and named, the reading goes on.
            const std::string reason = model.GetImportFailure();
            lost.push_back({reader.RecordNumber(),
                            0,
                            {},
                            !reason.empty()          ? reason
                            : molecule->GetNA() == 0 ? std::string("it has no atoms")
                                                     : std::string("the model did not take its molecule")});
            continue;
        }
        ++records;

        std::string name;
        for (const SdfDataItem& item : items)
            if (hv::CompareNoCase(item.first, "MOLNAME") == 0) {
                name = item.second;
                break;
            }
        if (name.empty() && title.find_first_not_of(" \t\r\n") != std::string::npos) name = title;
        if (name.empty()) name = "Unnamed";
        const std::string label = RecordLabel(counter++);

        hierarchy->UpdateFragments();
        std::vector<ModelObject*> made;
        if (hierarchy->LastPerceptionOnlyAppended())
            CollectFragmentsOfAtoms(model, firstAtom, made);
        else
            CollectNewFragments(*hierarchy->GetRoot(), known, made);
        ModelGroup* group = MakeRecordGroup(*hierarchy, made, name, label);
        for (ModelObject* object : made)
            known.insert(static_cast<ModelFragment*>(object));
        SetVisible(*group, records == 1);

        NameValueCollection& values = group->GetValues();
        for (const SdfDataItem& item : items) {
            const auto kind = kinds.find(item.first);
            values.Set(item.first, ItemValue(kind == kinds.end() ? 0 : kind->second.type, item.second), true);
        }
    }
    for (const SDRecordError& e : reader.Errors())
        if (std::none_of(lost.begin(), lost.end(),
                         [&](const SDRecordError& l) { return l.record == e.record; }))
            lost.push_back(e);
    std::sort(lost.begin(), lost.end(),
              [](const SDRecordError& a, const SDRecordError& b) { return a.record < b.record; });
    if (!lost.empty())
        ShowErrorMessage(compat::text::Widen(LostRecordsMessage(stream.name, lost)),
                         compat::ui::MB_ICONEXCLAMATION);
    if (records > 0) ShowReadNotes("items", stream.name, reader.Notes());
    return records > 0 ? 0 : 1;
}

ErrCode SDFilter::WriteRecords(HVWDocument& document, std::ostream& out) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    std::vector<ModelGroup*> groups = exportList;
    if (groups.empty()) {
        ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy();
        if (!hierarchy) return ErrInvalidData();
        hierarchy->UpdateFragments();
        std::vector<ModelObject*> found;
        hierarchy->GetRoot()->CollectMatching(found, MolGroupExportF(), false, false);
        for (ModelObject* object : found)
            groups.push_back(static_cast<ModelGroup*>(object));
    }
    std::sort(groups.begin(), groups.end(), CompareGroupsByLabel);

    SdfWriter writer(out);
    // Every record holds all of its group's atoms, hidden ones too, as a molfile holds them: lone pairs and
    // dummy atoms of the model's own (not those that stand for a file's pseudo atom) are no atoms of it.
    const GetMkMolAtomF written(model, true, false, false);
    std::int32_t number = 0;
    std::vector<std::string> left;
    for (ModelGroup* group : groups) {
        std::vector<Atom*> atoms;
        std::map<Atom*, int> numbers;
        const std::unique_ptr<mkMolecule> molecule(
            model->MakeGroupCoreMolecule(group, atoms, numbers, &written));
        std::string reason = molecule ? std::string() : std::string("it gives no molecule to write");
        if (molecule) {
            molecule->m_name = group->GetName();
            SdfDataItems items;
            for (const NameValueCollection::Entry& entry : group->GetValues())
                items.emplace_back(entry.name, entry.value ? entry.value->ToString() : std::string());
            if (writer.Write(*molecule, items, number + 1)) {
                ++number;
                continue;
            }
            reason = "it cannot be written as a molfile: " + writer.GetLastError();
        }
        // A group the molfile writer cannot render is left out, and named; the other records are written.
        left.push_back("the group " + group->GetFullName() + " (" + reason + ")");
    }
    if (!writer.Finish()) return SetErrorText(kErrCodeCustomMessage, "the SD records could not be written");
    if (!left.empty()) {
        std::string text = std::to_string(left.size()) + (left.size() == 1 ? " molecule" : " molecules") +
                           " of the model could not be written as SD records and " +
                           (left.size() == 1 ? "was" : "were") + " left out: " + FirstFew(left);
        ShowErrorMessage(compat::text::Widen(text), compat::ui::MB_ICONEXCLAMATION);
    }
    return 0;
}

ErrCode SDFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    std::ostringstream out;
    if (ErrCode err = WriteRecords(document, out)) return err;
    return WriteStringBytes(stream, out.str());
}

ErrCode SDFilter::SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                     std::u16string_view) {
    std::ostringstream out;
    if (ErrCode err = WriteRecords(document, out)) return err;
    return SaveBytesToFile(file, ToCRLF(out.str()));
}
