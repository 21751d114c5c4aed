// The exchange object base: child order, copies, lookups by ID, the descendant iterator, bounding boxes,
// kept attributes, the factory and the error message.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXObjectFactory.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLElementTags.h"

namespace {

PLXObject* Add(PLXObject& parent, std::uint16_t tag, std::uint32_t id) {
    auto child = PLXCreateStandardObject(tag, id);
    PLXObject* raw = child.get();
    parent.AddChild(std::move(child));
    return raw;
}

std::vector<PLXObject*> Collect(const PLXObject& start, std::uint16_t tag) {
    std::vector<PLXObject*> out;
    PLXTagIterator it(&start, tag);
    while (PLXObject* o = it.Next())
        out.push_back(o);
    return out;
}

TEST(ObjectBaseTest, ChildrenAreOrderedByTagThenInsertion) {
    PLXDocument doc;
    PLXObject* n1 = Add(doc, 0x8004, 1);
    PLXObject* page = Add(doc, 0x8001, 2);
    PLXObject* n2 = Add(doc, 0x8004, 3);
    std::vector<PLXObject*> order;
    for (const auto& entry : doc.children)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<PLXObject*>{page, n1, n2}));
    EXPECT_EQ(n1->GetParent(), &doc);

    auto [b, e] = doc.GetChildrenByTag(0x8004);
    ASSERT_EQ(std::distance(b, e), 2);
    EXPECT_EQ(b->second, n1);
}

TEST(ObjectBaseTest, RemoveAndTransferKeepIndexesConsistent) {
    PLXDocument doc;
    PLXObject* a = Add(doc, 0x8001, 7);
    PLXObject* b = Add(doc, 0x8001, 8);
    doc.RemoveChild(a, false);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(doc.FindChildByID(7), nullptr);
    EXPECT_EQ(doc.children.size(), 1u);
    std::unique_ptr<PLXObject> owned(a);

    doc.TransferChild(b, owned.get());
    EXPECT_EQ(b->GetParent(), owned.get());
    EXPECT_EQ(owned->FindChildByID(8), b);
    EXPECT_TRUE(doc.children.empty());
    EXPECT_TRUE(doc.childrenByID.empty());

    doc.AddChild(static_cast<PLXObject*>(nullptr)); // ignored
    EXPECT_TRUE(doc.children.empty());
}

// Taking the children of one tag takes all of them, in their order, holes and all, and leaves the other
// tags, the ID index and the count as if each had been removed.
TEST(ObjectBaseTest, TakeChildrenTakesOneTagWhole) {
    PLXDocument doc;
    PLXObject* page = Add(doc, 0x8001, 1);
    std::vector<PLXObject*> nodes;
    for (std::uint32_t id = 10; id < 16; ++id)
        nodes.push_back(Add(doc, 0x8004, id));
    PLXObject* last = Add(doc, 0x8005, 20);
    doc.RemoveChild(nodes[1], true); // a hole in the run
    nodes.erase(nodes.begin() + 1);
    std::vector<std::unique_ptr<PLXObject>> taken = doc.TakeChildren(0x8004);
    ASSERT_EQ(taken.size(), nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_EQ(taken[k].get(), nodes[k]) << k;
        EXPECT_EQ(taken[k]->GetParent(), nullptr) << k;
        EXPECT_EQ(doc.FindChildByID(taken[k]->GetID()), nullptr) << k;
    }
    std::vector<PLXObject*> left;
    for (const auto& entry : doc.children)
        left.push_back(entry.second);
    EXPECT_EQ(left, (std::vector<PLXObject*>{page, last}));
    EXPECT_EQ(doc.children.size(), 2u);
    EXPECT_EQ(doc.FindChildByID(20), last);
    EXPECT_TRUE(doc.TakeChildren(0x8004).empty()); // none left, and a tag without children
    EXPECT_TRUE(doc.TakeChildren(0x8003).empty());
    Add(doc, 0x8004, 30); // the tag's run starts again
    EXPECT_EQ(doc.children.size(), 3u);
}

TEST(ObjectBaseTest, CopyIsDeepAndDetached) {
    PLXDocument doc(5);
    PLXObject* page = Add(doc, 0x8001, 9);
    page->attributes.Insert({0x7001, "abc"});
    std::unique_ptr<PLXObject> copy = page->Clone();
    EXPECT_EQ(copy->GetID(), 9u);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->XMLElementName(), "page");
    page->attributes.Insert({0x7001, "xyz"});
    EXPECT_EQ(copy->attributes.Find(0x7001)->bytes, "abc");

    std::unique_ptr<PLXObject> docCopy = doc.Clone();
    ASSERT_EQ(docCopy->children.size(), 1u);
    PLXObject* copiedPage = docCopy->children.begin()->second;
    EXPECT_NE(copiedPage, page);
    EXPECT_EQ(copiedPage->GetParent(), docCopy.get());
    EXPECT_EQ(docCopy->FindChildByID(9), copiedPage);
}

