/*
 * Builds, copies, searches, reads and writes the nodes of an exchange document tree. A node's
 * children sit in two structures: the tag-ordered container owns them, while the ID index holds
 * plain pointers to the same objects, so attaching or detaching a child has to update both. When
 * reading, ReadContents takes one frame at a time: an object frame goes to the factory and
 * recurses, an attribute frame goes through a length-bounded source to the virtual ReadAttribute,
 * whose base version stores the raw bytes. Write produces the same frame layout, closing each
 * object with a zero tag.
 */
#include "exchange/base/PLXObject.h"

#include <algorithm>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXObjectFactory.h"
#include "exchange/xml/PLXMLReading.h"

namespace {

// The longest attribute value a reader accepts.
constexpr std::uint32_t kMaxAttributeLength = 0x10000000;

} // namespace

// ---- PLXAttributes ----

void PLXAttributes::Insert(PLXAttribute attribute) {
    if (attribute.tag == 0) return; // the end mark is never an attribute
    std::uint16_t tag = attribute.tag;
    if (!map_) map_ = std::make_unique<Map>();
    map_->insert_or_assign(tag, std::move(attribute));
}

bool PLXAttributes::Erase(std::uint16_t tag) {
    return map_ && map_->erase(tag) != 0;
}

const PLXAttribute* PLXAttributes::Find(std::uint16_t tag) const {
    if (!map_) return nullptr;
    auto it = map_->find(tag);
    return it == map_->end() ? nullptr : &it->second;
}

// One shared map stands in when no map was made, so that begin() and end() of an attribute-less
// object come from the same container and can be compared.
const PLXAttributes::Map& PLXAttributes::Empty() {
    static const Map empty;
    return empty;
}

void PLXAttributes::Write(PLXDataSink& sink) const {
    for (const auto& [tag, attribute] : *this) {
        // A zero tag in the output would be read back as the object's end mark and cut the object
        // short.
        if (tag == 0) continue;
        sink.PutAttributeHeader(tag, attribute.bytes.size());
        sink.PutBytes(attribute.bytes);
    }
}

// ---- PLXObjectsByTag ----

PLXObjectsByTag::~PLXObjectsByTag() {
    for (const Run& run : runs_)
        for (const value_type& entry : run.entries)
            delete entry.second;
}

PLXObjectsByTag::const_iterator& PLXObjectsByTag::const_iterator::operator++() {
    do {
        if (++index_ == run_->entries.size()) {
            ++run_;
            // The next run is entered at its first live entry, so no hole check is needed here.
            // Past the last run the index is 0, which is what RunStart gives for end(), so the two
            // compare equal.
            index_ = run_ == end_ ? 0 : run_->firstLive;
            return *this;
        }
    } while (!run_->entries[index_].second);
    return *this;
}

// From end() or a run's first slot it steps to the last slot of the run before, then back over
// holes. No run is all holes, so the search stops as long as the iterator was not at begin().
PLXObjectsByTag::const_iterator& PLXObjectsByTag::const_iterator::operator--() {
    do {
        if (run_ == end_ || index_ == 0) {
            --run_;
            index_ = run_->entries.size();
        }
        --index_;
    } while (!run_->entries[index_].second);
    return *this;
}

std::vector<PLXObjectsByTag::Run>::const_iterator PLXObjectsByTag::LowerBound(std::uint16_t tag) const {
    return std::lower_bound(runs_.begin(), runs_.end(), tag,
                            [](const Run& run, std::uint16_t t) { return run.tag < t; });
}

std::pair<PLXObjectsByTag::const_iterator, PLXObjectsByTag::const_iterator>
PLXObjectsByTag::equal_range(std::uint16_t tag) const {
    auto it = LowerBound(tag);
    // The run is addressed by offset because the search may return the end, which must not be
    // dereferenced. A missing tag gives an empty range at the place where its run would be.
    const Run* run = runs_.data() + (it - runs_.begin());
    if (it == runs_.end() || it->tag != tag) return {RunStart(run), RunStart(run)};
    return {RunStart(run), RunStart(run + 1)};
}

void PLXObjectsByTag::Add(std::uint16_t tag, PLXObject* child) {
    // Children mostly come in tag order: the last run is tried first.
    Run* run;
    if (!runs_.empty() && runs_.back().tag == tag) {
        run = &runs_.back();
    } else {
        // The position is kept as an offset, since the reserve below may move the runs and
        // invalidate an iterator.
        const std::ptrdiff_t at = LowerBound(tag) - runs_.cbegin();
        auto it = runs_.begin() + at;
        if (it == runs_.end() || it->tag != tag) {
            // A few tags and a few children of each are the usual: room for them is taken at once.
            if (runs_.empty()) runs_.reserve(4);
            it = runs_.insert(runs_.begin() + at, Run{});
            it->tag = tag;
            it->entries.reserve(4);
        }
        run = &*it;
    }
    // There is no check for duplicates: a child must be added once only, as the destructor deletes
    // each live entry.
    run->entries.emplace_back(tag, child);
    ++size_;
}

