// The exchange object base: every node of an exchange document tree is a PLXObject. An object has a tag and
// an ID, owns its children (ordered by tag, then by insertion) and keeps, unchanged, every attribute its
// class does not understand.
//
// Kept attributes come in two kinds:
// - `attributes` (PLXAttributes): raw values by 16-bit attribute tag, at most one per tag. The binary reader
//   fills it with unknown tags; the XML reader fills it with attributes whose names map to a tag (a name of
//   the attribute-name table, or "attrib" + four hexadecimal digits, which names the tag directly). They are
//   written back in both forms: binary frames, and XML "name" = "|x|" + hex.
// - `xmlAttributes` (PLXXMLAttributes): XML attributes whose names map to no tag, as (name, value text), in
//   reading order, duplicates kept. They have no binary form and are written back in XML only.
// Tag 0 is the binary end mark: no raw attribute ever has tag 0 (the base readers drop it, the writers skip
// it).
//
// Where each part is defined: the base, the binary form, the factory and the document, graphic-object and
// table classes in PLXObject.cpp, PLXBinary.cpp and their own files; the XML writing functions declared here
// (PLXObject::XMLWrite, PLXObjectsByTag::XMLWrite, PLXAttributes::XMLWrite, PLXAttribute::XMLWrite,
// PLXXMLAttributes::XMLWrite) with the XML writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/base/InvalidPLXError.h"
#include "exchange/base/PLXTypes.h"

class PLXDataSource;
class PLXDataSink;
class PLXObject;
class PLXObjectFactory;

// Object tags of the container kinds that the descendant iterator enters.
constexpr std::uint16_t kPLXDocumentTag = 0x8000;
constexpr std::uint16_t kPLXPageTag = 0x8001;
constexpr std::uint16_t kPLXGroupTag = 0x8002;
constexpr std::uint16_t kPLXFragmentTag = 0x8003;
// Bit set in every object tag and in no attribute tag.
constexpr std::uint16_t kPLXObjectTagBit = 0x8000;

// One kept binary attribute value.
struct PLXAttribute {
    std::uint16_t tag = 0;
    std::string bytes; // the value, exactly its length

    std::uint32_t Length() const { return static_cast<std::uint32_t>(bytes.size()); }
    // One blank, the attribute's XML name, ="|x|HEX" and the line break.
    void XMLWrite(std::ostream& out) const;
    bool operator==(const PLXAttribute&) const = default;
};

// Kept binary attributes by tag, ascending.
class PLXAttributes {
public:
    using Map = std::map<std::uint16_t, PLXAttribute>;

    PLXAttributes() = default;
    PLXAttributes(const PLXAttributes& other)
        : map_(other.map_ ? std::make_unique<Map>(*other.map_) : nullptr) {}
    PLXAttributes& operator=(const PLXAttributes& other) {
        if (this != &other) map_ = other.map_ ? std::make_unique<Map>(*other.map_) : nullptr;
        return *this;
    }
    PLXAttributes(PLXAttributes&&) noexcept = default;
    PLXAttributes& operator=(PLXAttributes&&) noexcept = default;

    // Inserts, replacing an earlier attribute of the same tag. An attribute of tag 0 is dropped.
    void Insert(PLXAttribute attribute);
    // Removes the attribute of `tag`; true when there was one.
    bool Erase(std::uint16_t tag);
    const PLXAttribute* Find(std::uint16_t tag) const;
    bool empty() const { return !map_ || map_->empty(); }
    std::size_t size() const { return map_ ? map_->size() : 0; }
    Map::const_iterator begin() const { return map_ ? map_->cbegin() : Empty().cbegin(); }
    Map::const_iterator end() const { return map_ ? map_->cend() : Empty().cend(); }

    // Binary frames in ascending tag order (short or long length form).
    void Write(PLXDataSink& sink) const;
    // XML attributes in ascending tag order.
    void XMLWrite(std::ostream& out) const;

    bool operator==(const PLXAttributes& other) const {
        return empty() ? other.empty() : !other.empty() && *map_ == *other.map_;
    }

private:
    static const Map& Empty();

    // Made with the first attribute: nearly every element of a document has none, and an empty map takes
    // six words in each.
    std::unique_ptr<Map> map_;
};

// One kept XML attribute whose name maps to no tag.
struct PLXXMLAttribute {
    std::string name;  // as in the XML (UTF-8)
    std::string value; // the decoded value text (UTF-8)
    bool operator==(const PLXXMLAttribute&) const = default;
};

class PLXXMLAttributes {
public:
    void Add(std::string name, std::string value) { list.push_back({std::move(name), std::move(value)}); }
    bool empty() const { return list.empty(); }
    // Each as one blank, name="escaped value" and the line break, in reading order.
    void XMLWrite(std::ostream& out) const;
    bool operator==(const PLXXMLAttributes&) const = default;