TEST(ObjectBaseTest, FindDescendantByIDPrefersChildrenAndFollowsOnlyTheIDIndex) {
    PLXDocument doc;
    PLXObject* child = Add(doc, 0x8001, 4);
    Add(*child, 0x8003, 4); // grandchild with the same ID
    PLXObject* deep = Add(*child, 0x8003, 11);
    EXPECT_EQ(doc.FindDescendantByID(4), child);
    EXPECT_EQ(doc.FindDescendantByID(11), deep);

    PLXObject* anonymous = Add(doc, 0x8001, 0);
    Add(*anonymous, 0x8004, 12);
    EXPECT_EQ(doc.FindDescendantByID(12), nullptr); // below a child of ID 0
    EXPECT_EQ(doc.FindDescendantByID(99), nullptr);

    // The first child of an ID keeps the index entry.
    PLXObject* first = Add(doc, 0x8004, 20);
    Add(doc, 0x8004, 20);
    EXPECT_EQ(doc.FindChildByID(20), first);
}

// Children added with tags out of order and removed in runs from the front, the back and the middle: the
// children, forwards, backwards and by tag, stay as a multimap of tag to child would hold them.
TEST(ObjectBaseTest, ChildOrderSurvivesInterleavedTagsAndRemovals) {
    PLXDocument doc;
    std::multimap<std::uint16_t, PLXObject*> expected;
    const std::uint16_t tags[] = {0x8004, 0x8001, 0x8003, 0x8004, 0x8004, 0x8003};
    std::vector<PLXObject*> added;
    for (std::uint32_t i = 0; i < 300; ++i) {
        const std::uint16_t tag = tags[i % 6];
        added.push_back(Add(doc, tag, i + 1));
        expected.emplace(tag, added.back());
    }
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<PLXObject*> want, forwards, backwards, wantBackwards;
        for (const auto& [tag, child] : expected)
            want.push_back(child);
        for (const auto& [tag, child] : doc.children)
            forwards.push_back(child);
        for (auto it = doc.children.rbegin(); it != doc.children.rend(); ++it)
            backwards.push_back(it->second);
        wantBackwards.assign(want.rbegin(), want.rend());
        EXPECT_EQ(forwards, want);
        EXPECT_EQ(backwards, wantBackwards);
        EXPECT_EQ(doc.children.size(), expected.size());
        for (std::uint16_t tag :
             {std::uint16_t(0x8001), std::uint16_t(0x8002), std::uint16_t(0x8003), std::uint16_t(0x8004)}) {
            std::vector<PLXObject*> got, of;
            for (auto [b, e] = doc.GetChildrenByTag(tag); b != e; ++b)
                got.push_back(b->second);
            for (auto [b, e] = expected.equal_range(tag); b != e; ++b)
                of.push_back(b->second);
            EXPECT_EQ(got, of) << "tag " << tag;
        }
    };
    check("added");
    std::vector<std::uint16_t> tagOf(added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        tagOf[i] = added[i]->GetTag();
    auto remove = [&](std::size_t i) {
        if (!added[i]) return;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it->second == added[i]) {
                expected.erase(it);
                break;
            }
        doc.RemoveChild(added[i], true);
        added[i] = nullptr;
    };
    for (std::size_t i = 0; i < 120; ++i)
        remove(i); // from the front
    check("front removed");
    for (std::size_t i = 299; i >= 250; --i)
        remove(i); // from the back
    check("back removed");
    for (std::size_t i = 121; i < 250; i += 3)
        remove(i); // holes in the middle
    check("middle removed");
    for (std::size_t i = 0; i < added.size(); ++i) // every 0x8001 child: its tag's run goes
        if (tagOf[i] == 0x8001) remove(i);
    check("a tag emptied");
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::uint16_t tag = tags[(i + 1) % 6];
        expected.emplace(tag, Add(doc, tag, 1000 + i));
    }
    check("added again");
}

