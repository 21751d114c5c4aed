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

}  // namespace

// ---- PLXAttributes ----

void PLXAttributes::Insert(PLXAttribute attribute) {
    if (attribute.tag == 0) return;  // the end mark is never an attribute
    std::uint16_t tag = attribute.tag;
    map_.insert_or_assign(tag, std::move(attribute));
}

bool PLXAttributes::Erase(std::uint16_t tag) { return map_.erase(tag) != 0; }

const PLXAttribute* PLXAttributes::Find(std::uint16_t tag) const {
    auto it = map_.find(tag);
    return it == map_.end() ? nullptr : &it->second;
}

void PLXAttributes::Write(PLXDataSink& sink) const {
    for (const auto& [tag, attribute] : map_) {
        if (tag == 0) continue;
        sink.PutAttributeHeader(tag, attribute.bytes.size());
        sink.PutBytes(attribute.bytes);
    }
}

// ---- PLXObjectsByTag ----

PLXObjectsByTag::~PLXObjectsByTag() {
    for (auto& entry : *this) delete entry.second;
}

void PLXObjectsByTag::Write(PLXDataSink& sink) const {
    for (const auto& entry : *this)
        if (entry.second->IsWritable()) entry.second->Write(sink);
}

// ---- PLXObject ----

PLXObject::PLXObject(std::uint16_t tag, std::uint32_t id) : id(id), tag(tag) {}

PLXObject::PLXObject(const PLXObject& other)
    : id(other.id), tag(other.GetTag()), attributes(other.attributes), xmlAttributes(other.xmlAttributes) {
    for (const auto& entry : other.children) AddChild(entry.second->Clone());
}

PLXObject::~PLXObject() {
    childrenByID.clear();
    // `children` deletes every child.
}

void PLXObject::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    PLXAttribute attribute;
    attribute.tag = attribTag;
    attribute.bytes = source.GetString(length);
    attributes.Insert(std::move(attribute));
}

void PLXObject::WriteAttributes(PLXDataSink& sink) const { attributes.Write(sink); }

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

void PLXObject::AddChild(PLXObject* child) {
    if (!child) return;
    if (child->id != 0) childrenByID.emplace(static_cast<std::int32_t>(child->id), child);
    children.emplace(child->GetTag(), child);  // after the children of the same tag
    child->parent = this;
}

void PLXObject::RemoveChild(PLXObject* child, bool deleteIt) {
    if (!child) return;
    auto range = children.equal_range(child->GetTag());
    bool found = false;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == child) {
            children.erase(it);
            found = true;
            break;
        }
    }
    if (!found) return;
    if (child->id != 0) {
        auto it = childrenByID.find(static_cast<std::int32_t>(child->id));
        if (it != childrenByID.end() && it->second == child) childrenByID.erase(it);
    }
    if (deleteIt) {
        delete child;
    } else {
        child->parent = nullptr;
    }
}

void PLXObject::TransferChild(PLXObject* child, PLXObject* newParent) {
    if (!child || !newParent) return;
    RemoveChild(child, false);
    newParent->AddChild(child);
}

PLXObject* PLXObject::FindChildByID(std::uint32_t wanted) const {
    auto it = childrenByID.find(static_cast<std::int32_t>(wanted));
    return it == childrenByID.end() ? nullptr : it->second;
}

PLXObject* PLXObject::FindDescendantByID(std::uint32_t wanted) const {
    // Depth first along the ID index, each object's direct children before anything below them; an
    // explicit stack keeps deep trees off the call stack.
    if (PLXObject* hit = FindChildByID(wanted)) return hit;
    std::vector<std::pair<const PLXObject*, PLXObjectsByID::const_iterator>> stack;
    stack.emplace_back(this, childrenByID.begin());
    while (!stack.empty()) {
        auto& [object, it] = stack.back();
        if (it == object->childrenByID.end()) {
            stack.pop_back();
            continue;
        }
        const PLXObject* child = it->second;
        ++it;
        if (PLXObject* hit = child->FindChildByID(wanted)) return hit;
        stack.emplace_back(child, child->childrenByID.begin());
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
    if (length == 0xFFFF) length = source.GetUINT32();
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

void PLXObject::ReadContents(PLXDataSource& source, PLXObjectFactory& factory, int depth) {
    if (depth > kPLXMaxDepth) throw std::runtime_error("PLX objects nested too deeply");
    for (;;) {
        std::uint16_t frameTag = source.GetUINT16();
        if (frameTag == 0) return;
        if (frameTag & kPLXObjectTagBit) {
            std::uint32_t childID = source.GetUINT32();
            std::unique_ptr<PLXObject> child = factory.CreateObject(frameTag, childID);
            child->ReadContents(source, factory, depth + 1);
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

void PLXTagIterator::Advance() {
    for (;;) {
        while (current_ != end_) {
            const PLXObject* child = current_->second;
            std::uint16_t t = child->GetTag();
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

PLXObject* PLXTagIterator::Next() {
    if (current_ == end_) return nullptr;
    PLXObject* result = current_->second;
    ++current_;
    Advance();
    return result;
}
