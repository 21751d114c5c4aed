// The control a host embeds: its stored properties and their defaults, its dispatch interface IVeranthCtl
// and event DataChanged, persistence through the host's property bag, window creation and layout, command
// routing, drawing for a container, object safety, the data road (URLs, "data:" URLs, protein-databank
// entries, inline data in any format) and the load-time keys.
//
// Properties have two lives: before the control is live (window, toolbar window, document, view and model
// all exist) a put only stores the text or number that window creation applies; once live, gets and puts act
// on the document, view, toolbar and preferences.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/com/ConnectionPoint.h"
#include "compat/com/IDispatch.h"
#include "compat/com/OleControl.h"
#include "compat/com/PropertyBag.h"
#include "compat/com/Variant.h"
#include "control/ctrl/OcxToolbar.h"
#include "control/ctrl/ValueParsers.h"
#include "control/docview/ControlDocument.h"
#include "platform/ErrorCodes.h"

class HVWView;
class PartModel;

namespace veranth {
class DispatchRequest;
}

using compat::com::IHostPrintChannel;
using compat::com::IID_IHostPrintChannel;

class CVeranthCtrl : public compat::com::IDispatch,
                     public compat::com::IPersistPropertyBag,
                     public compat::com::IOleObject,
                     public compat::com::IViewObject,
                     public compat::com::IObjectSafety,
                     public compat::com::IOleInPlaceActiveObject,
                     public compat::com::IConnectionPointContainer,
                     public IHostPrintChannel,
                     public compat::com::IWindowMessages,
                     public ControlValueParsers {
public:
    using HRESULT = compat::com::HRESULT;
    using VARIANT = compat::com::VARIANT;
    class CVeranthCtrlFactory;

    CVeranthCtrl();
    CVeranthCtrl(const CVeranthCtrl&) = delete;
    CVeranthCtrl& operator=(const CVeranthCtrl&) = delete;

    // IUnknown. A new control holds no reference; the factory's query gives the host the first.
    HRESULT QueryInterface(const compat::com::IID& iid, void** out) override;
    compat::com::ULONG AddRef() override { return ++refs_; }
    compat::com::ULONG Release() override;
    // IDispatch: IVeranthCtl; names the dispatch table lacks are looked up in the type library.
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetIDsOfNames(const std::u16string* names, std::uint32_t count,
                          compat::com::DISPID* ids) override;
    HRESULT Invoke(compat::com::DISPID id, std::uint16_t flags, compat::com::DISPPARAMS& params,
                   VARIANT* result, compat::com::EXCEPINFO* exception, std::uint32_t* argError) override;
    // IPersistPropertyBag.
    HRESULT GetClassID(compat::com::CLSID* clsid) override;
    HRESULT InitNew() override { return compat::com::S_OK; }
    HRESULT Load(compat::com::IPropertyBag* bag) override;
    HRESULT Save(compat::com::IPropertyBag* bag, bool clearDirty, bool saveAllProperties) override;
    // IOleObject.
    HRESULT SetClientSite(compat::com::IClientSite* site) override;
    HRESULT InPlaceActivate(compat::ui::WindowHandle parent, const compat::ui::Rect& rect) override;
    HRESULT Close() override;
    // IViewObject: the container's picture of the control.
    HRESULT Draw(compat::com::MemoryImage& image) override;
    // IObjectSafety.
    HRESULT GetInterfaceSafetyOptions(const compat::com::IID& iid, std::uint32_t* supported,
                                      std::uint32_t* enabled) override;
    HRESULT SetInterfaceSafetyOptions(const compat::com::IID& iid, std::uint32_t mask,
                                      std::uint32_t enabled) override;
    // IOleInPlaceActiveObject: keys go to the view's label box first (Enter builds, Escape closes), then to
    // the view's accelerators; characters to the focused edit box; a left press to the view; commands
    // through the control's command routing.
    HRESULT DeliverInput(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // IConnectionPointContainer: IVeranthEvents.
    HRESULT FindConnectionPoint(const compat::com::IID& iid, compat::com::IConnectionPoint** out) override;
    // IHostPrintChannel.
    HRESULT SetPrintTarget(compat::com::MemoryImage* image, const compat::ui::Rect& area,
                           std::int32_t dotsPerInch = 96) override;
    // IWindowMessages: the container's window input goes to the view.
    HRESULT OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    HRESULT PaintWindow(compat::com::MemoryImage& image) override;
    HRESULT GetFullScreen(bool& on) override;
    HRESULT GetPictureVersion(std::uint64_t& version) override;

    virtual compat::com::CLSID ClassId() const;
    virtual std::uint16_t GetUserTypeNameID() const { return 21004; }
    static constexpr std::uint32_t kMiscStatus = 0x20191;
    static constexpr std::int32_t kPropertyVersion = 0x000B0000;

    // --- state ---
    ControlDocument* GetDocument() const { return document_.get(); }
    HVWView* GetView() const;
    PartModel* GetModel() const;
    compat::ui::WindowHandle GetWindow() const { return window_; }
    OcxToolbar& GetToolbar() { return toolbar_; }
    bool IsLive() const;
    // The container's user mode; true without a site, as when a page runs.
    bool IsRunMode() const;
    // The page's address the control was embedded from (empty when none); relative URLs resolve against it.
    std::u16string GetBaseUrl() const;
    // A token that lives as long as the control: automation objects hold it to learn whether the control
    // still exists.
    std::weak_ptr<CVeranthCtrl*> GetAnchor() const { return anchor_; }

    // --- shared helpers ---
    void AutoRedrawIfNeeded();
    void RefreshToolbar();
    void FireDataChanged();
    void ShowRuntimeOnlyMessage();
    // The full-screen mode of the control user interface: the view moved into a screen-filling window.
    bool IsFullScreen() const { return fullScreen_; }

    // --- properties (IVeranthCtl) ---
    std::int32_t GetShowToolbar() const;
    void SetShowToolbar(std::int32_t position);
    bool GetShowRotationBar() const;
    void SetShowRotationBar(bool show);
    std::u16string GetVersion() const { return u"Veranth Pro Control 11.0"; }
    bool GetShowContextMenu() const;
    void SetShowContextMenu(bool show);
    bool GetEncodeData() const;
    void SetEncodeData(bool encode);
    bool GetFullscreen() const;
    void SetFullscreen(bool on);
    bool GetModified() const;
    void SetModified(bool modified);
    void SetRotation(std::u16string_view text);
    bool GetViewOnly() const;
    void SetViewOnly(bool viewOnly);
    // --- methods ---
    void Clear();
    // E_INVALIDARG when a number is not finite; nothing happens before the control is live.
    HRESULT PlayDemo(double x1, double y1, double z1, double x2, double y2, double z2, double degree,
                     double amplitude);
    void Stop();
    void FocusView();
    void MoveToCenter();
    void FitToWindow();
    void About();
    void Redraw();

    // --- the data road ---
    // Loads the address into the model; a failure to read it is shown unless `quiet` (a load-time address
    // that another may replace).
    bool LoadFromURL(std::u16string_view url, bool quiet = false);
    std::u16string SaveDataURL(std::u16string_view body);
    std::u16string FetchPDBEntry(std::u16string_view entry);
    bool FetchPDBFile(std::string_view productName, std::string_view version, std::string_view id,
                      const std::u16string& path);
    bool DecodeDataURL(std::u16string_view body, std::u16string& mimeType, std::string& bytes);
    // The model in the format of the MIME type (empty without a document or a filter that writes it); when
    // the writer refuses the model, empty too, with the writer's message in `refusal` when given.
    VARIANT ExportData(ControlDocument* document, std::u16string_view mimeType,
                       std::u16string* refusal = nullptr);
    void SetDataURL(std::u16string_view url);
    void PutData(std::u16string_view mimeType, const VARIANT& value);
    // The host's control parameters, by exact name: "SuppressResetOrientationOnPutData" and
    // "SuppressResetDisplayModeOnPutData" keep the view's orientation and display mode when new data
    // arrives; "CheckConversionQuality" makes every 2D-to-3D conversion end with a quality check whose
    // "conversionResults" report becomes the converted model's name. The three are process-wide switches
    // (ProcessSwitches): any page of any control in the process turns them on for every control, and nothing
    // turns them off. "_PluginParameter" applies one "KEY = value" page parameter to this control alone. The
    // number is never used. Answers false.
    bool SetControlParameter(std::u16string_view name, std::u16string_view text, std::int32_t number);

    // Where downloads come from: the default fetches http(s) URLs into the Internet cache folder. Tests and
    // hosts without a network replace it. True with the local path of the downloaded file.
    using Downloader = std::function<bool(const std::string& url, std::u16string& localPath)>;
    static void SetDownloader(Downloader downloader);
    // Where protein-databank entries come from: the default runs the online-menu task "GetPDB".
    using PdbFetcher = std::function<bool(std::string_view id, const std::u16string& path)>;
    static void SetPdbFetcher(PdbFetcher fetcher);

    // --- load-time keys ---
    void ApplyLoadTimeKeys();
    void ApplyParameter(std::u16string_view text);
    void SetDisplayMode(std::int32_t code);

    // --- window ---
    // Window creation: 0, or -1 when the control cannot run.
    int OnCreate(compat::ui::WindowHandle parent, const compat::ui::Rect& rect);
    void OnSize();
    void OnSetFocus();
    // Offers a command to the view, then the application, then the document.
    bool OnCmdMsg(std::uint32_t id);
    // Draws into a container's image: a copy of the frame last presented on the screen (until the picture
    // renderer comes) in the view's place and, while the toolbar shows, its strip in the toolbar's place;
    // false when there is no frame yet. Full-screen mode, when on, is left quietly first.
    bool OnDraw(compat::com::MemoryImage& image, const compat::ui::Rect& bounds);
    // The control's client area (toolbar strip and view) into the bounds of the image.
    // live: the view's last presented frame (a window of the container showing the control), else a picture
    // of its own rendered for the image (a container's snapshot or print).
    bool DrawClientArea(compat::com::MemoryImage& image, const compat::ui::Rect& bounds, bool live = false);
    // The toolbar, its face and buttons drawn at its own size (width x height) and placed over the strip of
    // the image.
    void DrawToolbarStrip(compat::com::MemoryImage& image, const compat::ui::Rect& strip, int width,
                          int height);

    // --- persistence ---
    // The page keys it reads and saves are those of control/ctrl/PageKeys.h.
    void DoPropExchange(compat::com::IPropertyBag& bag, bool loading);

    // --- stored properties, with their defaults ---
    std::u16string dataUrl;                   // "DATAURL"
    std::u16string source;                    // "SRC"
    std::u16string mimeType;                  // "MIMETYPE"
    std::int16_t width = 0;                   // "WIDTH"
    std::int16_t height = 0;                  // "HEIGHT"
    std::u16string rotationBarText = u"true"; // "ROTATIONBAR"
    std::u16string fitToWindowText;           // "FITTOWINDOW"
    std::u16string displayModeText;           // "DISPLAYMODE"
    std::u16string ligandModeText;            // "LIGANDMODE"
    std::u16string backgroundColorText;       // "BACKGROUNDCOLOR"
    std::u16string backgroundEffectText;      // "BACKGROUNDEFFECT"
    std::u16string toolbarText;               // "TOOLBAR"
    std::u16string contextMenuText;           // "CONTEXTMENU"
    std::u16string rotationText;              // "ROTATION"
    std::int32_t demoMode = 0;                // "DEMOMODE": 0 static, 1 spin, 2 rock
    std::int32_t demoAxis = 1;                // "DEMOAXIS": 0 X, 1 Y, 2 Z
    double demoSpeed = 1.0;                   // "DEMOSPEED"
    double rockAmplitude = 30.0;              // "ROCKAMPLITUDE"
    std::u16string viewOnlyText = u"true";    // "VIEWONLY"
    bool autoRedraw = true;
    std::uint32_t safetyEnabled = 0;
    std::uint32_t safetySupported = 3;

protected:
    ~CVeranthCtrl() override;

private:
    HRESULT InvokeMember(veranth::DispatchRequest& request);
    HRESULT ObjectProperty(compat::com::DISPID id, VARIANT& result);
    bool LoadLocalFile(const std::u16string& path, std::u16string_view url);
    void DestroyWindow();

    compat::com::ULONG refs_ = 0;
    std::shared_ptr<CVeranthCtrl*> anchor_;
    compat::com::ComPtr<compat::com::IClientSite> site_;
    compat::com::ConnectionPoint events_;
    std::unique_ptr<ControlDocument> document_;
    OcxToolbar toolbar_;
    compat::ui::WindowHandle window_ = compat::ui::kNoWindow;
    bool fullScreen_ = false;
    compat::com::MemoryImage* printImage_ = nullptr;
    compat::ui::Rect printArea_;
    std::int32_t printDpi_ = 96;
    // Prints the model as a page into the host's print target; the control's picture when its view cannot.
    void PrintToTarget();
};

// The main control: the same behaviour, its own class and user-type string.
class CVeranthCtrl_ : public CVeranthCtrl {
public:
    class CVeranthCtrl_Factory;
    compat::com::CLSID ClassId() const override;
    std::uint16_t GetUserTypeNameID() const override { return 21001; }
};

// The control that owns a view: the first ancestor window that is a control, else (full-screen mode moved
// the view out of it) the same search from the owner window the view remembers.
CVeranthCtrl* FindControl(const HVWView& view);
// The control whose window this is, or null.
CVeranthCtrl* ControlOfWindow(compat::ui::WindowHandle window);