// The ID index keeps the first child of an ID, whatever order the IDs come in; a removed child's ID is
// taken by the next child added under it; the descendant search goes through the children by ascending ID.
TEST(ObjectBaseTest, IDIndexKeepsFirstChildInAnyIDOrder) {
    PLXDocument doc;
    PLXObject* c30 = Add(doc, 0x8001, 30);
    PLXObject* c10 = Add(doc, 0x8001, 10); // below the last ID
    PLXObject* c20 = Add(doc, 0x8001, 20);
    PLXObject* c40 = Add(doc, 0x8001, 40);
    Add(doc, 0x8001, 10); // a second 10 and a second 40 are not listed
    Add(doc, 0x8001, 40);
    EXPECT_EQ(doc.FindChildByID(10), c10);
    EXPECT_EQ(doc.FindChildByID(20), c20);
    EXPECT_EQ(doc.FindChildByID(30), c30);
    EXPECT_EQ(doc.FindChildByID(40), c40);
    EXPECT_EQ(doc.FindChildByID(25), nullptr);

    // The same grandchild ID under each child: the child of the lowest ID is searched first.
    PLXObject* under20 = Add(*c20, 0x8003, 99);
    Add(*c30, 0x8003, 99);
    EXPECT_EQ(doc.FindDescendantByID(99), under20);
    PLXObject* under10 = Add(*c10, 0x8003, 99);
    EXPECT_EQ(doc.FindDescendantByID(99), under10);

    // Removing the listed child unlists its ID (its unlisted twin stays unlisted); the next one takes it.
    for (PLXObject* gone : {c10, c40}) {
        const std::uint32_t id = gone->GetID();
        doc.RemoveChild(gone, true);
        EXPECT_EQ(doc.FindChildByID(id), nullptr);
        PLXObject* next = Add(doc, 0x8001, id);
        EXPECT_EQ(doc.FindChildByID(id), next);
    }
    EXPECT_EQ(doc.FindDescendantByID(99), under20);
    EXPECT_EQ(doc.childrenByID.size(), 4u);
}

TEST(ObjectBaseTest, TagIteratorVisitsLastContainerFirst) {
    PLXDocument doc;
    PLXObject* page1 = Add(doc, 0x8001, 0);
    PLXObject* page2 = Add(doc, 0x8001, 0);
    PLXObject* f1 = Add(*page1, 0x8003, 0);
    PLXObject* f2 = Add(*page2, 0x8003, 0);
    PLXObject* a = Add(*f1, 0x8004, 1);
    PLXObject* b = Add(*f1, 0x8004, 2);
    PLXObject* c = Add(*f2, 0x8004, 3);
    PLXObject* d = Add(*f2, 0x8004, 4);
    EXPECT_EQ(Collect(doc, 0x8004), (std::vector<PLXObject*>{c, d, a, b}));
}

TEST(ObjectBaseTest, TagIteratorEntersGroupsButNotMatchingContainers) {
    PLXDocument doc;
    PLXObject* page = Add(doc, 0x8001, 0);
    PLXObject* group = Add(*page, 0x8002, 0);
    PLXObject* outer = Add(*group, 0x8003, 0);
    Add(*outer, 0x8003, 0); // nested inside a fragment: not returned
    PLXObject* step = Add(*page, 0x800E, 0);
    Add(*step, 0x8003, 0); // inside another kind of object: not visited
    EXPECT_EQ(Collect(doc, 0x8003), (std::vector<PLXObject*>{outer}));

    // Wanted tag 0: every object that is not a container.
    std::vector<PLXObject*> all = Collect(doc, 0);
    EXPECT_EQ(all, (std::vector<PLXObject*>{step}));
    EXPECT_TRUE(Collect(PLXDocument(), 0x8004).empty());
}

TEST(ObjectBaseTest, BoundingBoxIsTheUnionOfTheChildren) {
    PLXDocument doc;
    EXPECT_EQ(doc.BoundingBox(), nullptr);
    PLXObject* page = Add(doc, 0x8001, 0);
    auto* n1 = static_cast<PLXGraphicObject*>(Add(*page, 0x8004, 1));
    n1->SetBoundingBox(10, 20, 30, 40);
    ASSERT_NE(doc.BoundingBox(), nullptr);
    EXPECT_EQ(*doc.BoundingBox(), (PLXRect{10, 20, 30, 40}));
    auto* n2 = static_cast<PLXGraphicObject*>(Add(*page, 0x8004, 2));
    n2->SetPosition(50, 5); // x, y
    EXPECT_EQ(*doc.BoundingBox(), (PLXRect{5, 20, 30, 50}));
}

