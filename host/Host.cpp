/*
 * Runs one page's control without a browser: it reads the page, loads the module registered for
 * the page's class, creates and activates the control, and carries out a list of steps on it.
 * RunPage sets everything up and owns the objects. Runner performs the steps, some as calls on the
 * control's members and some as user input sent to its windows. Results go to one stream and
 * failures to the other, and messages the control shows are collected from the recording backend
 * after each step. A failed step or a shown message makes the status 1. References to the control
 * must be released before its module goes.
 */
#include "host/Host.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "compat/com/Dispatch.h"
#include "compat/com/OleControl.h"
#include "compat/com/PropertyBag.h"
#include "compat/com/Registration.h"
#include "compat/com/TypeInfo.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "compat/ui/DataClipboard.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Input.h"
#include "compat/ui/Timers.h"
#include "compat/ui/Windows.h"
#include "host/HostSteps.h"
#include "host/HostWindow.h"
#include "host/PageReader.h"
#include "host/PngFile.h"

namespace host {
namespace {

using namespace compat::com;

// This is 67108864 bytes, and a file of exactly that size is still accepted. The limit holds for
// the page, for files the step parser reads and for clipboard data.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// The backend that records what the control showed: the headless one, or the desktop's, which records too.
compat::ui::HeadlessBackend& Recorder() {
    // The cast gives null for a backend that is not derived from the headless one.
    auto* current = dynamic_cast<compat::ui::HeadlessBackend*>(&compat::ui::CurrentBackend());
    return current ? *current : compat::ui::Headless();
}

bool ReadFileBytes(const std::string& path, std::string& contents) {
    std::error_code ec;
    // With an error code, a missing file or a directory gives false here instead of an exception.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    contents = ss.str();
    // An empty file is a success: copying nothing sets the failure bit of the string stream, not
    // of the file stream tested here.
    return in.good() || in.eof();
}

// The host's side of the conversation with the control, which gets it through SetClientSite. It is
// a local of RunPage, so its reference count is kept for the callers' sake and reaching zero frees
// nothing.
class Site : public IClientSite {
public:
    explicit Site(std::u16string base) : base_(std::move(base)) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        // Both interfaces give the same pointer, as COM identity requires.
        if (iid == IID_IUnknown || iid == IID_IClientSite) {
            *out = static_cast<IClientSite*>(this);
            // The caller owns the pointer it gets and will release it, so the reference is counted
            // here.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; } // lives as long as the run
    HRESULT GetBaseUrl(BSTR& url) override {
        url = base_;
        return S_OK;
    }
    HRESULT GetAmbientUserMode(bool& userMode) override {
        // User mode means that the control is being used on a page rather than laid out in a
        // designer.
        userMode = true;
        return S_OK;
    }

private:
    std::u16string base_;
    ULONG refs_ = 1;
};

std::string Hex(HRESULT hr) {
    char buffer[16];
    // Failure codes are negative as signed numbers, so the cast makes them print as the usual
    // eight digits. The ten characters and the terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

std::string Describe(HRESULT hr, const EXCEPINFO& info) {
    switch (hr) {
    case DISP_E_EXCEPTION:
        // For an exception the control's own words come first. Without them its scode is shown, as
        // the outer code says only that some exception occurred.
        return info.description.empty() ? "the call failed (" + Hex(info.scode) + ")"
                                        : compat::text::ToUtf8(info.description);
    case DISP_E_UNKNOWNNAME:
        return "no such member";
    case DISP_E_MEMBERNOTFOUND:
        return "the member cannot be used this way";
    case DISP_E_BADPARAMCOUNT:
        return "wrong number of arguments";
    case DISP_E_PARAMNOTFOUND:
        return "an argument is missing";
    case DISP_E_TYPEMISMATCH:
        return "a value is of the wrong kind";
    case DISP_E_OVERFLOW:
        return "a number is out of range";
    case E_INVALIDARG:
        return "a value is not accepted";
    default:
        return "the call failed (" + Hex(hr) + ")";
    }
}

// Walks the path's object properties to the object that holds its last member.
bool Walk(IDispatch& root, const std::vector<PathSegment>& path, ComPtr<IDispatch>& target,
          std::string& error) {
    target = ComPtr<IDispatch>(&root);
    // The last segment is left to the caller, who may read, write or call it. For Atoms.Count the
    // loop fetches Atoms and stops; a path of one segment leaves the root itself as the target.
    // Writing the bound as i + 1 also keeps an empty path from wrapping.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        VARIANT v;
        EXCEPINFO info;
        // A path does not tell whether a member is a property or a method, so both are allowed.
        const HRESULT hr = InvokeByName(*target, path[i].name, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                        path[i].args, &v, &info);
        if (Failed(hr)) {
            error = compat::text::ToUtf8(path[i].name) + ": " + Describe(hr, info);
            return false;
        }
        // A null object ends the walk as a number or text does, since the next segment would have
        // nothing to be called on.
        if (v.vt != VT_DISPATCH || !v.dispatch) {
            error = compat::text::ToUtf8(path[i].name) + " is no object (" + FormatValue(v) + ")";
            return false;
        }
        target = v.dispatch;
    }
    return true;
}

// The value a member path names on the control, objects included. False when the control has no member of
// the path's first name (`named` false: the text stands as it was written) or when the path fails (`named`
// true, `error` says why).
bool Resolve(IDispatch& control, const std::vector<PathSegment>& path, VARIANT& value, bool& named,
             std::string& error) {
    DISPID id = 0;
    // Only the first name decides whether the text is a path at all. Once the control knows it, a
    // failure further along is an error and no longer a reason to take the text literally. The
    // path must not be empty.
    named = Succeeded(control.GetIDsOfNames(&path.front().name, 1, &id));
    if (!named) return false;
    ComPtr<IDispatch> target;
    if (!Walk(control, path, target, error)) return false;
    EXCEPINFO info;
    const HRESULT hr = InvokeByName(*target, path.back().name, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                    path.back().args, &value, &info);
    if (Failed(hr)) error = compat::text::ToUtf8(path.back().name) + ": " + Describe(hr, info);
    return !Failed(hr);
}

// Every step but those that only read and write the control's data and the snapshot (a picture drawn apart
// from the window's frames) shows the window, takes input or runs the control's time.
bool NeedsWindow(Step::Kind kind) {
    // The list names the exceptions, so a new kind of step shows the window until it is added
    // here.
    return kind != Step::Kind::Put && kind != Step::Kind::Get && kind != Step::Kind::Save &&
           kind != Step::Kind::Snapshot;
}

// Shows the hidden page window and lets the control draw the frame it owes, as a window shown does.
void ShowPage(compat::ui::WindowHandle window, ComPtr<IUnknown>& control) {
    compat::ui::WindowState* state = compat::ui::Windows().Find(window);
    // A window already visible is left alone, so RunPage can call this before every step that
    // needs it.
    if (!state || state->visible) return;
    state->visible = true;
    ComPtr<IWindowMessages> messages;
    std::uint64_t version = 0;
    // The version is thrown away: the call is made for the drawing it brings about.
    if (Succeeded(control.As(IID_IWindowMessages, messages))) messages->GetPictureVersion(version);
}

// Carries out steps one at a time and keeps what must last between them: how many messages were
// already reported and which window holds a mouse press. A step that returns false has already
// written its reason through Fail, so the caller need not print one. The page and both streams are
// held by reference and must outlive it.
class Runner {
public:
    Runner(const Page& page, std::string pageName, std::ostream& out, std::ostream& err)
        : page_(page), pageName_(std::move(pageName)), out_(out), err_(err),
          reported_(Recorder().messageBoxes.size()), alerts_(Recorder().dialogs.size()) {}

