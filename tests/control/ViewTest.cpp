// The model view window of a control: its GL window, redraw requests, the spin and rock demo on the screen
// and its undoable end, layout and zoom, coordinate conversions and the view focus, the keyboard focus and
// screen geometry, the stored view state, and the container's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ControlTestSupport.h"
#include "compat/ui/Windows.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/view/PartModelView.h"
#include "fileio/ModelCompound.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/Atom.h"
#include "platform/Encodings.h"
#include "platform/FourCC.h"
#include "render/DrawingPort.h"
#include "render/ModelDynView.h"

namespace {

using namespace controltest;

class View : public ControlFixture {
protected:
    PartModelView& ViewOf(CVeranthCtrl& c) {
        auto* view = dynamic_cast<PartModelView*>(c.GetView());
        EXPECT_NE(view, nullptr) << "the document makes the model view window";
        return *view;
    }
    static const hv::MatrixTemplate3D<double>& Rotation(PartModelView& view) {
        return view.GetMainDynView()->GetTransform();
    }
    static void Resize(CVeranthCtrl& c, int width, int height) {
        compat::ui::Windows().Move(c.GetWindow(), {0, 0, width, height}, true);
        c.OnSize();
    }
};

bool Near(const Point3D& a, const Point3D& b, double tolerance = 1e-9) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

TEST_F(View, TheGLWindowComesWithTheFirstModel) {
    ComPtr<CVeranthCtrl> loaded = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*loaded);
    EXPECT_TRUE(view.IsGLWindowMade());
    EXPECT_TRUE(view.GetGLWindow().HasWindow());
    EXPECT_EQ(view.GetTool(), 3) << "the rotate tool";
    const PortRect vp = view.GetViewport(false);
    EXPECT_EQ(vp.Width(), 400);
    EXPECT_GT(view.zoom, 10) << "fitted to the window";
    compat::ui::RunPendingTasks();
    EXPECT_GE(view.FramesPresented(), 1u);

    // A model without atoms gets the zoom 72 (a document of its own: a control's layout rescales it).
    std::unique_ptr<ControlDocument> document = OrpluginApp::Get().CreateDocument();
    ASSERT_TRUE(document->CreateView(compat::ui::Headless().AddWindow({0, 0, 300, 200}), 0, 0, 300, 200));
    ASSERT_EQ(document->CreateEmptyModel(), 0);
    ASSERT_TRUE(document->OnModelLoaded());
    EXPECT_EQ(document->GetView()->zoom, 72.0);
    EXPECT_TRUE(document->GetView()->IsGLWindowMade());
    document.reset();

    // A control whose AutoRedraw is off keeps the GL window it has; otherwise a new one is made.
    const PortWindow* window = view.GetGLWindow().GetWindow();
    loaded->autoRedraw = false;
    ASSERT_EQ(view.CreateGLWindow(), 0);
    EXPECT_EQ(view.GetGLWindow().GetWindow(), window);
    loaded->autoRedraw = true;
    ASSERT_EQ(view.CreateGLWindow(), 0);
    EXPECT_TRUE(view.GetGLWindow().HasWindow());
}

TEST_F(View, ARedrawRequestDrawsOneFrameForEveryRequestMadeBeforeIt) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    compat::ui::RunPendingTasks();
    const std::uint64_t frames = view.FramesPresented();
    EXPECT_EQ(view.OnRedrawRequest(), 1);
    EXPECT_EQ(view.FramesPresented(), frames) << "nothing pending, nothing drawn";
    view.PostRedrawRequest();
    view.PostRedrawRequest();
    EXPECT_TRUE(view.IsFramePending());
    compat::ui::RunPendingTasks();
    EXPECT_EQ(view.FramesPresented(), frames + 1);
    EXPECT_FALSE(view.IsFramePending());
    // Resizing asks for a frame; a request whose view has gone meanwhile does nothing.
    Resize(*c, 300, 200);
    EXPECT_TRUE(view.IsFramePending());
    c->Close();
    compat::ui::RunPendingTasks();
}

