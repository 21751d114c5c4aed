// The automation stand-in: identifiers, value conversion, calls through dispatch, connection points,
// property bags and the registration of server classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "compat/com/ConnectionPoint.h"
#include "compat/com/Dispatch.h"
#include "compat/com/PropertyBag.h"
#include "compat/com/Registration.h"
#include "compat/com/TypeInfo.h"
#include "compat/com/Variant.h"
#include "compat/registry/Registry.h"
#include "tests/support/Budget.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/StackDispatch.h"

using namespace compat::com;

namespace {

constexpr GUID kSample = MakeGuid("6a579d9c-e142-4c22-8c52-6a519a11547a");

TEST(ComGuid, TextFormRoundTrips) {
    EXPECT_EQ(GuidToString(kSample), u"{6A579D9C-E142-4C22-8C52-6A519A11547A}");
    GUID back;
    ASSERT_TRUE(GuidFromString(u"{6a579d9c-e142-4c22-8c52-6a519a11547a}", back));
    EXPECT_EQ(back, kSample);
    ASSERT_TRUE(GuidFromString(u"6A579D9C-E142-4C22-8C52-6A519A11547A", back));
    EXPECT_EQ(back, kSample);
    // The rejected forms are, in order: empty text, a missing closing brace, a wrong character in
    // place of the first dash, a digit beyond F, and a last group two digits short. Braces may be
    // left out together, as above, but not singly.
    for (std::u16string bad :
         {u"", u"{6A579D9C-E142-4C22-8C52-6A519A11547A", u"{6A579D9CXE142-4C22-8C52-6A519A11547A}",
          u"{6A579D9C-E142-4C22-8C52-6A519A11547G}", u"{6A579D9C-E142-4C22-8C52-6A519A11547}"})
        EXPECT_FALSE(GuidFromString(bad, back)) << std::string(bad.begin(), bad.end());
}

// One row of the conversion table. The expected value is compared only when hr is S_OK, so failing
// rows leave it empty.
struct Conversion {
    const char* what;
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    VARIANT expected;
};

// Compares the type tags first, then just the field that belongs to that tag. Types without a case
// of their own count as equal once their tags match.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_I4:
        return a.intValue == b.intValue;
    case VT_R8:
        return a.doubleValue == b.doubleValue;
    case VT_BOOL:
        return a.boolValue == b.boolValue;
    case VT_BSTR:
        return a.text == b.text;
    default:
        return true;
    }
}