    bool Step(IDispatch& control, IViewObject* view, IOleInPlaceActiveObject* input, const host::Step& step) {
        std::string error;
        switch (step.kind) {
        case Step::Kind::Wait:
            if (window)
                window->Run(step.waitMs);
            else
                compat::ui::RunLoopFor(step.waitMs);
            return true;
        case Step::Kind::Snapshot:
            return Snapshot(view, step);
        case Step::Kind::Command:
        case Step::Kind::Click:
        case Step::Kind::Type:
            return Input(input, step);
        case Step::Kind::Save:
            return Save(control, step);
        case Step::Kind::Mouse:
            return Mouse(control, step);
        case Step::Kind::Key:
            return Key(step);
        case Step::Kind::Print:
            return Print(control, step);
        case Step::Kind::Drop:
            return Drop(step);
        case Step::Kind::Clipboard:
            return Clipboard(step);
        // What remains are steps on a member path: writing a property, or reading or calling a
        // member.
        default:
            break;
        }
        ComPtr<IDispatch> target;
        // The walk ends one short of the last member, since that one is invoked differently for a
        // write and for a read or call.
        if (!Walk(control, step.path, target, error)) return Fail(step, error);
        const PathSegment& last = step.path.back();
        std::vector<VARIANT> args = last.args;
        VARIANT result;
        EXCEPINFO info;
        HRESULT hr;
        // A value written as a path of the control is what the path names: an object is passed as itself.
        auto resolved = [&](const VARIANT& written, const std::vector<PathSegment>& path, VARIANT& out) {
            // There are three outcomes. With no path, the written value is used. With a path that
            // resolves, the value it names is used. With a path that fails, the first name decides
            // between plain text and an error.
            out = written;
            bool named = false;
            if (path.empty() || Resolve(control, path, out, named, error)) return true;
            // A first name the control does not know means ordinary text, so the written value is
            // put back and accepted. A known name whose path failed gives false, with the reason
            // in error.
            out = written;
            return !named;
        };
        if (step.kind == Step::Kind::Put) {
            VARIANT value;
            if (!resolved(step.value, step.valuePath, value)) return Fail(step, error);
            // The new value goes after the member's own arguments: writing 5 to a member with
            // argument 2 passes 2, 5.
            args.push_back(value);
            hr = InvokeByName(*target, last.name, DISPATCH_PROPERTYPUT, std::move(args), nullptr, &info);
        } else {
            for (std::size_t k = 0; k < step.args.size(); ++k) {
                VARIANT value;
                static const std::vector<PathSegment> kNone;
                // The list of paths may be shorter than the list of arguments; those beyond its
                // end are taken as written.
                if (!resolved(step.args[k], k < step.argPaths.size() ? step.argPaths[k] : kNone, value))
                    return Fail(step, error);
                args.push_back(value);
            }
            hr = InvokeByName(*target, last.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args),
                              &result, &info);
        }
        if (Failed(hr)) return Fail(step, compat::text::ToUtf8(last.name) + ": " + Describe(hr, info));
        // A write passes no place for a result, so this stays empty and prints nothing, as does a
        // method that returns nothing.
        if (result.vt != VT_EMPTY) out_ << step.text << " = " << FormatValue(result) << "\n";
        return true;
    }