TEST(ObjectBaseTest, InvalidPLXErrorMessage) {
    EXPECT_STREQ(invalid_plx_error(0xFFFFFFFF, 0x8004, 0x0200).what(),
                 "Invalid PLX format in object ID -1 type 32772 attribute 512");
    invalid_plx_error e(12, 0x8000);
    EXPECT_STREQ(e.what(), "Invalid PLX format in object ID 12 type 32768");
    invalid_plx_error copy = e;
    EXPECT_EQ(copy.objectID, 12u);
    EXPECT_STREQ(copy.what(), e.what());
}

TEST(ObjectBaseTest, KeptAttributesNeverUseTheEndMarkTag) {
    PLXUnknownObject object(0x8012, 3);
    object.XMLReadAttribute(0, "lost"); // no tag: not a raw attribute
    object.XMLReadAttribute(0x0A1F, "|x|01ab");
    object.XMLReadAttribute(0x0A20, "text");
    object.attributes.Insert({0, "end"});
    object.KeepXMLAttribute("foo", "1");
    object.KeepXMLAttribute("bar", "2");
    object.KeepXMLAttribute("foo", "3");
    ASSERT_EQ(object.attributes.size(), 2u);
    EXPECT_EQ(object.attributes.Find(0x0A1F)->bytes, std::string("\x01\xAB", 2));
    EXPECT_EQ(object.attributes.Find(0x0A20)->bytes, "text");
    ASSERT_EQ(object.xmlAttributes.list.size(), 3u);
    EXPECT_EQ(object.xmlAttributes.list[2].value, "3");
    EXPECT_THROW(object.XMLReadAttribute(0x0A21, "|x|abc"), std::runtime_error);

    // Binary: tag, ID, the two raw attributes, end mark; nothing of the XML-only ones.
    PLXStringDataSink sink;
    object.Write(sink);
    EXPECT_EQ(sink.data, std::string("\x12\x80\x03\x00\x00\x00"
                                     "\x1F\x0A\x02\x00\x01\xAB"
                                     "\x20\x0A\x04\x00text"
                                     "\x00\x00",
                                     22));
}

std::unique_ptr<PLXObject> CreateMarker(std::uint16_t tag, std::uint32_t id) {
    return std::make_unique<PLXUnknownObject>(tag, id + 1000);
}

TEST(ObjectBaseTest, FactoryCreatesRegisteredClassesAndUnknownObjects) {
    PLXObjectFactory factory;
    PLXRegisterStandardObjects(factory);
    EXPECT_NE(dynamic_cast<PLXDocument*>(factory.CreateObject(0x8000, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<PLXGraphicObject*>(factory.CreateObject(0x8004, 1).get()), nullptr);
    for (std::uint16_t tag : {std::uint16_t(0x800C), std::uint16_t(0x8012), std::uint16_t(0x8100)}) {
        std::unique_ptr<PLXObject> o = factory.CreateObject(tag, 5);
        EXPECT_NE(dynamic_cast<PLXUnknownObject*>(o.get()), nullptr) << tag;
        EXPECT_EQ(o->GetTag(), tag);
        EXPECT_EQ(o->GetID(), 5u);
        EXPECT_EQ(o->XMLElementName(), "unknown");
    }
    factory.Register(0x8001, &CreateMarker);
    EXPECT_EQ(factory.CreateObject(0x8001, 1)->GetID(), 1001u);
    EXPECT_THROW(PLXCreateStandardObject(0x800C, 0), std::logic_error);
    EXPECT_EQ(PLXCreateStandardObject(0x802B, 0)->XMLElementName(), "annotation");
}

TEST(ObjectBaseTest, EveryStandardTagHasItsOwnClass) {
    // Each standard tag makes an object of the class that its element name stands for, and a copy of it is of
    // the same class.
    int made = 0;
    for (const PLXMLElementTagRow& row : PLXMLElementTagRows()) {
        if (row.tag < 0x8000 || row.tag > 0x802B || row.tag == 0x800C || row.tag == 0x8012) continue;
        std::unique_ptr<PLXObject> o = PLXCreateStandardObject(row.tag, 9);
        ASSERT_TRUE(o) << row.name;
        EXPECT_EQ(o->GetTag(), row.tag) << row.name;
        EXPECT_EQ(o->GetID(), 9u) << row.name;
        EXPECT_EQ(o->XMLElementName(), row.name);
        const std::unique_ptr<PLXObject> copy = o->Clone();
        const PLXObject& copied = *copy;
        const PLXObject& original = *o;
        EXPECT_EQ(typeid(copied), typeid(original)) << row.name;
        ++made;
    }
    EXPECT_EQ(made, 42);
}

} // namespace
