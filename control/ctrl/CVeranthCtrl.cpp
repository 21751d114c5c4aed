/*
 * Runs the embeddable control from creation to release: it builds a window holding a toolbar and a
 * document view, loads the model, passes input on and draws for its container. Until the window is
 * live, many properties are kept as fields and texts, which the property bag fills and OnCreate
 * draws on; after that the document, view, toolbar and preference settings hold the values, and
 * IsLive decides which side a property uses. InPlaceActivate builds the window through OnCreate
 * and DestroyWindow takes it down. Drawing for printing, painting and container pictures shares
 * DrawClientArea, except in full screen and for pages the view prints itself.
 */
#include "control/ctrl/CVeranthCtrl.h"
#include "control/view/PartModelView.h"

#include <cmath>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/ui/Input.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Windows.h"
#include "control/ctrl/PageKeys.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/docview/DocumentAccess.h"
#include "control/docview/HVWView.h"
#include "control/module/ModuleCounts.h"
#include "control/module/OrpluginApp.h"
#include "control/ui/FullScreen.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/Alerts.h"
#include "platform/PreferenceSettings.h"
#include "render/GLModelView.h"

using namespace compat::com;
namespace ui = compat::ui;

namespace {

// The controls by their windows, so that a window can be told to be a control's.
std::map<ui::WindowHandle, CVeranthCtrl*>& ControlWindows() {
    // Being local to the function, the map is built at its first use and does not depend on the
    // order in which source files initialise their globals.
    static std::map<ui::WindowHandle, CVeranthCtrl*> windows;
    return windows;
}

bool IsFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

// Matches the control's outer window itself, not the windows inside it; FindControl does the climb
// through the parents.
CVeranthCtrl* ControlOfWindow(ui::WindowHandle window) {
    auto it = ControlWindows().find(window);
    return it == ControlWindows().end() ? nullptr : it->second;
}

CVeranthCtrl* FindControl(const HVWView& view) {
    const ui::WindowTree& tree = ui::Windows();
    // The view's own window is tried first, then the owner window noted by OnCreate, which still
    // leads to the control when the view's parents do not.
    for (ui::WindowHandle start : {view.GetWindow(), view.ownerWindow}) {
        for (ui::WindowHandle w = start; w != ui::kNoWindow;) {
            if (CVeranthCtrl* control = ControlOfWindow(w)) return control;
            const ui::WindowState* state = tree.Find(w);
            // A handle the tree does not know ends the climb as a top-level window does.
            w = state ? state->parent : ui::kNoWindow;
        }
    }
    return nullptr;
}

// The anchor is a shared cell holding this control's address. The event source gets the control's
// IUnknown by way of IDispatch, because several bases carry an IUnknown and a direct cast would be
// ambiguous.
CVeranthCtrl::CVeranthCtrl()
    : anchor_(std::make_shared<CVeranthCtrl*>(this)),
      events_(static_cast<IUnknown&>(static_cast<IDispatch&>(*this)), veranth::IID_IVeranthEvents) {
    veranth::ObjectCreated();
}

// The window goes first, since DestroyWindow reaches the view through the document. Clearing the
// anchor's cell tells whoever still shares it that the control is gone; just resetting the pointer
// would leave them a dangling address.
CVeranthCtrl::~CVeranthCtrl() {
    DestroyWindow();
    document_.reset();
    events_.UnadviseAll();
    site_.Reset();
    *anchor_ = nullptr;
    anchor_.reset();
    veranth::ObjectDestroyed();
}

ULONG CVeranthCtrl::Release() {
    // The count is copied because refs_ no longer exists once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CVeranthCtrl::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same IDispatch pointer on each request, as COM identity needs:
    // clients compare these pointers to tell whether two interfaces belong to one object. The
    // casts below matter too, since each base has its own address within the object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == veranth::IID_IVeranthCtl)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IPersistPropertyBag)
        *out = static_cast<IPersistPropertyBag*>(this);
    else if (iid == IID_IOleObject)
        *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IViewObject)
        *out = static_cast<IViewObject*>(this);
    else if (iid == IID_IObjectSafety)
        *out = static_cast<IObjectSafety*>(this);
    else if (iid == IID_IOleInPlaceActiveObject)
        *out = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IHostPrintChannel)
        *out = static_cast<IHostPrintChannel*>(this);
    else if (iid == IID_IWindowMessages)
        *out = static_cast<IWindowMessages*>(this);
    else
        return E_NOINTERFACE;
    // The caller owns this reference and gives it back with Release; the safety methods do so
    // right after probing.
    AddRef();
    return S_OK;
}