    std::vector<PLXXMLAttribute> list;
};

// Children by tag, ascending; equal tags in the order added. Owns its children. The children of one tag
// lie in one flat run, so adding one is a push onto its tag's run, whatever order the tags come in. A
// removed child leaves a hole that iteration skips; a run is packed once half of it is holes, so removing
// children one by one, from either end, stays linear.
class PLXObjectsByTag {
public:
    using value_type = std::pair<std::uint16_t, PLXObject*>;

private:
    struct Run {
        std::uint16_t tag = 0;
        std::size_t firstLive = 0; // the first entry that is not a hole
        std::size_t holes = 0;
        std::vector<value_type> entries; // a hole has a null object
    };

public:
    // Bidirectional, over the children in order; adding or removing a child invalidates it.
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = PLXObjectsByTag::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return run_->entries[index_]; }
        pointer operator->() const { return &run_->entries[index_]; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--();
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return run_ == other.run_ && index_ == other.index_;
        }

    private:
        friend class PLXObjectsByTag;
        const_iterator(const Run* run, const Run* end, std::size_t index)
            : run_(run), end_(end), index_(index) {}

        const Run* run_ = nullptr;
        const Run* end_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    PLXObjectsByTag() = default;
    PLXObjectsByTag(const PLXObjectsByTag&) = delete;
    PLXObjectsByTag& operator=(const PLXObjectsByTag&) = delete;
    ~PLXObjectsByTag(); // deletes every child

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const_iterator begin() const { return RunStart(runs_.data()); }
    const_iterator end() const { return RunStart(runs_.data() + runs_.size()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    std::pair<const_iterator, const_iterator> equal_range(std::uint16_t tag) const;

    // Appends the child after the children of its tag.
    void Add(std::uint16_t tag, PLXObject* child);
    // Takes the first occurrence of the child out of its tag's run (not deleting it); false when absent.
    bool Remove(std::uint16_t tag, const PLXObject* child);
    // Takes every child of the tag out and hands them to the caller in their order (their parent and the
    // parent's ID index are left to the caller).
    std::vector<std::unique_ptr<PLXObject>> TakeRun(std::uint16_t tag);

    void Write(PLXDataSink& sink) const;
    void XMLWrite(std::ostream& out) const;

private:
    const_iterator RunStart(const Run* run) const {
        const Run* end = runs_.data() + runs_.size();
        return const_iterator(run, end, run == end ? 0 : run->firstLive);
    }
    // The first run whose tag is not below `tag`.
    std::vector<Run>::const_iterator LowerBound(std::uint16_t tag) const;

    std::vector<Run> runs_; // by tag, ascending; none is all holes
    std::size_t size_ = 0;
};

// Children by non-zero ID, ordered by the ID as a signed 32-bit number; the first child of an ID wins.
// IDs that come in ascending order, as a document's usually do, go onto a flat sorted list; others into a
// tree beside it. A removed child's ID stays on the list as a hole, taken again by the next child of that
// ID.
class PLXObjectsByID {
public:
    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }
    PLXObject* Find(std::int32_t id) const;
    // Lists the child under the ID unless the ID has a child.
    void Insert(std::int32_t id, PLXObject* child);
    // Unlists the ID when it lists this child.
    void Erase(std::int32_t id, const PLXObject* child);

    // The listed children in ascending ID order.
    class Cursor {
    public:
        explicit Cursor(const PLXObjectsByID& index);
        // The next child, or null at the end.
        PLXObject* Next();

    private:
        const PLXObjectsByID* index_;
        std::size_t next_ = 0;
        std::map<std::int32_t, PLXObject*>::const_iterator other_, othersEnd_;
    };

private:
    using Entry = std::pair<std::int32_t, PLXObject*>;
    // The list entry of the ID, or null.
    Entry* ListEntry(std::int32_t id);
    const Entry* ListEntry(std::int32_t id) const { return const_cast<PLXObjectsByID*>(this)->ListEntry(id); }

    std::vector<Entry> sorted_;                                  // ascending IDs; a hole has a null object
    std::unique_ptr<std::map<std::int32_t, PLXObject*>> others_; // made on first use
    std::size_t live_ = 0;
};

class PLXObject {
public:
    PLXObject(std::uint16_t tag, std::uint32_t id);
    PLXObject(const PLXObject& other); // deep copy without the parent
    PLXObject& operator=(const PLXObject&) = delete;

    // ---- Virtual operations, in slot order ----