    // The user's commands, clicks and keys, handed to the control as the message loop would hand them.
    bool Input(IOleInPlaceActiveObject* input, const host::Step& step) {
        namespace ui = compat::ui;
        if (!input) return Fail(step, "the control takes no user input");
        if (step.kind == Step::Kind::Command) {
            // The test is for S_OK itself, because a success code such as S_FALSE also means the
            // command was not taken.
            if (input->DeliverInput(ui::WM_COMMAND, step.command, 0) != S_OK)
                return Fail(step, "the control has no command " + std::to_string(step.command));
        } else if (step.kind == Step::Kind::Click) {
            // Mouse messages carry x in the low 16 bits and y above them: the point 10, 20 becomes
            // 20 * 65536 + 10 = 1310730.
            const std::intptr_t point = step.x | (static_cast<std::intptr_t>(step.y) << 16);
            const std::uintptr_t keys = step.shift ? 4 : 0;
            // The 1 says that the left button is down and the 4 that Shift is. The release below
            // leaves out the 1, as the button is up by then. Only the press decides whether the
            // step succeeds.
            if (input->DeliverInput(ui::WM_LBUTTONDOWN, keys | 1, point) != S_OK)
                return Fail(step, "the control has no view to click");
            input->DeliverInput(ui::WM_LBUTTONUP, keys, point);
        } else {
            for (std::int32_t key : step.keys) {
                // The sign tells the two kinds of key apart: -13 is sent as a key-down of key 13,
                // Enter, while 65 is sent as the character A.
                const bool down = key < 0;
                const HRESULT hr =
                    down ? input->DeliverInput(ui::WM_KEYDOWN, static_cast<std::uintptr_t>(-key), 0)
                         : input->DeliverInput(ui::WM_CHAR, static_cast<std::uintptr_t>(key), 0);
                if (hr != S_OK)
                    return Fail(step, down ? "no window of the control takes the key " +
                                                 std::string(key == -13 ? "Enter" : "Escape")
                                           : "no text box of the control has the keyboard focus");
                // Pending work runs after each key, so the next one meets the state this one led
                // to, such as a moved focus.
                compat::ui::RunPendingTasks();
            }
        }
        return true;
    }

