// The exchange object base: child order, copies, lookups by ID, the descendant iterator, bounding boxes,
// kept attributes, the factory and the error message.
#include <gtest/gtest.h>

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
    while (PLXObject* o = it.Next()) out.push_back(o);
    return out;
}

TEST(ObjectBaseTest, ChildrenAreOrderedByTagThenInsertion) {
    PLXDocument doc;
    PLXObject* n1 = Add(doc, 0x8004, 1);
    PLXObject* page = Add(doc, 0x8001, 2);
    PLXObject* n2 = Add(doc, 0x8004, 3);
    std::vector<PLXObject*> order;
    for (const auto& entry : doc.children) order.push_back(entry.second);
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

    doc.AddChild(static_cast<PLXObject*>(nullptr));  // ignored
    EXPECT_TRUE(doc.children.empty());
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
    Add(*child, 0x8003, 4);  // grandchild with the same ID
    PLXObject* deep = Add(*child, 0x8003, 11);
    EXPECT_EQ(doc.FindDescendantByID(4), child);
    EXPECT_EQ(doc.FindDescendantByID(11), deep);

    PLXObject* anonymous = Add(doc, 0x8001, 0);
    Add(*anonymous, 0x8004, 12);
    EXPECT_EQ(doc.FindDescendantByID(12), nullptr);  // below a child of ID 0
    EXPECT_EQ(doc.FindDescendantByID(99), nullptr);

    // The first child of an ID keeps the index entry.
    PLXObject* first = Add(doc, 0x8004, 20);
    Add(doc, 0x8004, 20);
    EXPECT_EQ(doc.FindChildByID(20), first);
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
    Add(*outer, 0x8003, 0);  // nested inside a fragment: not returned
    PLXObject* step = Add(*page, 0x800E, 0);
    Add(*step, 0x8003, 0);  // inside another kind of object: not visited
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
    n2->SetPosition(50, 5);  // x, y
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
    object.XMLReadAttribute(0, "lost");  // no tag: not a raw attribute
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
        EXPECT_EQ(typeid(*copy), typeid(*o)) << row.name;
        ++made;
    }
    EXPECT_EQ(made, 42);
}

}  // namespace