CLSID CVeranthCtrl::ClassId() const {
    return veranth::kEmbedClassId;
}
CLSID CVeranthCtrl_::ClassId() const {
    return veranth::kControlClassId;
}

HRESULT CVeranthCtrl::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = ClassId();
    return S_OK;
}

// --- state ---------------------------------------------------------------------------------------------

HVWView* CVeranthCtrl::GetView() const {
    return DocumentAccess(document_.get()).GetView();
}

PartModel* CVeranthCtrl::GetModel() const {
    return DocumentAccess(document_.get()).GetModel();
}

// The test covers more than the window: a document without a view or model also counts as not
// live, and the properties then fall back to their kept values.
bool CVeranthCtrl::IsLive() const {
    return window_ != ui::kNoWindow && toolbar_.GetWindow() != ui::kNoWindow && document_ && GetView() &&
           GetModel();
}

// Design mode needs a site that says so. With no site, or one that cannot answer, the control
// behaves as at run time.
bool CVeranthCtrl::IsRunMode() const {
    bool userMode = true;
    if (site_ && Failed(site_->GetAmbientUserMode(userMode))) return true;
    return userMode;
}

std::u16string CVeranthCtrl::GetBaseUrl() const {
    BSTR url;
    if (site_ && Succeeded(site_->GetBaseUrl(url))) return url;
    // Without a site, or when the site gives no address, the base is empty.
    return {};
}

void CVeranthCtrl::AutoRedrawIfNeeded() {
    if (autoRedraw && IsLive()) Redraw();
}

void CVeranthCtrl::RefreshToolbar() {
    // The user-interface kit updates the buttons' enabled and checked states against the view; the
    // headless toolbar has no buttons to update.
}

void CVeranthCtrl::FireDataChanged() {
    events_.Fire(veranth::dispid::kDataChanged);
}

void CVeranthCtrl::ShowRuntimeOnlyMessage() {
    ShowErrorMessage(u"You can change this property only at runtime!", ui::MB_ICONERROR);
}

// --- IOleObject ------------------------------------------------------------------------------------------

HRESULT CVeranthCtrl::SetClientSite(IClientSite* site) {
    site_ = ComPtr<IClientSite>(site);
    return S_OK;
}