    bool Snapshot(IViewObject* view, const host::Step& step) {
        MemoryImage image{page_.object.width, page_.object.height, {}};
        // The picture starts as opaque white, which shows wherever the control draws nothing. The
        // width is widened before multiplying so that the product is not formed in int.
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0xFFFFFFFFu);
        if (!view || Failed(view->Draw(image)))
            return Fail(step, "the control gave no picture (it has no model view to draw)");
        std::string error;
        if (!WritePng(step.file, image, error)) return Fail(step, error);
        out_ << step.file << "\n";
        return true;
    }

    // The data the control gives for the MIME type, written to the file as it comes: the bytes of a binary
    // format (asked for unencoded, the page's EncodeData put back afterwards), the text of any other (UTF-8).
    bool Save(IDispatch& control, const host::Step& step) {
        VARIANT encode;
        // If the property cannot be read there is no old value, and nothing is put back later.
        const bool restore = !Failed(GetProperty(control, u"EncodeData", encode));
        PutProperty(control, u"EncodeData", MakeBoolVariant(false));
        VARIANT result;
        EXCEPINFO info;
        const HRESULT hr = InvokeByName(control, u"GetData", DISPATCH_METHOD,
                                        {MakeTextVariant(step.mimeType)}, &result, &info);
        // This comes before the result is tested, so the page's setting returns after a failed
        // GetData too.
        if (restore) PutProperty(control, u"EncodeData", encode);
        if (Failed(hr)) return Fail(step, "GetData: " + Describe(hr, info));
        VARIANT value;
        // A result that only refers to its value is followed here, so the type tests below see the
        // value itself.
        if (Failed(CopyIndirect(result, value))) return Fail(step, "GetData gave no value");
        std::string bytes;
        if (value.vt == (VT_ARRAY | VT_UI1))
            bytes.assign(value.array.data.begin(), value.array.data.end());
        else if (value.vt == VT_BSTR)
            bytes = compat::text::ToUtf8(value.text);
        // A result that is neither a byte array nor text leaves the bytes empty and fails here as
        // well. The target file has not been touched at this point.
        if (bytes.empty())
            return Fail(step,
                        "the control gave no data of that type (no filter writes it, or the model is empty)");
        // A new file beside the target takes its place once complete: a full disk or a killed save leaves
        // the old file whole.
        compat::fs::File file;
        std::u16string temp, target;
        int err = compat::fs::CreateReplacementFile(compat::text::FromUtf8(step.file), file, temp, target);
        if (!err) {
            err = file.Write(bytes.data(), bytes.size());
            // The file is closed even after a failed write, and the first of the two errors is
            // kept. A close can fail by itself, for instance when buffered data does not fit on
            // the disk, so the file takes the target's place only after both succeed.
            const int closed = file.Close();
            if (!err) err = closed;
            if (err)
                compat::fs::DeleteFile(temp);
            else
                err = compat::fs::CommitReplacementFile(temp, target);
        }
        if (err) return Fail(step, "the file cannot be written (error " + std::to_string(err) + ")");
        out_ << step.file << "\n";
        return true;
    }