TEST_F(View, ADemoTurnsThePictureAndEndsAsOneUndoableRotation) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    PartModel& model = *c->GetModel();
    const std::size_t undoBefore = model.GetUndoSystem().GetUndoCount();
    const std::uint64_t frames = view.FramesPresented();
    Call(*c, u"PlayDemo",
         {MakeDoubleVariant(0), MakeDoubleVariant(0), MakeDoubleVariant(0), MakeDoubleVariant(0),
          MakeDoubleVariant(1), MakeDoubleVariant(0), MakeDoubleVariant(90), MakeDoubleVariant(0)});
    compat::ui::RunLoopFor(50);
    // One tick of 90 degrees about y, right-handed: x goes to -z.
    EXPECT_TRUE(Near(Rotation(view).TransformPoint(Point3D(1, 0, 0)), Point3D(0, 0, -1)));
    EXPECT_GT(view.FramesPresented(), frames);
    // A hidden view leaves the demo where it is.
    compat::ui::Windows().Show(view.GetWindow(), false);
    compat::ui::RunLoopFor(200);
    EXPECT_EQ(view.lastDemoAngle, 90);
    compat::ui::Windows().Show(view.GetWindow(), true);
    compat::ui::RunLoopFor(50);
    EXPECT_EQ(view.lastDemoAngle, 180);

    Call(*c, u"Stop", {});
    EXPECT_FALSE(view.IsDemoRunning());
    ASSERT_EQ(model.GetUndoSystem().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(model.GetUndoSystem().GetUndoName(), "Rotate structure");
    model.GetUndoSystem().Undo(1);
    EXPECT_TRUE(Near(Rotation(view).TransformPoint(Point3D(1, 2, 3)), Point3D(1, 2, 3)))
        << "undo returns to the orientation before the demo";

    // About a line off the origin the turn carries a translation: stopping moves it into the view offset, so
    // the picture stays where it was.
    Call(*c, u"PlayDemo",
         {MakeDoubleVariant(3), MakeDoubleVariant(0), MakeDoubleVariant(0), MakeDoubleVariant(3),
          MakeDoubleVariant(1), MakeDoubleVariant(0), MakeDoubleVariant(90), MakeDoubleVariant(0)});
    compat::ui::RunLoopFor(50);
    Atom* atom = model.GetAtoms()[5];
    const Point3D shown = view.ModelToViewPoint(atom->GetXYZ());
    Call(*c, u"Stop", {});
    const hv::MatrixTemplate3D<double>& m = Rotation(view);
    EXPECT_EQ(m[12], 0);
    EXPECT_EQ(m[14], 0);
    EXPECT_TRUE(Near(view.ModelToViewPoint(atom->GetXYZ()), shown, 1e-9));
}

TEST_F(View, ADemoFromTheSettings) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    PartModel& model = *c->GetModel();
    // A rock of half a degree runs as a spin; a speed of 0 runs at 1.
    view.demo.spin = false;
    view.demo.amplitude = 0.5;
    view.demo.speed = 0;
    view.StartDemoFromSettings();
    EXPECT_TRUE(view.demo.spin);
    EXPECT_EQ(view.demo.speed, 1);
    // The selected pair is the axis while it is selected; once it is gone the axis is y.
    Atom* a = model.GetAtoms()[0];
    Atom* b = model.GetAtoms()[4];
    model.SelectAtom(a, true);
    model.SelectAtom(b, true);
    view.demo.axisCommand = 33599;
    view.StartDemoFromSettings();
    EXPECT_TRUE(Near(view.demo.axisStart, view.ModelToViewPoint(a->GetXYZ()) + view.translation));
    EXPECT_TRUE(Near(view.demo.axisEnd, view.ModelToViewPoint(b->GetXYZ()) + view.translation));
    model.ClearSelection();
    view.StartDemoFromSettings();
    EXPECT_EQ(view.demo.axisCommand, 33597);
    EXPECT_TRUE(Near(view.demo.axisEnd, Point3D(0, 1, 0)));
    view.StopDemo();
}

TEST_F(View, LayoutKeepsThePictureSizedToTheSmallerSide) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}, {u"TOOLBAR", u"hidden"}});
    PartModelView& view = ViewOf(*c);
    ASSERT_EQ(view.SetZoom(40, true), 0);
    Resize(*c, 800, 600);
    EXPECT_DOUBLE_EQ(view.zoom, 80) << "twice the smaller side, twice the zoom";
    Resize(*c, 800, 5);
    EXPECT_DOUBLE_EQ(view.zoom, 80) << "a side of 10 pixels or less keeps the zoom";
    Resize(*c, 40000, 600);
    EXPECT_EQ(view.GetViewport(false).Width(), 800) << "too wide: the layout stays";
    EXPECT_EQ(PartModelView::ZoomForRadius(0, {0, 0, 100, 200}), 0);
    EXPECT_EQ(PartModelView::ZoomForRadius(10, {0, 0, 100, 200}), 5);

    // Side-by-side stereo with no separation: the two images meet in the middle.
    Resize(*c, 400, 300);
    ModelDisplaySettings& s = c->GetModel()->GetDisplaySettings();
    s.showStereoView = 1;
    s.stereoSeparation = 0;
    EXPECT_EQ(view.GetViewport(false).right, 200);
    EXPECT_EQ(view.GetViewport(true).left, 200);
    s.showStereoView = 0;
}