HRESULT CVeranthCtrl::InPlaceActivate(ui::WindowHandle parent, const ui::Rect& rect) {
    // A second activation leaves the existing window as it is, and the new rectangle is not
    // applied.
    if (window_ != ui::kNoWindow) return S_OK;
    if (OnCreate(parent, rect) != 0) {
        // OnCreate can stop half-way, with the window registered and the toolbar or document made.
        // Clearing both here puts the control back to its state before activation, so that it can
        // be tried again.
        DestroyWindow();
        document_.reset();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CVeranthCtrl::Close() {
    // The document outlives the window here; it goes when the control is destroyed or when a new
    // activation replaces it.
    DestroyWindow();
    site_.Reset();
    return S_OK;
}

void CVeranthCtrl::DestroyWindow() {
    // Makes repeated calls harmless, as when Close is followed by the destructor.
    if (window_ == ui::kNoWindow) return;
    // The view's window and the toolbar are children of this window, so they go before it. The map
    // entry is removed while the handle is still valid, so that a later lookup cannot find the
    // control by a dead window.
    if (HVWView* view = GetView()) view->DestroyViewWindow();
    toolbar_.Destroy();
    ControlWindows().erase(window_);
    ui::Windows().Destroy(window_);
    window_ = ui::kNoWindow;
    fullScreen_ = false;
}

// --- window --------------------------------------------------------------------------------------------

int CVeranthCtrl::OnCreate(ui::WindowHandle parent, const ui::Rect& rect) {
    ui::WindowTree& tree = ui::Windows();
    // A failed step returns -1 and leaves what was already made; InPlaceActivate does the
    // clearing.
    if (parent == ui::kNoWindow || !tree.Find(parent)) return -1;
    window_ = tree.Create(parent, ui::WindowClass::Window, 0, rect);
    if (window_ == ui::kNoWindow) return -1;
    // Registered before the document exists, so that FindControl already reaches this control
    // while the load below runs.
    ControlWindows()[window_] = this;
    if (!toolbar_.Create(window_)) return -1;

    OrpluginApp& app = OrpluginApp::Get();
    if (!app.EnsureInitialized() || !app.InitControlModule()) return -1;
    document_ = app.CreateDocument();
    // View-only is set before the view is made and the model loaded, so both start out with it.
    document_->SetViewOnly(ParseBool(viewOnlyText));
    // The view covers the whole window at first; OnSize at the end cuts the toolbar's strip from
    // it.
    document_->CreateView(window_, 0, 0, rect.Width(), rect.Height());

    // The data address is tried first, and the source when there is none or it fails. The second
    // argument of the first call is true when a source remains to be tried.
    const bool loaded = (!dataUrl.empty() && LoadFromURL(dataUrl, !source.empty())) ||
                        (!source.empty() && LoadFromURL(source));
    int answer = -1;
    if (loaded) {
        answer = 0;
        // Keys meant for a loaded model are applied here and not to the empty model of the branch
        // below.
        if (GetModel()) ApplyLoadTimeKeys();
    } else if (document_->CreateEmptyModel() == 0 && document_->OnModelLoaded()) {
        answer = 0;
        // A given address that did not load shows as an empty model on red.
        if (!dataUrl.empty() || !source.empty())
            if (PartModel* model = GetModel())
                model->GetDisplaySettings().backgroundColor = MakeColorRef(255, 0, 0);
    }
    // Gives FindControl its second starting point.
    if (HVWView* view = GetView()) view->ownerWindow = window_;
    // The toolbar and view get their final places once both exist.
    OnSize();
    return answer;
}

// Splits the client area between toolbar and view. It has to run after each change of the window's
// size or the toolbar's position, or the two overlap or leave a gap.
void CVeranthCtrl::OnSize() {
    HVWView* view = GetView();
    if (!view || window_ == ui::kNoWindow) return;
    const ui::WindowState* state = ui::Windows().Find(window_);
    if (!state) return;
    // Children are placed relative to this window, so the client area starts at 0,0 wherever the
    // window itself lies.
    const ui::Rect client{0, 0, state->rect.Width(), state->rect.Height()};
    ui::Rect strip;
    const ui::Rect rest = toolbar_.CutStrip(client, strip);
    toolbar_.Layout(client);
    ui::Windows().Move(view->GetWindow(), rest, true);
    // Comes after the move, so that the view lays itself out for its new size.
    view->UpdateLayout();
}

void CVeranthCtrl::OnSetFocus() {
    HVWView* view = GetView();
    if (!document_ || !view || !view->HasDrawingPort()) return;
    ui::WindowTree& tree = ui::Windows();
    // Read before SetFocus changes it: the view's focus handling runs when the focus really moves,
    // not when the view already had it.
    const ui::WindowHandle before = tree.Focus();
    tree.SetFocus(view->GetWindow());
    if (before != view->GetWindow()) view->OnSetFocus();
}

bool CVeranthCtrl::OnCmdMsg(std::uint32_t id) {
    // The order is view, application, document, and the first to take the command ends the search.
    return (GetView() && GetView()->OnCommand(id)) || OrpluginApp::Get().OnCommand(id) ||
           (document_ && document_->OnCommand(id));
}

// Answers S_OK for input that was taken and S_FALSE for input the container may use itself.
HRESULT CVeranthCtrl::DeliverInput(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    HVWView* view = GetView();
    ui::WindowTree& tree = ui::Windows();
    switch (message) {
    case ui::WM_COMMAND:
        // The command number is the low word of wParam: 0x00010064 gives 0x64, or 100.
        return OnCmdMsg(static_cast<std::uint32_t>(wParam & 0xFFFF)) ? S_OK : S_FALSE;
    case ui::WM_KEYDOWN:
        // The view may translate the key first, whichever window has the focus. A key it leaves is
        // then delivered when the view's own window has the focus, so typing in another window
        // does not reach it.
        if (view && view->PreTranslateMessage(tree.Focus(), message, wParam)) return S_OK;
        if (!view || tree.Focus() != view->GetWindow()) return S_FALSE;
        view->OnMessage(message, wParam, lParam);
        return S_OK;
    case ui::WM_CHAR: {
        const ui::WindowState* focus = tree.Find(tree.Focus());
        // Characters go to a focused edit field; elsewhere they are left untaken.
        if (!focus || focus->windowClass != ui::WindowClass::Edit) return S_FALSE;
        tree.Send(tree.Focus(), message, wParam, lParam);
        return S_OK;
    }
    // A press and its release go to the view window's own mouse handling.
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
        if (!view) return S_FALSE;
        view->OnMessage(message, wParam, lParam);
        return S_OK;
    default:
        return S_FALSE;
    }
}

bool CVeranthCtrl::OnDraw(MemoryImage& image, const ui::Rect& bounds) {
    if (!GetView() || !document_) return false;
    // Drawing for a container shows no user interface: full-screen mode, when on, is left quietly.
    if (GetFullscreen()) LeaveFullScreen();
    // LeaveFullScreen ends the mode, and this clears the control's own note of it.
    fullScreen_ = false;
    return DrawClientArea(image, bounds);
}

bool CVeranthCtrl::DrawClientArea(MemoryImage& image, const ui::Rect& bounds, bool live) {
    // The bounds stand for the control's client area: the view's frame goes where the view lies in it, and
    // a shown toolbar's strip where the toolbar lies, so neither is stretched over the other.
    ui::Rect strip, view = bounds;
    // With the toolbar hidden, or no window to measure, the view takes the whole bounds.
    if (const ui::WindowState* state = ui::Windows().Find(window_); state && toolbar_.IsShown()) {
        const ui::Rect client{0, 0, state->rect.Width(), state->rect.Height()};
        const ui::Rect rest = toolbar_.CutStrip(client, strip);
        // Guards the divisions in the scaling below.
        if (client.Width() > 0 && client.Height() > 0) {
            // Scales from client area to picture. For a 400 by 300 client with a 30-high strip on
            // top and bounds of 800 by 600 at 0,0, the strip becomes 0 to 60 and the view 60 to
            // 600. Edges are scaled, not widths, so the shared edge rounds to the same pixel on
            // both sides. The 64-bit product keeps large sizes from overflowing.
            const auto place = [&](const ui::Rect& r) {
                const auto x = [&](int v) {
                    return bounds.left + static_cast<int>(std::int64_t{v} * bounds.Width() / client.Width());
                };
                const auto y = [&](int v) {
                    return bounds.top + static_cast<int>(std::int64_t{v} * bounds.Height() / client.Height());
                };
                return ui::Rect{x(r.left), y(r.top), x(r.right), y(r.bottom)};
            };
            view = place(rest);
            DrawToolbarStrip(image, place(strip), strip.Width(), strip.Height());
        }
    }
    // For a live window the frame already on screen is copied; if there is none to copy, the model
    // is drawn afresh. Both callers have checked that a view and document exist.
    if (live && GetView()->CopyPresentedFrame(image, view)) return true;
    // The model fills its rectangle (in twips at the image's 96 dots per inch).
    const PortRect twips{view.top * 15, view.left * 15, view.bottom * 15, view.right * 15};
    return document_->PrintToDC(image, twips) == 0;
}

void CVeranthCtrl::DrawToolbarStrip(MemoryImage& image, const ui::Rect& strip, int width, int height) {
    // Clips the strip to the picture, so the loops below write inside it even when the bounds
    // reach past its edges.
    const int left = std::max(strip.left, 0), top = std::max(strip.top, 0);
    const int right = std::min(strip.right, image.width), bottom = std::min(strip.bottom, image.height);
    if (right <= left || bottom <= top || width <= 0 || height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    // The toolbar at its own size: the light-to-deeper blue face of the control's static picture with the
    // buttons in their present states, then placed over the strip of the picture.
    compat::gdi::Bitmap face(width, height);
    {
        // The context lives in its own block, so it has ended before DrawButtons works on the same
        // bitmap.
        compat::gdi::DeviceContext dc(&face);
        FillGradientRect(dc, 0, 0, width, height, 0x00FFEDE3, 0x00E6B590, !toolbar_.IsVertical());
    }
    auto* view = dynamic_cast<PartModelView*>(GetView());
    toolbar_.DrawButtons(face, [view](std::uint32_t command) -> std::optional<ui::CommandState> {
        return view ? view->UpdateCommandState(command) : std::nullopt;
    });
    // Each picture pixel takes the nearest face pixel above and to the left. For a 30-high face on
    // a 60-high strip, offset 59 reads row 59 * 30 / 60 = 29, the last one. Offsets count from the
    // unclipped strip, so a partly hidden toolbar is cut off, not squeezed.
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* row =
            face.Row(static_cast<int>(std::int64_t{y - strip.top} * height / strip.Height()));
        // The pixels go in with full alpha, whatever the face's top byte holds.
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = left; x < right; ++x)
            out[x] = row[std::int64_t{x - strip.left} * width / strip.Width()] | 0xFF000000u;
    }
}

HRESULT CVeranthCtrl::OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    HVWView* view = GetView();
    if (!view) return S_FALSE;
    // Presses, releases and moves go through the input layer to the view's window, which keeps the
    // buttons' state as the window system does and runs the view's mouse handling. A right button's
    // release stays untaken, so that the container turns the click into the context-menu message.
    if (message >= ui::WM_MOUSEMOVE && message <= ui::WM_MBUTTONUP) {
        ui::SendMouse(view->GetWindow(), message, ui::PointParamX(lParam), ui::PointParamY(lParam));
        return message == ui::WM_RBUTTONUP ? S_FALSE : S_OK;
    }
    // The turn is signed, so the high word is narrowed to 16 bits with its sign: 0xFF88 means
    // -120, one notch back.
    if (message == ui::WM_MOUSEWHEEL) {
        // The turn in the high word of wParam, the view's client point in lParam.
        ui::SendMouse(view->GetWindow(), message, ui::PointParamX(lParam), ui::PointParamY(lParam),
                      static_cast<std::int16_t>((wParam >> 16) & 0xFFFF));
        return S_OK;
    }
    // Other messages are the view's to take or refuse, and S_FALSE hands a refused one back to the
    // container.
    return view->OnWindowMessage(message, wParam, lParam) ? S_OK : S_FALSE;
}