    // Input goes where the system would send it: a mouse event to the deepest shown window under the
    // point (or to the window that holds the press while a button is down), a key to the focus window.
    bool Mouse(IDispatch& control, const host::Step& step) {
        namespace ui = compat::ui;
        const std::optional<ui::Rect> page = ui::Windows().ScreenRect(pageWindow_);
        if (!page) return Fail(step, "the page has no window");
        // Steps give points relative to the page. They become screen points for the search and
        // then points of the target window. With the page at 0, 0 and a child at 100, 50, the step
        // 120, 80 reaches the child as 20, 30.
        const int sx = page->left + step.x, sy = page->top + step.y;
        ui::WindowHandle target = pressTarget_;
        if (target == ui::kNoWindow) {
            target = pageWindow_;
            // Each pass moves to the first visible child that contains the point and starts again
            // from there, ending when none does. Right and bottom edges lie outside a window, so a
            // point on a shared border belongs to one neighbour only. Among overlapping children
            // the order of the list decides.
            for (bool deeper = true; deeper;) {
                deeper = false;
                for (ui::WindowHandle child : ui::Windows().Children(target)) {
                    const ui::WindowState* state = ui::Windows().Find(child);
                    const std::optional<ui::Rect> r = ui::Windows().ScreenRect(child);
                    if (state && state->visible && r && sx >= r->left && sx < r->right && sy >= r->top &&
                        sy < r->bottom) {
                        target = child;
                        deeper = true;
                        break;
                    }
                }
            }
        }
        if (!ui::GetMessageTarget(target))
            return Fail(step, "no window of the control takes the mouse there");
        const std::optional<ui::Rect> r = ui::Windows().ScreenRect(target);
        ui::SendMouse(target, step.message, sx - r->left, sy - r->top, step.wheelDelta);
        // As the window system does with a right click: the context-menu message, at the screen point.
        ComPtr<IWindowMessages> messages;
        // This goes to the control after the button release has been sent. A control without this
        // interface simply gets no menu message.
        if (step.message == ui::WM_RBUTTONUP &&
            Succeeded(control.QueryInterface(IID_IWindowMessages, messages.PutVoid())))
            messages->OnWindowMessage(ui::WM_CONTEXTMENU, 0, ui::MakePointParam(sx, sy));
        const bool anyDown =
            ui::IsKeyDown(ui::VK_LBUTTON) || ui::IsKeyDown(ui::VK_MBUTTON) || ui::IsKeyDown(ui::VK_RBUTTON);
        // The target is kept while any button is down, so a drag that leaves the window still
        // reaches it. Once all are up, the next event searches afresh. The button states are
        // therefore read after the message has been sent.
        pressTarget_ = anyDown ? target : ui::kNoWindow;
        compat::ui::RunPendingTasks();
        return true;
    }

    // A file dropped at a point of the page, as a file manager's drag ends there.
    bool Drop(const host::Step& step) {
        namespace ui = compat::ui;
        ui::DataObject data;
        data.SetFiles({step.file});
        // The point is passed as the page's own coordinates, without the change to screen points
        // that Mouse makes.
        if (!ui::DropOnWindow(pageWindow_, {step.x, step.y}, data))
            return Fail(step, "nothing at that point took the file");
        compat::ui::RunPendingTasks();
        return true;
    }

    // Data another program copied: the file's bytes alone on the clipboard under the format.
    bool Clipboard(const host::Step& step) {
        namespace ui = compat::ui;
        std::string bytes;
        if (!ReadFileBytes(step.file, bytes)) return Fail(step, "the file cannot be read");
        ui::DataClipboard& clipboard = ui::SystemDataClipboard();
        // Three names stand for standard clipboard formats. Any other text is registered as a
        // format of that name.
        const std::uint32_t format = step.format == "text"          ? ui::CF_TEXT
                                     : step.format == "metafile"    ? ui::CF_METAFILEPICT
                                     : step.format == "enhmetafile" ? ui::CF_ENHMETAFILE
                                                                    : clipboard.RegisterFormat(step.format);
        if (!clipboard.Open(ui::kNoWindow)) return Fail(step, "the clipboard cannot be opened");
        // The clipboard is emptied first, and data is set only if that worked, so no older format
        // stays beside the new one.
        const bool set = clipboard.Empty() && clipboard.SetData(format, std::move(bytes));
        // Close stands first in the test so that it runs even when setting the data failed. The
        // other order would skip it and leave the clipboard open.
        if (!clipboard.Close() || !set) return Fail(step, "the clipboard refused the data");
        return true;
    }

    bool Key(const host::Step& step) {
        namespace ui = compat::ui;
        const ui::WindowHandle focus = ui::Windows().Focus();
        if (focus == ui::kNoWindow || !ui::GetMessageTarget(focus))
            return Fail(step, "no window of the control has the keyboard focus (click the control first)");
        // A step may press, release or do both, in that order. A press alone leaves the key held
        // for the steps that follow, until one releases it.
        if (step.keyDown) ui::SendKey(focus, step.key, true);
        if (step.keyUp) ui::SendKey(focus, step.key, false);
        compat::ui::RunPendingTasks();
        return true;
    }