TEST_F(View, WindowPointsAndTheViewFocus) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    PartModel& model = *c->GetModel();
    ASSERT_EQ(view.SetZoom(40, true), 0);
    Rotation(view); // the main dynamic view exists
    view.GetMainDynView()->SetTransform([] {
        hv::MatrixTemplate3D<double> m;
        m.RotateY(0.5);
        return m;
    }());
    // With a whole-number zoom a point goes to the window and back, losing only its depth.
    for (Atom* atom : {model.GetAtoms()[0], model.GetAtoms()[11]}) {
        const Point3D v = view.ModelToViewPoint(atom->GetXYZ());
        const Point3D back = view.WindowToViewPoint(view.ModelToWindowPoint(atom->GetXYZ(), false), false);
        EXPECT_NEAR(back.x, v.x, 1.0 / 40);
        EXPECT_NEAR(back.y, v.y, 1.0 / 40);
        EXPECT_TRUE(Near(view.ViewToModelPoint(v), atom->GetXYZ(), 1e-9));
    }
    view.SetFocusRadius(0.5);
    EXPECT_EQ(view.sceneRadius, 1) << "never below 1";

    // Focusing on a part of the model leaves every atom where it is in the window.
    std::vector<compat::gdi::Point> before;
    for (Atom* atom : model.GetAtoms())
        before.push_back(view.ModelToWindowPoint(atom->GetXYZ(), false));
    struct FirstTen : FilterTemplate<Atom> {
        const PartModel* model;
        bool Test(Atom* atom) const override {
            const auto& atoms = model->GetAtoms();
            return std::find(atoms.begin(), atoms.begin() + 10, atom) != atoms.begin() + 10;
        }
    } firstTen;
    firstTen.model = &model;
    view.SetFocusAtoms(firstTen);
    EXPECT_FALSE(view.IsWholeModelInFocus());
    EXPECT_TRUE(view.IsAtomInFocus(model.GetAtoms()[3]));
    EXPECT_FALSE(view.IsAtomInFocus(model.GetAtoms()[20]));
    for (std::size_t i = 0; i < model.GetAtoms().size(); ++i) {
        const compat::gdi::Point p = view.ModelToWindowPoint(model.GetAtoms()[i]->GetXYZ(), false);
        EXPECT_NEAR(p.x, before[i].x, 1);
        EXPECT_NEAR(p.y, before[i].y, 1);
    }
    view.ResetFocus();
    EXPECT_TRUE(view.IsWholeModelInFocus());
}

TEST_F(View, KeyboardFocusAndScreenGeometry) {
    compat::ui::Headless().SetDesktopRect({0, 0, 1280, 1024});
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    EXPECT_FALSE(view.hasKeyboardFocus);
    const std::uint64_t frames = view.FramesPresented();
    c->OnSetFocus();
    EXPECT_TRUE(view.hasKeyboardFocus);
    EXPECT_EQ(compat::ui::Windows().Focus(), view.GetWindow());
    EXPECT_GT(view.FramesPresented(), frames) << "redrawn with its focus frame";
    view.OnKillFocus();
    EXPECT_FALSE(view.hasKeyboardFocus);
    // The desktop's size reached the drawing layer; inside a host there is no main window.
    EXPECT_EQ(GetScreenBounds(true), (PortRect{10, 10, 1014, 1270}));
    EXPECT_EQ(GetScreenBounds(false), GetScreenBounds(true));
}

TEST_F(View, KeysTranslateThroughTheAcceleratorTable) {
    using V = PartModelView;
    struct Case {
        std::uint32_t key, modifiers, command;
    };
    const Case cases[] = {
        {'Z', V::kCtrl, 57643},
        {'Z', V::kCtrl | V::kShift, 57644},
        {'Y', V::kCtrl, 57644},
        {0x74, 0, 33593},
        {0x74, V::kCtrl, 33594},
        {'C', V::kCtrl, 57634},
        {'C', V::kCtrl | V::kShift, 33287},
        {'C', V::kCtrl | V::kAlt, 33286},
        {'C', V::kShift, 0},
        {'C', 0, 0},
        {0x7A, 0, 33580},
        {'9', V::kCtrl, 33560},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V::AcceleratorCommand(c.key, c.modifiers), c.command) << c.key << " " << c.modifiers;
    // A translated key goes to the view as a command: Ctrl+O opens a file through the document.
    ComPtr<CVeranthCtrl> c = Embed();
    int opened = 0;
    ControlDocument::SetFileChooser([&](bool open, ControlDocument::FileChoice&) {
        opened += open ? 1 : 0;
        return false;
    });
    EXPECT_TRUE(ViewOf(*c).TranslateAccelerator('O', V::kCtrl));
    EXPECT_FALSE(ViewOf(*c).TranslateAccelerator('O', 0));
    EXPECT_EQ(opened, 1);
    ControlDocument::SetFileChooser(nullptr);
}