bool PLXObjectsByTag::Remove(std::uint16_t tag, const PLXObject* child) {
    auto it = runs_.begin() + (LowerBound(tag) - runs_.cbegin());
    if (it == runs_.end() || it->tag != tag) return false;
    Run& run = *it;
    std::size_t i = run.firstLive;
    while (i < run.entries.size() && run.entries[i].second != child)
        ++i;
    if (i == run.entries.size()) return false;
    run.entries[i].second = nullptr;
    ++run.holes;
    --size_;
    // A run left with holes alone is dropped at once. Iteration and the firstLive loop below rely
    // on each run having a live entry, and would run off its end otherwise.
    if (run.holes == run.entries.size()) {
        runs_.erase(it);
        return true;
    }
    while (!run.entries[run.firstLive].second)
        ++run.firstLive;
    // With four entries, two holes are left alone (4 > 4 fails) and the third packs the run to one
    // entry (6 > 4). The cost of packing is thus spread over the removals that led to it.
    if (2 * run.holes > run.entries.size()) {
        std::erase_if(run.entries, [](const value_type& entry) { return !entry.second; });
        run.holes = 0;
        run.firstLive = 0;
    }
    return true;
}

std::vector<std::unique_ptr<PLXObject>> PLXObjectsByTag::TakeRun(std::uint16_t tag) {
    std::vector<std::unique_ptr<PLXObject>> taken;
    auto it = runs_.begin() + (LowerBound(tag) - runs_.cbegin());
    if (it == runs_.end() || it->tag != tag) return taken;
    taken.reserve(it->entries.size() - it->holes);
    for (const value_type& entry : it->entries)
        if (entry.second) taken.emplace_back(entry.second);
    size_ -= taken.size();
    // Runs hold plain pointers, so erasing one deletes no child; the returned pointers own them
    // now.
    runs_.erase(it);
    return taken;
}

void PLXObjectsByTag::Write(PLXDataSink& sink) const {
    for (const auto& entry : *this)
        if (entry.second->IsWritable()) entry.second->Write(sink);
}

// ---- PLXObjectsByID ----

PLXObjectsByID::Entry* PLXObjectsByID::ListEntry(std::int32_t id) {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                               [](const Entry& e, std::int32_t i) { return e.first < i; });
    return it != sorted_.end() && it->first == id ? &*it : nullptr;
}

PLXObject* PLXObjectsByID::Find(std::int32_t id) const {
    // A hole answers null without a look in the tree. That is enough, because an ID on the list is
    // never in the tree as well.
    if (const Entry* entry = ListEntry(id)) return entry->second;
    if (!others_) return nullptr;
    auto it = others_->find(id);
    return it == others_->end() ? nullptr : it->second;
}

// Adding IDs 5, 9 and 7 puts 5 and 9 on the list and 7 in the tree. The list never shrinks, so if
// 9 is removed its slot stays, and a later 9 fills it again instead of going to the tree.
void PLXObjectsByID::Insert(std::int32_t id, PLXObject* child) {
    // An ID above the list's last is in neither part: the tree only takes IDs below it.
    if (sorted_.empty() || id > sorted_.back().first) {
        if (sorted_.empty()) sorted_.reserve(4);
        sorted_.emplace_back(id, child);
    } else if (Entry* entry = ListEntry(id)) {
        if (entry->second) return;
        entry->second = child;
    } else {
        if (!others_) others_ = std::make_unique<std::map<std::int32_t, PLXObject*>>();
        if (!others_->emplace(id, child).second) return;
    }
    ++live_;
}

void PLXObjectsByID::Erase(std::int32_t id, const PLXObject* child) {
    if (Entry* entry = ListEntry(id)) {
        // A later child with a duplicate ID was never listed, so removing it must leave the first
        // one's entry alone.
        if (entry->second != child) return;
        entry->second = nullptr;
        --live_;
        return;
    }
    if (!others_) return;
    auto it = others_->find(id);
    if (it == others_->end() || it->second != child) return;
    others_->erase(it);
    --live_;
}