HRESULT CVeranthCtrl::PaintWindow(MemoryImage& image) {
    if (!GetView() || !document_) return E_FAIL;
    // A frame still owed is drawn before the copy, or the window would show the picture from
    // before the last change.
    if (auto* view = dynamic_cast<PartModelView*>(GetView())) view->DrawOwedFrame();
    const ui::Rect all{0, 0, image.width, image.height};
    // The strip is left out in full screen, so this path goes round DrawClientArea.
    if (!GetFullscreen()) return DrawClientArea(image, all, true) ? S_OK : E_FAIL;
    // Full screen: the view alone fills the screen.
    if (GetView()->CopyPresentedFrame(image, all)) return S_OK;
    // 1440 twips to the inch over 96 dots gives 15 per pixel, so a 640 by 480 picture is 9600 by
    // 7200. PortRect takes top, left, bottom, right, unlike ui::Rect, which starts with left.
    const PortRect twips{0, 0, image.height * 15, image.width * 15};
    return document_->PrintToDC(image, twips) == 0 ? S_OK : E_FAIL;
}

HRESULT CVeranthCtrl::GetFullScreen(bool& on) {
    on = GetFullscreen();
    return S_OK;
}

HRESULT CVeranthCtrl::GetPictureVersion(std::uint64_t& version) {
    // The view's frames, and the toolbar strip beside them; a frame owed while the window was hidden is
    // drawn first, as the window shows it.
    auto* view = dynamic_cast<PartModelView*>(GetView());
    if (view) view->DrawOwedFrame();
    // The toolbar takes the lowest bit and the frame count the rest: after 5 frames the version is
    // 11 with the toolbar shown and 10 without. Showing or hiding it thus changes the version even
    // when no new frame was drawn.
    version = (view ? view->FramesPresented() : 0) * 2 + (toolbar_.IsShown() ? 1 : 0);
    return S_OK;
}