TEST_F(View, StoredViewStateTurnsTheViewWithoutMovingIt) {
    // A model file's view data: a rotation whose translation and projective part are dropped.
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    PartModelView& view = ViewOf(*c);
    hv::MatrixTemplate3D<double> turned;
    turned.RotateX(0.3);
    turned[14] = 5;
    std::string bytes(128, '\0');
    for (int i = 0; i < 16; ++i) {
        const double value = turned[static_cast<std::size_t>(i)];
        std::memcpy(bytes.data() + 8 * i, &value, 8);
    }
    HVWViewData views;
    views.Add(MakeFourCC("pVma"), bytes);
    std::string scale(4, '\0');
    scale[0] = 37;
    views.Add(MakeFourCC("pScl"), scale);
    ASSERT_EQ(view.ReadViewData(views), 0);
    const hv::MatrixTemplate3D<double>& m = Rotation(view);
    EXPECT_NEAR(m[5], std::cos(0.3), 1e-12);
    EXPECT_EQ(m[14], 0) << "the stored translation is dropped";
    EXPECT_GT(view.zoom, 10) << "then fitted to the window";
    views.data[0].resize(40);
    EXPECT_NE(view.ReadViewData(views), 0) << "a short rotation is a read error";
}

// Pixels of the image whose red, green or blue differ from the frame's (scaled to the image) by more than 10
// %.
std::int64_t DifferentFromFrame(const MemoryImage& image, const compat::gdi::Bitmap& frame) {
    std::int64_t n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            const std::uint32_t q =
                frame.Row(y * frame.Height() / image.height)[x * frame.Width() / image.width];
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) >
                    25) {
                    ++n;
                    break;
                }
        }
    return n;
}

// A control in a hidden window draws no frame (and makes no GL context) while it stays hidden, however often
// a frame is asked for; shown, the frame it owes is drawn when the container asks what the window shows, and
// it is the frame of a control that was never hidden.
TEST_F(View, AHiddenWindowOwesItsFrameUntilItShows) {
    ComPtr<CVeranthCtrl> shown = Embed({{u"SRC", u"caffeine.vrt"}, {u"TOOLBAR", u"hidden"}});
    compat::ui::RunPendingTasks();
    const compat::gdi::Bitmap frame = ViewOf(*shown).GetGLWindow().GetWindow()->image;
    ASSERT_GE(ViewOf(*shown).FramesPresented(), 1u);

    compat::ui::Windows().Show(HostWindow(), false);
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}, {u"TOOLBAR", u"hidden"}});
    PartModelView& view = ViewOf(*c);
    compat::ui::RunPendingTasks();
    view.PostRedrawRequest();
    compat::ui::RunPendingTasks();
    std::uint64_t hidden = 0;
    ASSERT_EQ(c->GetPictureVersion(hidden), S_OK);
    EXPECT_TRUE(view.IsGLWindowMade());
    EXPECT_EQ(view.FramesPresented(), 0u);
    EXPECT_TRUE(view.IsFrameOwed());
    EXPECT_FALSE(view.IsFramePending()) << "the owed frame answers the request";
    EXPECT_FALSE(view.GetGLWindow().GetPort()->HasLiveDrawingContext());

    compat::ui::Windows().Show(HostWindow(), true);
    std::uint64_t version = 0;
    ASSERT_EQ(c->GetPictureVersion(version), S_OK);
    EXPECT_NE(version, hidden);
    EXPECT_EQ(view.FramesPresented(), 1u);
    EXPECT_FALSE(view.IsFrameOwed());
    EXPECT_TRUE(view.GetGLWindow().GetPort()->HasLiveDrawingContext());
    const compat::gdi::Bitmap& owed = view.GetGLWindow().GetWindow()->image;
    ASSERT_EQ(owed.Width(), frame.Width());
    ASSERT_EQ(owed.Height(), frame.Height());
    int differ = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            differ += owed.Row(y)[x] != frame.Row(y)[x];
    EXPECT_EQ(differ, 0);
    ASSERT_EQ(c->GetPictureVersion(hidden), S_OK);
    EXPECT_EQ(hidden, version) << "no frame was owed any more";
}