    // A page through the control's print channel: the host names the image, and the "PRINT" key draws.
    bool Print(IDispatch& control, const host::Step& step) {
        ComPtr<IHostPrintChannel> channel;
        if (Failed(control.QueryInterface(IID_IHostPrintChannel, channel.PutVoid())))
            return Fail(step, "the control has no print channel");
        MemoryImage page{step.pageWidth, step.pageHeight, {}};
        // The page starts white like the snapshot, so margins the control leaves alone print as
        // paper.
        page.pixels.assign(static_cast<std::size_t>(page.width) * page.height, 0xFFFFFFFFu);
        if (Failed(channel->SetPrintTarget(&page, {0, 0, page.width, page.height}, step.dpi)))
            return Fail(step, "the control refuses the page");
        EXCEPINFO info;
        // Setting this parameter does the printing. The picture is written to the file soon after
        // the call returns, so the drawing has to be finished by then.
        const HRESULT hr = InvokeByName(
            control, u"SetControlParameter", DISPATCH_METHOD,
            {MakeTextVariant(u"_PluginParameter"), MakeTextVariant(u"PRINT=1"), MakeIntVariant(0)}, nullptr,
            &info);
        // The channel was given a pointer to a local picture, so it is taken back before that goes
        // out of scope. This happens before the result is tested and so covers a failed call too.
        channel->SetPrintTarget(nullptr, {});
        if (Failed(hr)) return Fail(step, "SetControlParameter: " + Describe(hr, info));
        std::string error;
        if (!WritePng(step.file, page, error)) return Fail(step, error);
        out_ << step.file << "\n";
        return true;
    }

    void SetPageWindow(compat::ui::WindowHandle window) { pageWindow_ = window; }

    // Returns false so that a step can report and end in one statement.
    bool Fail(const host::Step& step, const std::string& why) {
        err_ << "veranthhost: " << pageName_ << ": " << step.text << ": " << why << "\n";
        return false;
    }

    // What the control showed its user since the last call (message boxes, and alerts: dialogs with an
    // icon, by their texts), as the page's messages.
    bool ReportMessages() {
        auto& shown = Recorder().messageBoxes;
        // The old count is kept to tell at the end whether any box was added. Since reported_
        // moves on as lines are printed, each box is reported once.
        const std::size_t before = reported_;
        for (; reported_ < shown.size(); ++reported_)
            err_ << "veranthhost: " << pageName_
                 << ": the control says: " << compat::text::ToUtf8(shown[reported_].request.text) << "\n";
        const auto& dialogs = Recorder().dialogs;
        bool alerted = false;
        for (; alerts_ < dialogs.size(); ++alerts_) {
            // A dialog without an icon is no alert and is passed over, but it is still counted and
            // not looked at again.
            if (dialogs[alerts_].icon == 0) continue;
            std::string text;
            for (const compat::ui::Control& c : dialogs[alerts_].controls)
                if (c.kind == compat::res::ControlKind::Static && !c.text.empty() && c.visible)
                    text += (text.empty() ? "" : " ") + compat::text::ToUtf8(c.text);
            err_ << "veranthhost: " << pageName_ << ": the control says: " << text << "\n";
            alerted = true;
        }
        // True means that nothing new was said. RunPage turns false into a status of 1.
        return reported_ == before && !alerted;
    }

    // Borrowed from RunPage and null when there is no desktop window. RunPage clears it before the
    // window is destroyed.
    HostWindow* window = nullptr;

private:
    const Page& page_;
    std::string pageName_;
    std::ostream& out_;
    std::ostream& err_;
    std::size_t reported_ = 0;
    std::size_t alerts_ = 0;
    compat::ui::WindowHandle pageWindow_ = compat::ui::kNoWindow;
    compat::ui::WindowHandle pressTarget_ = compat::ui::kNoWindow;
};

// The <param>s that name the page's data, as "line N: <param name=... value=...>".
std::string DataParams(const Page& page) {
    // An empty result means that the page names no data, and RunPage then skips its test for data
    // that did not load.
    std::string text;
    for (const PageParam& p : page.object.params) {
        if (!SameMemberName(p.name, u"SRC") && !SameMemberName(p.name, u"DATAURL")) continue;
        std::string value = compat::text::ToUtf8(p.value);
        // Long values, such as data written into the page itself, are cut to 77 bytes and three
        // dots, 80 in all.
        if (value.size() > 80) value = value.substr(0, 77) + "...";
        text += (text.empty() ? "" : ", ") + ("line " + std::to_string(p.line) + ": <param name=\"" +
                                              compat::text::ToUtf8(p.name) + "\" value=\"" + value + "\">");
    }
    return text;
}

bool ReadNumber(IDispatch& control, const std::u16string& object, const std::u16string& member,
                std::int32_t& value) {
    VARIANT o, v;
    // The number is assigned only when every step succeeds, so the caller's starting value
    // survives a failure.
    if (Failed(GetProperty(control, object, o)) || o.vt != VT_DISPATCH || !o.dispatch) return false;
    if (Failed(GetProperty(*o.dispatch, member, v)) || Failed(ChangeType(v, VT_I4, v))) return false;
    value = v.intValue;
    return true;
}

} // namespace