HRESULT CVeranthCtrl::Draw(MemoryImage& image) {
    if (image.width <= 0 || image.height <= 0) return E_INVALIDARG;
    return OnDraw(image, {0, 0, image.width, image.height}) ? S_OK : E_FAIL;
}

HRESULT CVeranthCtrl::SetPrintTarget(MemoryImage* image, const ui::Rect& area, std::int32_t dotsPerInch) {
    // The resolution is checked before anything is stored, so a refused call leaves the earlier
    // target in place.
    if (dotsPerInch <= 0 || dotsPerInch > 4800) return E_INVALIDARG;
    // The image is borrowed, not copied: it has to stay alive until printing is over or another
    // target, or null, replaces it.
    printImage_ = image;
    printArea_ = area;
    printDpi_ = dotsPerInch;
    return S_OK;
}

void CVeranthCtrl::PrintToTarget() {
    // Without a target, printing does nothing.
    if (!printImage_) return;
    MemoryImage& image = *printImage_;
    auto* view = dynamic_cast<PartModelView*>(GetView());
    const int W = printArea_.Width(), H = printArea_.Height();
    if (!view || W <= 0 || H <= 0 ||
        image.pixels.size() <
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        OnDraw(image, printArea_);
        return;
    }
    // The page is drawn on a white bitmap of its own, sized to the print area, so the view can lay
    // it out from 0,0 wherever the area lies in the target.
    compat::gdi::Bitmap page(W, H, 0xFFFFFF);
    {
        compat::gdi::DeviceContext dc(&page);
        // A page that fails to print leaves the target's pixels as they were.
        if (!view->PrintPage(dc, W, H, printDpi_)) return;
    }
    // The area may reach beyond the image, so the copy is clipped while rows still count from the
    // area's top: with a top of -10, image row 0 takes page row 10.
    for (int y = std::max(0, printArea_.top); y < std::min(image.height, printArea_.bottom); ++y) {
        const std::uint32_t* row = page.Row(y - printArea_.top);
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = std::max(0, printArea_.left); x < std::min(image.width, printArea_.right); ++x)
            out[x] = row[x - printArea_.left] | 0xFF000000u;
    }
}