TEST(ComVariant, ChangeTypeCoercesLikeThePlatform) {
    const double inf = std::numeric_limits<double>::infinity();
    // The table row refers to this string by address, so it has to live as long as the table does.
    BSTR byRef = u" 42 ";
    // Some limits behind the rows: 2.5 and 3.5 lie halfway and go to the even neighbours 2 and 4;
    // 3e9 is above 2,147,483,647, the largest signed 32-bit integer; and true becomes -1 because
    // automation stores it with all bits set.
    const Conversion cases[] = {
        {"text to integer, blanks around", MakeTextVariant(u" 42 "), VT_I4, S_OK, MakeIntVariant(42)},
        {"text by reference", MakeRefVariant(&byRef), VT_I4, S_OK, MakeIntVariant(42)},
        {"text with a fraction rounds half to even", MakeTextVariant(u"2.5"), VT_I4, S_OK, MakeIntVariant(2)},
        {"text to double", MakeTextVariant(u"-1.25e2"), VT_R8, S_OK, MakeDoubleVariant(-125)},
        {"text is not a number", MakeTextVariant(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"text infinity is no number", MakeTextVariant(u"inf"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        {"text true", MakeTextVariant(u"TRUE"), VT_BOOL, S_OK, MakeBoolVariant(true)},
        {"text zero is false", MakeTextVariant(u"0"), VT_BOOL, S_OK, MakeBoolVariant(false)},
        {"double rounds half to even", MakeDoubleVariant(3.5), VT_I4, S_OK, MakeIntVariant(4)},
        {"double too large", MakeDoubleVariant(3e9), VT_I4, DISP_E_OVERFLOW, {}},
        {"infinity never fits an integer", MakeDoubleVariant(inf), VT_I4, DISP_E_OVERFLOW, {}},
        {"not a number never fits an integer", MakeDoubleVariant(std::nan("")), VT_I4, DISP_E_OVERFLOW, {}},
        {"double to text", MakeDoubleVariant(1.5), VT_BSTR, S_OK, MakeTextVariant(u"1.5")},
        {"integer to text", MakeIntVariant(-7), VT_BSTR, S_OK, MakeTextVariant(u"-7")},
        {"boolean to integer", MakeBoolVariant(true), VT_I4, S_OK, MakeIntVariant(-1)},
        {"boolean to text", MakeBoolVariant(false), VT_BSTR, S_OK, MakeTextVariant(u"False")},
        {"empty to integer", VARIANT{}, VT_I4, S_OK, MakeIntVariant(0)},
        {"error to integer", MakeMissingVariant(), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {"object to integer", MakeDispatchVariant(nullptr), VT_I4, DISP_E_TYPEMISMATCH, {}},
    };
    for (const Conversion& c : cases) {
        // A recognisable text stands in the output before the call, so a failed conversion that
        // wrote to it anyway would show up below.
        VARIANT out = MakeTextVariant(u"untouched");
        EXPECT_EQ(ChangeType(c.from, c.to, out), c.hr) << c.what;
        if (c.hr == S_OK)
            EXPECT_TRUE(SameValue(out, c.expected)) << c.what;
        else
            EXPECT_EQ(out.text, u"untouched") << c.what;
    }
}

TEST(ComVariant, ByteArraysAndTheirReferences) {
    SAFEARRAY array = MakeByteArray(std::string("\x01\x02\xFF", 3));
    std::uint8_t b = 0;
    EXPECT_EQ(GetByteElement(array, 2, b), S_OK);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(GetByteElement(array, 3, b), DISP_E_BADINDEX);
    EXPECT_EQ(GetByteElement(array, -1, b), DISP_E_BADINDEX);
    // Indexes count from the lower bound. With the bound at 5, index 5 means offset 5 - 5 = 0 and
    // reads the first byte, 0x01.
    array.bounds[0].lowerBound = 5;
    EXPECT_EQ(GetByteElement(array, 5, b), S_OK);
    EXPECT_EQ(b, 0x01);
    SAFEARRAY twoDims = array;
    // Adds a second dimension of one element starting at 0. Index 5 is still valid in the first
    // dimension, so the refusal comes from the number of dimensions and not from the index.
    twoDims.bounds.push_back({1, 0});
    EXPECT_EQ(GetByteElement(twoDims, 5, b), E_INVALIDARG);

    VARIANT copy;
    // Following the reference gives a plain array variant: the expected tag has no by-reference
    // bit, and the bytes equal those of the source. A reference to a null array is refused instead
    // of giving an empty one.
    ASSERT_EQ(CopyIndirect(MakeRefVariant(&array), copy), S_OK);
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(copy.array.data, array.data);
    EXPECT_EQ(CopyIndirect(MakeRefVariant(static_cast<SAFEARRAY*>(nullptr)), copy), E_INVALIDARG);
}

// A small automation object: one read-write integer "Value" (dispid 1), a read-only "Name" (2) and a
// method "Add" (3) that adds its argument.
class Counter : public StackDispatch {
public:
    std::int32_t value = 0;
    // Resolves the whole list even after a miss. For the names "Add" and "Nope" the ids become 3
    // and DISPID_UNKNOWN, and the call returns DISP_E_UNKNOWNNAME, so a caller still learns which
    // name failed.
    HRESULT GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) override {
        HRESULT hr = S_OK;
        for (std::uint32_t i = 0; i < count; ++i) {
            const MemberInfo* m = FindMember(kInfo, names[i]);
            ids[i] = m ? m->id : DISPID_UNKNOWN;
            if (!m) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // Dispatches on the ids listed in kMembers below. Arguments go through ArgumentList, which
    // converts them to VT_I4, so a caller may pass text or a double where an integer is wanted.
    HRESULT Invoke(DISPID id, std::uint16_t flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO*,
                   std::uint32_t*) override {
        ArgumentList args(params);
        VARIANT v;
        switch (id) {
        case 1:
            // Reading and writing "Value" share dispid 1, and this flag alone tells them apart.
            if (flags & DISPATCH_PROPERTYPUT) {
                // A failed conversion returns before the assignment, so the old value stays.
                if (HRESULT hr = args.GetPutValue(VT_I4, v); Failed(hr)) return hr;
                value = v.intValue;
                return S_OK;
            }
            *result = MakeIntVariant(value);
            return S_OK;
        case 2:
            *result = MakeTextVariant(u"counter");
            return S_OK;
        case 3:
            if (HRESULT hr = args.Get(0, VT_I4, v); Failed(hr)) return hr;
            // The result is the new total, not the amount added: 5 in the counter and an argument
            // of 2 return 7.
            value += v.intValue;
            *result = MakeIntVariant(value);
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }
    // The ids here must match the cases in Invoke, since names are turned into ids through this
    // table and calls then arrive by id. The table stands before kInfo because kInfo's initialiser
    // refers to it.
    static constexpr MemberInfo kMembers[] = {{u"Value", 1, MemberKind::Property, VT_I4},
                                              {u"Name", 2, MemberKind::Property, VT_BSTR, true},
                                              {u"Add", 3, MemberKind::Method, VT_I4}};
    static constexpr InterfaceInfo kInfo{u"ICounter", MakeGuid("e35187f5-df0e-409a-9ec0-b9dc03508fee"),
                                         kMembers};
};

TEST(ComDispatch, CallsByNameReachTheMembersWithTheirArguments) {
    Counter counter;
    ASSERT_EQ(PutProperty(counter, u"value", MakeTextVariant(u"5")), S_OK)
        << "names without case, text coerced";
    VARIANT result;
    ASSERT_EQ(CallMethod(counter, u"Add", {MakeDoubleVariant(2.0)}, &result), S_OK);
    EXPECT_EQ(result.intValue, 7);
    ASSERT_EQ(GetProperty(counter, u"VALUE", result), S_OK);
    EXPECT_EQ(result.intValue, 7);
    EXPECT_EQ(GetProperty(counter, u"Missing", result), DISP_E_UNKNOWNNAME);
    // A variant that marks a missing argument gives the same error as passing no argument at all,
    // and Add returns that error before changing the total.
    EXPECT_EQ(CallMethod(counter, u"Add", {MakeMissingVariant()}, &result), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(CallMethod(counter, u"Add", {}, &result), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(counter.refs, 1u) << "no reference left behind";
}

// Automation passes arguments in reverse order, with the put value first. ArgumentList hides this:
// for {9, 2, 1} with one named argument, Count is 3 - 1 = 2, At(0) is the last entry 1, At(1) is
// 2, and 9 is reached only through PutValue. An index equal to Count gives null.
TEST(ComDispatch, ArgumentsStandLastFirstWithThePutValueNamed) {
    DISPPARAMS params;
    params.args = {MakeIntVariant(9), MakeIntVariant(2), MakeIntVariant(1)}; // put (1, 2) = 9
    params.named = {DISPID_PROPERTYPUT};
    ArgumentList args(params);
    ASSERT_EQ(args.Count(), 2u);
    EXPECT_EQ(args.At(0)->intValue, 1);
    EXPECT_EQ(args.At(1)->intValue, 2);
    EXPECT_EQ(args.At(2), nullptr);
    ASSERT_TRUE(args.HasPutValue());
    EXPECT_EQ(args.PutValue()->intValue, 9);
}

// An event receiver that counts its calls and keeps the last dispid. Name lookup fails on purpose:
// events reach a sink by id, so firing must work without it.
class Sink : public StackDispatch {
public:
    int calls = 0;
    DISPID lastId = 0;
    HRESULT GetIDsOfNames(const std::u16string*, std::uint32_t, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, std::uint16_t, DISPPARAMS& params, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        // Fire is called with an id alone in this document, so the sink expects no arguments. A
        // failed expectation here is recorded, and the call still returns S_OK.
        EXPECT_TRUE(params.args.empty());
        ++calls;
        lastId = id;
        return S_OK;
    }
};

TEST(ComConnectionPoint, FiresOnEverySinkUntilUnadvised) {
    Counter owner;
    const IID events = MakeGuid("1485a151-3ef4-498d-9ac5-51d264cac4f7");
    ConnectionPoint point(owner, events);
    Sink a, b;
    std::uint32_t ca = 0, cb = 0;
    ASSERT_EQ(point.Advise(&a, &ca), S_OK);
    ASSERT_EQ(point.Advise(&b, &cb), S_OK);
    // The cookie is the sole handle for ending a connection, so two sinks need different ones.
    EXPECT_NE(ca, cb);
    EXPECT_EQ(a.refs, 2u) << "the point holds the sink";
    point.Fire(1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.lastId, 1);
    EXPECT_EQ(point.Unadvise(ca), S_OK);
    // A cookie is good for one removal; using it again reports that no such connection exists, and
    // the sink's count drops just once.
    EXPECT_EQ(point.Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(a.refs, 1u);
    point.Fire(1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    IID iid;
    EXPECT_EQ(point.GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, events);
    // The sinks are declared after the point and are therefore destroyed before it. Dropping the
    // remaining connection here leaves the point with no reference to a sink that is gone.
    point.UnadviseAll();
    EXPECT_EQ(b.refs, 1u);
}

TEST(ComPropertyBag, ReadsByNameWithoutCaseAndConvertsToTheAskedType) {
    ComPtr<PropertyBag> bag = PropertyBag::Create();
    ASSERT_EQ(bag->Write(u"DEMOSPEED", MakeTextVariant(u"2.5")), S_OK);
    ASSERT_EQ(bag->Write(u"src", MakeTextVariant(u"a.vrt")), S_OK);
    ASSERT_EQ(bag->Write(u"SRC", MakeTextVariant(u"b.vrt")), S_OK) << "rewrites the same name";
    // Three writes leave two entries, because "src" and "SRC" are one name and the later value
    // wins.
    ASSERT_EQ(bag->Entries().size(), 2u);

    // The type already in the variant is the type asked for: a double goes in, so the stored text
    // "2.5" comes back as the number 2.5. The empty variant further down receives the text as it
    // was stored.
    VARIANT speed = MakeDoubleVariant(0);
    ASSERT_EQ(bag->Read(u"DemoSpeed", speed), S_OK);
    EXPECT_EQ(speed.vt, VT_R8);
    EXPECT_EQ(speed.doubleValue, 2.5);
    VARIANT src;
    ASSERT_EQ(bag->Read(u"Src", src), S_OK);
    EXPECT_EQ(src.text, u"b.vrt");
    VARIANT number = MakeIntVariant(3);
    EXPECT_EQ(bag->Read(u"SRC", number), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(number.intValue, 3) << "unchanged on failure";
    VARIANT missing;
    EXPECT_EQ(bag->Read(u"WIDTH", missing), E_PROPERTY_NOT_FOUND);
}

// A page may carry any number of keys; writing and reading each one must not cost more as the bag grows.
// 200,000 distinct names, each written twice (the second in other case) and read back, fit easily within
// the processor-time limit when each step costs the same; a search through every earlier name takes hours.
TEST(ComPropertyBag, ManyNamesCostTheSameEachAsFew) {
    const std::string outcome = testsupport::RunWithin({0, 20}, [] {
        constexpr int kNames = 200000;
        // Widens the digits one by one, which is enough because decimal digits are ASCII.
        const auto name = [](const char16_t* stem, int i) {
            const std::string digits = std::to_string(i);
            return stem + std::u16string(digits.begin(), digits.end());
        };
        ComPtr<PropertyBag> bag = PropertyBag::Create();
        for (int i = 0; i < kNames; ++i)
            if (bag->Write(name(u"key", i), MakeIntVariant(i)) != S_OK) return false;
        // The second pass uses the upper-case spelling and the negated number, so the reads below
        // can tell a replaced value from the first one. The entry count must stay at 200,000.
        for (int i = 0; i < kNames; ++i)
            if (bag->Write(name(u"KEY", i), MakeIntVariant(-i)) != S_OK) return false;
        if (bag->Entries().size() != static_cast<std::size_t>(kNames)) return false;
        // Samples each seventh name, 28,572 reads in all, in a third spelling that neither pass
        // wrote.
        for (int i = 0; i < kNames; i += 7) {
            VARIANT v;
            if (bag->Read(name(u"Key", i), v) != S_OK || v.intValue != -i) return false;
        }
        // Entries keep the order of first writing and the first spelling: index 5 is still "key5"
        // although "KEY5" was written later.
        return bag->Entries()[5].name == u"key5";
    });
    EXPECT_EQ(outcome, "ok");
}

class ComRegistration : public ScratchRegistryTest {};

TEST_F(ComRegistration, ClassesAndLibrariesRegisterAndGoAgain) {
    const CLSID clsid = MakeGuid("16ca7e7b-48ca-4fbb-ade9-48921dd5a215");
    const GUID libid = MakeGuid("b0d10c3f-6e65-4afa-86e8-e52e7e638c54");
    ClassRegistration entry{clsid,
                            u"Sample.Control",
                            u"Sample Control",
                            u"/opt/lib/libsample.so",
                            114,
                            u"Apartment",
                            0x20191,
                            libid,
                            11,
                            0};
    for (int round = 0; round < 2; ++round) { // registering twice succeeds twice
        ASSERT_EQ(RegisterClassEntry(entry), S_OK);
        ASSERT_EQ(RegisterTypeLibrary({libid, 11, 0, u"SampleLib", entry.modulePath}), S_OK);
    }
    CLSID found;
    // The program id is looked up in lower case although it was registered with capitals, so the
    // lookup must ignore case.
    ASSERT_EQ(ClassIdFromProgId(u"sample.control", found), S_OK);
    EXPECT_EQ(found, clsid);
    std::u16string path, text;
    ASSERT_EQ(ServerPathOfClass(clsid, path), S_OK);
    EXPECT_EQ(path, u"/opt/lib/libsample.so");
    const std::u16string key = u"CLSID\\" + GuidToString(clsid);
    ASSERT_TRUE(ReadClassesText(key + u"\\InprocServer32", u"ThreadingModel", text));
    EXPECT_EQ(text, u"Apartment");
    // The flags 0x20191 are stored as decimal text: 131072 + 401 = 131473.
    ASSERT_TRUE(ReadClassesText(key + u"\\MiscStatus\\1", u"", text));
    EXPECT_EQ(text, u"131473");
    // The bitmap entry joins the module path and the resource number 114 with a comma and a blank.
    ASSERT_TRUE(ReadClassesText(key + u"\\ToolboxBitmap32", u"", text));
    EXPECT_EQ(text, u"/opt/lib/libsample.so, 114");
    ASSERT_TRUE(ReadClassesText(u"TypeLib\\" + GuidToString(libid) + u"\\11.0", u"", text));
    EXPECT_EQ(text, u"SampleLib");

    ASSERT_EQ(UnregisterClassEntry(clsid, u"Sample.Control"), S_OK);
    ASSERT_EQ(UnregisterTypeLibrary(libid, 11, 0), S_OK);
    EXPECT_EQ(ClassIdFromProgId(u"Sample.Control", found), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(ServerPathOfClass(clsid, path), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(ReadClassesText(u"TypeLib\\" + GuidToString(libid) + u"\\11.0", u"", text));
    // Checks the library's parent key as well as its version key: once the one registered version
    // is gone, no empty key may stay behind under TypeLib.
    compat::reg::Key k;
    EXPECT_EQ(compat::reg::OpenKey(compat::reg::Hive::CurrentUser,
                                   u"Software\\Classes\\TypeLib\\" + GuidToString(libid), false, k),
              compat::reg::kNotFound);
    EXPECT_EQ(UnregisterClassEntry(clsid, u"Sample.Control"), S_OK) << "already gone counts as removed";
}

TEST_F(ComRegistration, LoadingAModuleThatIsNoServerSaysWhy) {
    std::string error;
    EXPECT_EQ(ServerModule::Load("/nonexistent/libnothing.so", error), nullptr);
    // The message has to name the module, so that a failed load can be traced to its path.
    EXPECT_NE(error.find("libnothing.so"), std::string::npos) << error;
    // The C library loads but exports no class factory.
    EXPECT_EQ(ServerModule::Load("libc.so.6", error), nullptr);
    EXPECT_NE(error.find("not a server module"), std::string::npos) << error;
}

TEST_F(ComRegistration, DeleteTreeRemovesTheKeyAndItsSubkeysOnly) {
    namespace reg = compat::reg;
    reg::Key k;
    // Creating the deepest key also creates A and A\B on the way, which gives the delete below a
    // subtree to remove.
    ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser, u"A\\B\\C", k), reg::kOk);
    ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser, u"A\\BB", k), reg::kOk);
    // The path is given in lower case and must still match. A\BB begins with the same characters
    // as A\B, so a delete that compared plain text prefixes would take it too.
    ASSERT_EQ(reg::DeleteTree(reg::Hive::CurrentUser, u"a\\b"), reg::kOk);
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"A\\B\\C", false, k), reg::kNotFound);
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"A\\B", false, k), reg::kNotFound);
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"A\\BB", false, k), reg::kOk)
        << "a sibling with the same prefix stays";
    // Deleting a key that is already gone is reported here, unlike UnregisterClassEntry, which
    // counts it as success.
    EXPECT_EQ(reg::DeleteTree(reg::Hive::CurrentUser, u"A\\B"), reg::kNotFound);
    // The machine-wide hive refuses the delete. The test created no key A there, yet the answer is
    // denied access and not a missing key.
    EXPECT_EQ(reg::DeleteTree(reg::Hive::LocalMachine, u"A"), reg::kAccessDenied);
}

} // namespace