// Returns 0 on success. It returns 1, with one line on the error stream, when the module cannot be
// loaded or its own registration call fails.
int RegisterModule(const std::string& modulePath, bool registering, std::ostream& err) {
    std::string error;
    std::unique_ptr<ServerModule> module =
        ServerModule::Load(std::filesystem::absolute(modulePath).string(), error);
    if (!module) {
        err << "veranthhost: " << modulePath << ": " << error << "\n";
        return 1;
    }
    const HRESULT hr = registering ? module->RegisterServer() : module->UnregisterServer();
    if (Failed(hr)) {
        err << "veranthhost: " << modulePath << ": " << (registering ? "registration" : "unregistration")
            << " failed (" << Hex(hr) << ")\n";
        return 1;
    }
    return 0;
}

int RunPage(const HostOptions& options, std::ostream& out, std::ostream& err) {
    const std::string pageName = options.pagePath;
    // The result of 1 can be returned at once or kept as the status where the control must still
    // be closed first.
    auto fail = [&](const std::string& why) {
        err << "veranthhost: " << pageName << ": " << why << "\n";
        return 1;
    };
    std::string bytes;
    if (!ReadFileBytes(options.pagePath, bytes)) return fail("cannot be read");
    std::error_code ec;
    const std::string absolute =
        std::filesystem::weakly_canonical(std::filesystem::absolute(options.pagePath), ec).string();
    Page page;
    std::string error;
    if (!ReadPage(bytes, FileUrlOfPath(absolute), page, error)) return fail(error);
    std::vector<Step> steps;
    // Steps are parsed before any module is loaded, so a mistake in them ends the run before a
    // control exists. The parser reads files through the same function and size limit as the page.
    if (!ParseSteps(options.steps, steps, error, &ReadFileBytes)) return fail(error);

    const std::string object = "line " + std::to_string(page.object.line) + ": <object classid=\"" +
                               compat::text::ToUtf8(page.object.classIdText) + "\">";
    std::u16string serverPath;
    if (Failed(ServerPathOfClass(page.object.clsid, serverPath)))
        return fail(object +
                    ": no control is registered for this class (register its module with --register)");
    std::unique_ptr<ServerModule> module = ServerModule::Load(compat::text::ToUtf8(serverPath), error);
    if (!module) return fail(object + ": " + error);

    int status = 0;
    {
        // The references to the control live in this block. Its end releases them while the module
        // is still loaded, which matters because releasing them runs the module's code.
        ComPtr<IClassFactory> factory;
        ComPtr<IUnknown> unknown;
        if (Failed(module->GetClassObject(page.object.clsid, IID_IClassFactory, factory.PutVoid())) ||
            Failed(factory->CreateInstance(nullptr, IID_IUnknown, unknown.PutVoid())))
            return fail(object + ": the module makes no control of this class");
        // The factory is not needed once the object exists, and holding it would only keep another
        // reference into the module.
        factory.Reset();
        ComPtr<IPersistPropertyBag> persist;
        ComPtr<IOleObject> ole;
        ComPtr<IDispatch> control;
        ComPtr<IViewObject> view;
        ComPtr<IOleInPlaceActiveObject> input;
        // These three interfaces are required: the first to take the parameters, the second to
        // start and close the control, and the third to call its members.
        if (Failed(unknown.As(IID_IPersistPropertyBag, persist)) || Failed(unknown.As(IID_IOleObject, ole)) ||
            Failed(unknown.As(IID_IDispatch, control)))
            return fail(object + ": the object is no control");
        // These two are optional. Without a view only snapshots fail, and without the input
        // interface only commands, clicks and typed keys do.
        unknown.As(IID_IViewObject, view);
        unknown.As(IID_IOleInPlaceActiveObject, input);
        ComPtr<PropertyBag> bag = PropertyBag::Create();
        // The parameters are loaded before the control is activated, so it starts with the page's
        // settings.
        for (const PageParam& p : page.object.params)
            bag->Write(p.name, MakeTextVariant(p.value));
        if (Failed(persist->Load(bag.Get())))
            return fail(object + ": the control does not take its <param> keys");
        Site site(page.baseUrl);
        ole->SetClientSite(&site);
        const compat::ui::WindowHandle window =
            Recorder().AddWindow({0, 0, page.object.width, page.object.height});
        // Without a window on the desktop the page stays hidden until a step needs the control's window: a
        // page only read, saved or pictured draws no frame into it (and read and saved opens no GL library).
        if (!options.window) compat::ui::Windows().Show(window, false);
        Runner runner(page, pageName, out, err);
        runner.SetPageWindow(window);
        compat::ui::ResetInput();
        if (Failed(ole->InPlaceActivate(window, {0, 0, page.object.width, page.object.height}))) {
            // Whatever the control said about its failure is printed before the host's own line.
            // The status is set rather than returned, so that the control is still closed below.
            runner.ReportMessages();
            status = fail(object + ": the control does not start");
        } else {
            // Work queued by the start is run first, so that its messages and the state of the
            // data are known before they are examined.
            compat::ui::RunPendingTasks();
            bool quiet = runner.ReportMessages();
            // The control shows a page's data that did not load as an empty model on red.
            std::int32_t atoms = -1, background = -1;
            const std::string data = DataParams(page);
            // All conditions must hold: the page names data, both numbers can be read, there are
            // no atoms and the background is pure red. The starting values of -1 cannot pass for
            // either number. A page without data may be empty by intent and is not tested.
            if (!data.empty() && ReadNumber(*control, u"Atoms", u"Count", atoms) &&
                ReadNumber(*control, u"Settings", u"BackgroundColor", background) && atoms == 0 &&
                background == 0x0000FF) {
                status = fail(data + ": the page's data did not load");
                quiet = false;
            }
            if (!quiet) status = 1;
            // The handle gets a second name because the desktop window declared next hides the
            // first one.
            const compat::ui::WindowHandle pageWindow = window;
            std::unique_ptr<HostWindow> window;
            if (options.window) {
                ComPtr<IWindowMessages> input;
                unknown.As(IID_IWindowMessages, input);
                // The desktop window gets plain pointers to the view and the message interface, so
                // it has to be gone before they are released; it belongs to this inner block for
                // that reason.
                window = std::make_unique<HostWindow>("veranthhost - " + pageName, page.object.width,
                                                      page.object.height, view.Get(), input.Get());
                window->SetDropWindow(pageWindow);
                runner.window = window.get();
            }
            for (const Step& step : steps) {
                // The page window is shown only when the first step needs it, so a run that just
                // reads or saves never shows it.
                if (!options.window && NeedsWindow(step.kind)) ShowPage(pageWindow, unknown);
                const bool ok = runner.Step(*control, view.Get(), input.Get(), step);
                // Messages are collected before the step's outcome is tested, so those of a failed
                // step are printed too. A message alone makes the status 1 but lets the steps go
                // on, while a failed step ends them.
                if (!runner.ReportMessages()) status = 1;
                if (!ok) {
                    status = 1;
                    break;
                }
            }
            // A desktop window with no steps is left to the user until it is closed. With steps,
            // the run ends after the last one.
            if (window && steps.empty()) {
                window->RunUntilClosed();
                if (!runner.ReportMessages()) status = 1;
            }
            runner.window = nullptr;
        }
        // This runs whether or not the activation succeeded, and while the references are still
        // held.
        ole->Close();
    }
    // Every reference is let go: the module may go now.
    if (module->CanUnloadNow() != S_OK)
        err << "veranthhost: " << pageName << ": the control module still holds objects\n";
    // A module that still holds objects has been reported by now, but that does not change the
    // status.
    return status;
}

} // namespace host