// --- IObjectSafety, events ---------------------------------------------------------------------------

HRESULT CVeranthCtrl::GetInterfaceSafetyOptions(const IID& iid, std::uint32_t* supported,
                                                std::uint32_t* enabled) {
    // Asks QueryInterface whether the control has the interface. A success adds a reference, which
    // has to be released again.
    void* probe = nullptr;
    const bool answers = Succeeded(QueryInterface(iid, &probe));
    if (answers) Release();
    // An unknown interface is reported with no options at all, and the call still succeeds.
    if (supported) *supported = answers ? safetySupported : 0;
    if (enabled) *enabled = answers ? safetyEnabled : 0;
    return S_OK;
}

HRESULT CVeranthCtrl::SetInterfaceSafetyOptions(const IID& iid, std::uint32_t mask, std::uint32_t enabled) {
    void* probe = nullptr;
    if (Failed(QueryInterface(iid, &probe))) return E_NOINTERFACE;
    Release();
    // One unsupported bit in the mask refuses the whole request, leaving the options unchanged.
    if (mask & ~safetySupported) return E_FAIL;
    // Bits outside the mask keep their value. With 3 enabled, a mask of 1 and a new value of 0,
    // the result is 2. The options belong to the control as a whole, not to the interface named.
    safetyEnabled = (safetyEnabled & ~mask) | (enabled & mask);
    return S_OK;
}

HRESULT CVeranthCtrl::FindConnectionPoint(const IID& iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The control has a single event interface, so a request for another one finds no connection
    // point.
    if (iid != veranth::IID_IVeranthEvents) return CONNECT_E_NOCONNECTION;
    *out = &events_;
    // The caller receives its own reference to the event source.
    events_.AddRef();
    return S_OK;
}

// --- persistence ---------------------------------------------------------------------------------------

void CVeranthCtrl::DoPropExchange(IPropertyBag& bag, bool loading) {
    using namespace veranth::pagekeys;
    // These small tables pair each key with its field, so saving and loading go through the same
    // pairs.
    struct TextKey {
        const char16_t* name;
        std::u16string* field;
    };
    // The order must follow kTextKeys entry by entry. The assertion below catches a difference in
    // number but not two fields swapped, which would save each under the other's key.
    std::u16string* const textFields[] = {
        &dataUrl,         &source,      &mimeType,        &backgroundColorText, &backgroundEffectText,
        &rotationBarText, &toolbarText, &contextMenuText, &fitToWindowText,     &displayModeText,
        &ligandModeText,  &rotationText};
    static_assert(std::size(textFields) == std::size(kTextKeys));
    std::vector<TextKey> texts;
    for (std::size_t i = 0; i < std::size(kTextKeys); ++i)
        texts.push_back({kTextKeys[i], textFields[i]});
    struct ShortKey {
        const char16_t* name;
        std::int16_t* field;
    };
    const ShortKey shorts[] = {{kShortKeys[0], &width}, {kShortKeys[1], &height}};
    struct DoubleKey {
        const char16_t* name;
        double* field;
    };
    const DoubleKey doubles[] = {{kDoubleKeys[0], &demoSpeed}, {kDoubleKeys[1], &rockAmplitude}};

    if (!loading) {
        bag.Write(u"_Version", MakeIntVariant(kPropertyVersion));
        for (const TextKey& k : texts)
            bag.Write(k.name, MakeTextVariant(*k.field));
        for (const ShortKey& k : shorts)
            bag.Write(k.name, MakeIntVariant(*k.field));
        for (const DoubleKey& k : doubles)
            bag.Write(k.name, MakeDoubleVariant(*k.field));
        bag.Write(kChoiceKeys[0], MakeTextVariant(viewOnlyText));
        // Any mode other than 1 and 2 is written as Static, and loading turns that back into 0.
        bag.Write(kChoiceKeys[1], MakeTextVariant(demoMode == 1   ? u"Spin"
                                                  : demoMode == 2 ? u"Rock"
                                                                  : u"Static"));
        bag.Write(kChoiceKeys[2], MakeTextVariant(demoAxis == 0 ? u"X" : demoAxis == 2 ? u"Z" : u"Y"));
        return;
    }
    // The variant starts out as empty text to state the type wanted, and the field is touched only
    // after a successful read.
    auto readText = [&](const char16_t* name, std::u16string& field) {
        VARIANT v = MakeTextVariant(u"");
        if (Succeeded(bag.Read(name, v))) field = v.text;
    };
    // A missing key, or one whose value does not convert, leaves the field as it is.
    for (const TextKey& k : texts)
        readText(k.name, *k.field);
    for (const ShortKey& k : shorts) {
        VARIANT v = MakeIntVariant(0);
        // The range is tested before narrowing: 40000 would wrap to -25536 as a 16-bit number, so
        // the field keeps its old value instead.
        if (Succeeded(bag.Read(k.name, v)) && v.intValue >= -32768 && v.intValue <= 32767)
            *k.field = static_cast<std::int16_t>(v.intValue);
    }
    for (const DoubleKey& k : doubles) {
        VARIANT v = MakeDoubleVariant(0);
        if (Succeeded(bag.Read(k.name, v)) && std::isfinite(v.doubleValue)) *k.field = v.doubleValue;
    }
    readText(kChoiceKeys[0], viewOnlyText);
    // These two start empty, so a missing or unknown word gives Static and Y. Unlike the keys
    // above, they do not keep the earlier setting.
    std::u16string mode, axis;
    readText(kChoiceKeys[1], mode);
    readText(kChoiceKeys[2], axis);
    auto same = [](const std::u16string& a, std::u16string_view b) { return SameMemberName(a, b); };
    demoMode = same(mode, u"Spin") ? 1 : same(mode, u"Rock") ? 2 : 0;
    demoAxis = same(axis, u"X") ? 0 : same(axis, u"Z") ? 2 : 1;
}