PLXObjectsByID::Cursor::Cursor(const PLXObjectsByID& index) : index_(&index) {
    if (index.others_) {
        other_ = index.others_->begin();
        othersEnd_ = index.others_->end();
    }
}

// Merges the list and the tree, both ascending, by taking the smaller head each time. Ties can't
// occur, as the two share no ID. Signed order puts IDs from 0x80000000 up before the small ones.
PLXObject* PLXObjectsByID::Cursor::Next() {
    const auto& sorted = index_->sorted_;
    while (next_ < sorted.size() && !sorted[next_].second)
        ++next_;
    const bool listed = next_ < sorted.size();
    const bool other = other_ != othersEnd_;
    if (!listed && !other) return nullptr;
    if (listed && (!other || sorted[next_].first < other_->first)) return sorted[next_++].second;
    return (other_++)->second;
}

// ---- PLXObject ----

PLXObject::PLXObject(std::uint16_t tag, std::uint32_t id) : id(id), tag(tag) {}

// Each child is cloned and attached through AddChild, which rebuilds the ID index and sets the
// clones' parent. Children are visited in tag order, so where two share an ID, the copy lists the
// one that comes first in that order.
PLXObject::PLXObject(const PLXObject& other)
    : id(other.id), tag(other.GetTag()), attributes(other.attributes), xmlAttributes(other.xmlAttributes) {
    for (const auto& entry : other.children)
        AddChild(entry.second->Clone());
}

PLXObject::~PLXObject() = default; // `children` deletes every child

void PLXObject::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    PLXAttribute attribute;
    attribute.tag = attribTag;
    attribute.bytes = source.GetString(length);
    attributes.Insert(std::move(attribute));
}

void PLXObject::WriteAttributes(PLXDataSink& sink) const {
    attributes.Write(sink);
}

void PLXObject::XMLWriteAttributes(std::ostream& out) const {
    attributes.XMLWrite(out);
    xmlAttributes.XMLWrite(out);
}

void PLXObject::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (attribTag == 0) return;
    PLXAttribute attribute;
    attribute.tag = attribTag;
    attribute.bytes = PLXMLRawValueBytes(value);
    attributes.Insert(std::move(attribute));
}

// Children without a box are skipped, and null comes back if none has one. Boxes given as top,
// left, bottom, right of 10, 0, 20, 5 and 0, 3, 15, 9 join to 0, 0, 20, 9.
std::unique_ptr<PLXRect> PLXObject::BoundingBox() const {
    std::unique_ptr<PLXRect> result;
    for (const auto& entry : children) {
        std::unique_ptr<PLXRect> box = entry.second->BoundingBox();
        if (!box) continue;
        if (!result) {
            result = std::move(box);
        } else {
            result->top = std::min(result->top, box->top);
            result->left = std::min(result->left, box->left);
            result->bottom = std::max(result->bottom, box->bottom);
            result->right = std::max(result->right, box->right);
        }
    }
    return result;
}

// ID 0 means no ID and is not indexed. The child's tag and ID must stay as they are while it is
// attached, since removal looks it up by both.
void PLXObject::AddChild(PLXObject* child) {
    if (!child) return;
    if (child->id != 0) childrenByID.Insert(static_cast<std::int32_t>(child->id), child);
    children.Add(child->GetTag(), child);
    child->parent = this;
}

void PLXObject::RemoveChild(PLXObject* child, bool deleteIt) {
    if (!child) return;
    // An object that is not a direct child is left untouched: neither deleted nor cut from its
    // parent.
    if (!children.Remove(child->GetTag(), child)) return;
    if (child->id != 0) childrenByID.Erase(static_cast<std::int32_t>(child->id), child);
    if (deleteIt) {
        delete child;
    } else {
        child->parent = nullptr;
    }
}

std::vector<std::unique_ptr<PLXObject>> PLXObject::TakeChildren(std::uint16_t tag) {
    std::vector<std::unique_ptr<PLXObject>> taken = children.TakeRun(tag);
    for (const std::unique_ptr<PLXObject>& child : taken) {
        if (child->id != 0) childrenByID.Erase(static_cast<std::int32_t>(child->id), child.get());
        child->parent = nullptr;
    }
    return taken;
}

// The child lands after the others of its tag; passing its present parent moves it to the end of
// its run.
void PLXObject::TransferChild(PLXObject* child, PLXObject* newParent) {
    if (!child || !newParent) return;
    RemoveChild(child, false);
    newParent->AddChild(child);
}

PLXObject* PLXObject::FindChildByID(std::uint32_t wanted) const {
    return childrenByID.Find(static_cast<std::int32_t>(wanted));
}