    // Reads one binary attribute value of exactly `length` bytes from `source`. Base: keeps it raw.
    virtual void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length);
    // Writes the attributes in the binary form. Base: the raw attributes. Overrides call their base first.
    virtual void WriteAttributes(PLXDataSink& sink) const;
    // Called once after the object's contents have been read.
    virtual void FinishReading() {}
    virtual std::string XMLElementName() const = 0;
    // Base: the kept attributes (raw ones, then the XML-born ones). Overrides call their base first.
    virtual void XMLWriteAttributes(std::ostream& out) const;
    virtual bool XMLHasContent() const { return false; }
    virtual void XMLWriteContent(std::ostream& /*out*/) const {}
    virtual void XMLWriteContentAfterChildren(std::ostream& /*out*/) const {}
    virtual ~PLXObject();
    virtual std::unique_ptr<PLXObject> Clone() const = 0;
    virtual std::uint16_t GetTag() const { return tag; }
    // The text and style run of one XML "s" element directly inside this object's element. Base: ignored.
    virtual void XMLAddStyledRun(const PLXString& /*run*/) {}
    // A new rectangle, or null. Base: the union of the children's boxes.
    virtual std::unique_ptr<PLXRect> BoundingBox() const;
    // Applies one XML attribute. Base: keeps it raw under `tag` ("|x|" + hex decoded, other values taken as
    // their bytes); tag 0 is dropped (use KeepXMLAttribute for names without a tag).
    virtual void XMLReadAttribute(std::uint16_t tag, const std::string& value);
    // Character data directly inside this object's element. Base: ignored.
    virtual void XMLCharacterData(std::string_view /*text*/) {}
    // Whether the object is written in either form. Base: true; an object that no reader of the format
    // would take back (a bond without both ends) is left out, so that a saved document opens again.
    virtual bool IsWritable() const { return true; }

    // ---- Tree ----

    // Takes ownership; a null child is ignored.
    void AddChild(PLXObject* child);
    void AddChild(std::unique_ptr<PLXObject> child) { AddChild(child.release()); }
    // Removes the child; deletes it when asked, else clears its parent and hands it to the caller.
    void RemoveChild(PLXObject* child, bool deleteIt);
    void TransferChild(PLXObject* child, PLXObject* newParent);
    // Takes every child of the tag out, in their order, and hands them to the caller without a parent.
    std::vector<std::unique_ptr<PLXObject>> TakeChildren(std::uint16_t tag);
    PLXObject* FindChildByID(std::uint32_t id) const;
    PLXObject* FindDescendantByID(std::uint32_t id) const;
    std::pair<PLXObjectsByTag::const_iterator, PLXObjectsByTag::const_iterator>
    GetChildrenByTag(std::uint16_t tag) const {
        return children.equal_range(tag);
    }

    // Keeps an XML attribute whose name maps to no tag (written back in XML only).
    void KeepXMLAttribute(std::string name, std::string value) {
        xmlAttributes.Add(std::move(name), std::move(value));
    }

    std::uint32_t GetID() const { return id; }
    PLXObject* GetParent() const { return parent; }

    // ---- Binary form ----

    // Tag, ID, attributes, children, end mark.
    void Write(PLXDataSink& sink) const;
    // Reads one attribute frame's length and its value (bounded to exactly that length) into the object.
    void ReadAttributeData(PLXDataSource& source, std::uint16_t tag);
    // Reads frames until the end mark. `depth` is the nesting depth of this object (the root is 0); objects
    // nested deeper than kPLXMaxDepth fail.
    void ReadContents(PLXDataSource& source, PLXObjectFactory& factory, int depth = 0);

    // ---- XML form ----
    void XMLWrite(std::ostream& out) const;

    // ---- Fields ----
    std::uint32_t id = 0;
    std::uint16_t tag = 0;
    PLXObjectsByTag children;
    PLXObjectsByID childrenByID;
    PLXAttributes attributes;
    PLXXMLAttributes xmlAttributes;
    PLXObject* parent = nullptr;
};

// Deepest nesting of objects the binary reader accepts.
constexpr int kPLXMaxDepth = 1000;

// An object of a tag without a registered class; everything it holds is kept raw.
class PLXUnknownObject : public PLXObject {
public:
    using PLXObject::PLXObject;
    std::string XMLElementName() const override { return "unknown"; }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXUnknownObject>(*this); }
};

// The descendants of one object with one wanted tag (0: every descendant that is not a page, group or
// fragment). Pages, groups and fragments are entered; the last one found is searched first.
class PLXTagIterator {
public:
    PLXTagIterator(const PLXObject* start, std::uint16_t wantedTag);
    // The next match, or null at the end.
    PLXObject* Next();

private:
    void Advance();

    std::uint16_t wanted_;
    std::vector<const PLXObject*> stack_;
    PLXObjectsByTag::const_iterator begin_, end_, current_;
};