HRESULT CVeranthCtrl::Load(IPropertyBag* bag) {
    if (!bag) return E_POINTER;
    // Fills the fields without touching a window that already exists, so the bag has to be loaded
    // before activation for its addresses to be used.
    DoPropExchange(*bag, true);
    return S_OK;
}

HRESULT CVeranthCtrl::Save(IPropertyBag* bag, bool, bool) {
    if (!bag) return E_POINTER;
    // Writes the kept fields, not the live state of the toolbar or view. Both flags are ignored.
    DoPropExchange(*bag, false);
    return S_OK;
}

// --- properties ----------------------------------------------------------------------------------------

std::int32_t CVeranthCtrl::GetShowToolbar() const {
    if (IsLive()) return toolbar_.GetPosition();
    // Before the window is live an unset key answers position 4, while a given text is parsed.
    return toolbarText.empty() ? 4 : ParseToolbarPosition(toolbarText);
}

void CVeranthCtrl::SetShowToolbar(std::int32_t position) {
    if (!IsLive()) {
        // Kept as text in the form the property bag uses, so Save writes it out.
        toolbarText = ToolbarPositionToText(position);
        return;
    }
    // The new position changes the strip, so the view has to be moved by OnSize before the redraw.
    toolbar_.SetPosition(position);
    OnSize();
    Redraw();
}

// While live, the value is read from the preference settings and not from a field of the control.
bool CVeranthCtrl::GetShowRotationBar() const {
    if (IsLive()) return GetPreferenceSettings()->guiShowRotationZone;
    return ParseBool(rotationBarText);
}

void CVeranthCtrl::SetShowRotationBar(bool show) {
    if (IsLive())
        GetPreferenceSettings()->guiShowRotationZone = show;
    else
        rotationBarText = BoolToText(show);
    // Does nothing on a control that is not live, so the call serves both branches.
    AutoRedrawIfNeeded();
}

bool CVeranthCtrl::GetShowContextMenu() const {
    if (IsLive()) return GetView()->contextMenuEnabled;
    // An unset key leaves the menu on; turning it off takes a text that parses as false.
    return contextMenuText.empty() ? true : ParseBool(contextMenuText);
}

void CVeranthCtrl::SetShowContextMenu(bool show) {
    if (IsLive())
        GetView()->contextMenuEnabled = show;
    else
        contextMenuText = BoolToText(show);
}

bool CVeranthCtrl::GetEncodeData() const {
    // The document holds this setting, so without a live one the answer is true and a put shows
    // the run-time message.
    return IsLive() ? document_->encodeData : true;
}