PLXObject* PLXObject::FindDescendantByID(std::uint32_t wanted) const {
    // Depth first along the ID index, each object's direct children before anything below them; an
    // explicit stack keeps deep trees off the call stack.
    if (PLXObject* hit = FindChildByID(wanted)) return hit;
    // The walk follows the ID index, so nothing below a child with ID 0, or below an unlisted
    // duplicate, is searched. The starting object itself is not tested.
    std::vector<PLXObjectsByID::Cursor> stack;
    stack.emplace_back(childrenByID);
    while (!stack.empty()) {
        const PLXObject* child = stack.back().Next();
        if (!child) {
            stack.pop_back();
            continue;
        }
        if (PLXObject* hit = child->FindChildByID(wanted)) return hit;
        stack.emplace_back(child->childrenByID);
    }
    return nullptr;
}

// ---- Binary form ----

void PLXObject::Write(PLXDataSink& sink) const {
    sink.PutUINT16(GetTag());
    sink.PutUINT32(id);
    WriteAttributes(sink);
    children.Write(sink);
    sink.PutUINT16(0);
}

void PLXObject::ReadAttributeData(PLXDataSource& source, std::uint16_t attribTag) {
    std::uint32_t length = source.GetUINT16();
    // 0xFFFF marks the long form: a length of 70000 is stored as 0xFFFF followed by the 32-bit
    // value 0x00011170. A value of exactly 65535 bytes needs the long form too.
    if (length == 0xFFFF) length = source.GetUINT32();
    // Checked before the value is read, so a corrupt length can't ask for a buffer of up to 4 GB.
    if (length > kMaxAttributeLength) throw std::runtime_error("PLX data format error");
    // The class sees exactly the attribute's bytes: reading past them is an error of the attribute, and
    // whatever it leaves unread is skipped, so the next frame always starts where the length says.
    PLXBoundedSource value(source, length);
    try {
        ReadAttribute(value, attribTag, length);
    } catch (const PLXAttributeOverrun&) {
        throw invalid_plx_error(id, GetTag(), attribTag);
    }
    value.Finish();
}

// The caller has already consumed this object's own tag and ID. Depth 1000 is accepted and 1001
// fails, which bounds the recursion.
void PLXObject::ReadContents(PLXDataSource& source, PLXObjectFactory& factory, int depth) {
    if (depth > kPLXMaxDepth) throw std::runtime_error("PLX objects nested too deeply");
    for (;;) {
        std::uint16_t frameTag = source.GetUINT16();
        if (frameTag == 0) return;
        if (frameTag & kPLXObjectTagBit) {
            std::uint32_t childID = source.GetUINT32();
            // The child is owned here until it is attached, so an exception while reading its
            // contents frees it and what it has read.
            std::unique_ptr<PLXObject> child = factory.CreateObject(frameTag, childID);
            child->ReadContents(source, factory, depth + 1);
            // Runs when the child's own children are complete but its parent is still null. The
            // outermost object gets no such call from here.
            child->FinishReading();
            AddChild(child.release());
        } else {
            ReadAttributeData(source, frameTag);
        }
    }
}

// ---- PLXTagIterator ----

PLXTagIterator::PLXTagIterator(const PLXObject* start, std::uint16_t wantedTag) : wanted_(wantedTag) {
    begin_ = start->children.begin();
    end_ = start->children.end();
    current_ = begin_;
    Advance();
}

// Stops on the next match or at the very end. Containers are stacked and entered once the current
// level is done, so with pages A and B, B and the containers inside it are searched before A.
void PLXTagIterator::Advance() {
    for (;;) {
        while (current_ != end_) {
            const PLXObject* child = current_->second;
            std::uint16_t t = child->GetTag();
            // Tested before the container check, so a wanted container is returned but not
            // entered: a search for groups does not find groups nested in a matching group.
            if (t == wanted_) return;
            if (t == kPLXPageTag || t == kPLXGroupTag || t == kPLXFragmentTag)
                stack_.push_back(child);
            else if (wanted_ == 0)
                return;
            ++current_;
        }
        if (stack_.empty()) return;
        const PLXObject* next = stack_.back();
        stack_.pop_back();
        begin_ = next->children.begin();
        end_ = next->children.end();
        current_ = begin_;
    }
}

// The position already rests on the following match when a result is returned, so adding or
// removing children in the searched tree between calls can invalidate it.
PLXObject* PLXTagIterator::Next() {
    if (current_ == end_) return nullptr;
    PLXObject* result = current_->second;
    ++current_;
    Advance();
    return result;
}