TEST_F(View, AContainersPictureIsTheViewDrawnOverItsBounds) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}, {u"TOOLBAR", u"hidden"}});
    PartModelView& view = ViewOf(*c);
    compat::ui::RunPendingTasks();
    const compat::gdi::Bitmap frame = view.GetGLWindow().GetWindow()->image;
    // A picture of its own (rendered at the bounds' own size), equal to the frame on screen within 1 % of
    // pixels at the container's size; drawn at half the size, its thin lines differ from a scaled copy of
    // the frame in a few more pixels.
    MemoryImage same{400, 300, std::vector<std::uint32_t>(120000)};
    ASSERT_EQ(c->Draw(same), S_OK);
    EXPECT_LE(DifferentFromFrame(same, frame) * 100, 400 * 300);
    EXPECT_EQ(same.pixels[0], frame.Row(0)[0] | 0xFF000000u);
    MemoryImage half{200, 150, std::vector<std::uint32_t>(30000)};
    ASSERT_EQ(c->Draw(half), S_OK);
    EXPECT_LE(DifferentFromFrame(half, frame) * 100, 3 * 200 * 150) << "scaled to the bounds";
    // The view's own frame is not what was copied: it stays as it was shown.
    EXPECT_EQ(view.GetGLWindow().GetWindow()->image.Row(150)[200], frame.Row(150)[200]);

    // Drawing for a container leaves full-screen mode quietly, also outside run mode.
    PutProperty(*c, u"Fullscreen", MakeBoolVariant(true));
    ASSERT_TRUE(c->GetFullscreen());
    const std::size_t boxes = compat::ui::Headless().messageBoxes.size();
    site.userMode = false;
    ASSERT_EQ(c->Draw(same), S_OK);
    EXPECT_FALSE(c->GetFullscreen());
    EXPECT_EQ(compat::ui::Headless().messageBoxes.size(), boxes) << "no user interface while drawing";
    site.userMode = true;
}

} // namespace

namespace {

using namespace controltest;

class SampleSession : public ControlFixture {};

TEST_F(SampleSession, DataPutReadBackAndEvents) {
    std::string b64;
    Base64Encode(ReadWholeFile(folder_ + "/caffeine.vrt"), b64, false, 72);
    ComPtr<CVeranthCtrl> c = Embed();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(c->FindConnectionPoint(veranth::IID_IVeranthEvents, point.Put()), S_OK);
    EventSink sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    const VARIANT mime = MakeTextVariant(u"chemical/x-veranth");
    ASSERT_EQ(InvokeByName(*c, u"Data", DISPATCH_PROPERTYPUT,
                           {mime, MakeTextVariant(compat::text::FromUtf8(b64))}, nullptr),
              S_OK);
    ComPtr<IDispatch> atoms = GetObject(*c, u"Atoms");
    ASSERT_EQ(Get(*atoms, u"Count").intValue, 24);
    EXPECT_EQ(sink.dataChanged, 0) << "reading a model file is no edit of the model";
    auto positions = [&] {
        std::vector<Point3D> out;
        for (const Atom* a : c->GetModel()->GetAtoms())
            out.push_back(a->GetXYZ());
        return out;
    };
    const std::vector<Point3D> loaded = positions();

    // What GetData answers reads back to the same model, as text and as bytes.
    const VARIANT text = Call(*c, u"GetData", {mime});
    ASSERT_EQ(text.vt, VT_BSTR);
    Call(*c, u"Clear", {});
    Call(*c, u"SetData", {mime, text});
    ASSERT_EQ(positions().size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_TRUE(Near(positions()[i], loaded[i], 1e-9)) << i;
    PutProperty(*c, u"EncodeData", MakeBoolVariant(false));
    const VARIANT bytes = Call(*c, u"GetData", {mime});
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    Call(*c, u"SetData", {mime, bytes});
    EXPECT_EQ(c->GetModel()->GetAtoms().size(), 24u);

    // An edit of the structure fires DataChanged once.
    atoms = GetObject(*c, u"Atoms");
    ComPtr<IDispatch> atom = Item(*atoms, 0);
    VARIANT distance = Call(*GetObject(*c, u"Measurements"), u"CreateDistance",
                            {MakeDispatchVariant(atom.Get()), MakeDispatchVariant(Item(*atoms, 1).Get())});
    ASSERT_EQ(PutProperty(*distance.dispatch, u"Value", MakeDoubleVariant(1.6)), S_OK);
    EXPECT_EQ(sink.dataChanged, 1);

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

} // namespace