void CVeranthCtrl::SetEncodeData(bool encode) {
    if (IsLive())
        document_->encodeData = encode;
    else
        ShowRuntimeOnlyMessage();
}

// Full screen holds one view, so the control must compare it with its own: another control's
// full-screen view does not count.
bool CVeranthCtrl::GetFullscreen() const {
    return IsLive() && GetView() && FullScreen().View() == GetView();
}

void CVeranthCtrl::SetFullscreen(bool on) {
    if (!IsLive() || !IsRunMode()) {
        ShowRuntimeOnlyMessage();
        return;
    }
    // Turning it off acts when this control's view is the one on screen, so it cannot end another
    // control's full screen.
    if (on)
        EnterFullScreen(GetView());
    else if (GetFullscreen())
        LeaveFullScreen();
    // The outcome is read back, not assumed, in case the view did not enter full screen.
    fullScreen_ = GetFullscreen();
}

bool CVeranthCtrl::GetModified() const {
    return IsLive() && document_->IsModified();
}

void CVeranthCtrl::SetModified(bool modified) {
    if (IsLive())
        document_->SetModifiedFlag(modified);
    else
        ShowRuntimeOnlyMessage();
}

void CVeranthCtrl::SetRotation(std::u16string_view text) {
    // Until the control is live and running the text is kept, and Save writes it out.
    if (!IsLive() || !IsRunMode()) {
        rotationText = std::u16string(text);
        return;
    }
    Point3D axis;
    double speed = 0, amplitude = 0;
    // A text that does not parse changes nothing and raises no error. The axis runs from the
    // origin to the parsed point.
    if (ParseRotation(text, axis, speed, amplitude))
        PlayDemo(0, 0, 0, axis.x, axis.y, axis.z, speed, amplitude);
}

bool CVeranthCtrl::GetViewOnly() const {
    // Tests the document, not IsLive, because the document survives Close and holds the value from
    // its creation on.
    return document_ ? document_->IsViewOnly() : ParseBool(viewOnlyText);
}

void CVeranthCtrl::SetViewOnly(bool viewOnly) {
    // Before the document exists the value is kept for window creation.
    if (document_)
        document_->SetViewOnly(viewOnly);
    else
        viewOnlyText = BoolToText(viewOnly);
}

// --- methods -------------------------------------------------------------------------------------------

void CVeranthCtrl::Clear() {
    if (document_) document_->ClearModel();
    AutoRedrawIfNeeded();
}

HRESULT CVeranthCtrl::PlayDemo(double x1, double y1, double z1, double x2, double y2, double z2,
                               double degree, double amplitude) {
    // Tested first, since StartDemo would otherwise receive a NaN or infinity as a coordinate or
    // angle.
    if (!IsFinite({x1, y1, z1, x2, y2, z2, degree, amplitude})) return E_INVALIDARG;
    HVWView* view = GetView();
    // With nothing to animate the call succeeds quietly, so a script need not wait for the model.
    if (!view || !GetModel()) return S_OK;
    const double whole = std::trunc(std::fabs(amplitude));
    // The amplitude becomes a whole, unsigned step count: -12.7 gives 12. Values from 4294967295
    // up are held there, because converting a double beyond the integer's range is undefined in
    // C++.
    const std::uint32_t steps = whole >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(whole);
    view->StartDemo(Point3D(x1, y1, z1), Point3D(x2, y2, z2), degree, steps);
    return S_OK;
}

void CVeranthCtrl::Stop() {
    HVWView* view = GetView();
    // Stopping when no demo runs leaves the view untouched.
    if (view && GetModel() && view->IsDemoRunning()) view->StopDemo();
}

void CVeranthCtrl::FocusView() {
    if (HVWView* view = GetView(); view && GetModel()) view->CenterOnVisibleFocus();
}

void CVeranthCtrl::MoveToCenter() {
    if (HVWView* view = GetView(); view && GetModel()) view->CenterModelOnOrigin(false);
}

void CVeranthCtrl::FitToWindow() {
    if (GetView() && GetModel()) DocumentAccess(document_.get()).FitToWindow();
}

void CVeranthCtrl::About() {
    // Goes straight to the application, not through OnCmdMsg, so it needs no view or document.
    OrpluginApp::Get().OnCommand(57664);
}

void CVeranthCtrl::Redraw() {
    // The model is asked to redraw, so without one the call does nothing.
    if (PartModel* model = GetModel()) model->Redraw(true, true, true);
}
