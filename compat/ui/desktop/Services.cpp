#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filesys.h>
#include <wx/fontdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/uri.h>
#include <wx/webview.h>
#include <wx/wfstream.h>

#include <cstring>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

// ---- The web view ----

namespace {

// Where a text's first mark-up may begin: after a UTF-8 byte-order mark and blanks.
std::size_t TextStart(const std::string& head) {
    return head.find_first_not_of(" \t\r\n", head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
}

// The start of an XML document's first element: the name and the rest of its start tag, after the
// declaration, comments, processing instructions and the document type. Empty when the text is not XML.
std::string RootStartTag(const std::string& head) {
    std::size_t at = TextStart(head);
    while (true) {
        at = head.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos || head[at] != '<' || at + 1 >= head.size()) return {};
        const char next = head[at + 1];
        std::size_t end = std::string::npos; // just after what is skipped
        if (next == '?') {
            end = head.find("?>", at);
            if (end != std::string::npos) end += 2;
        } else if (head.compare(at, 4, "<!--") == 0) {
            end = head.find("-->", at);
            if (end != std::string::npos) end += 3;
        } else if (head.compare(at, 9, "<!DOCTYPE") == 0) {
            // An internal subset in brackets may hold '>' of its own.
            const std::size_t close = head.find('>', at), open = head.find('[', at);
            end = open != std::string::npos && open < close ? head.find(']', open) : at;
            if (end != std::string::npos) end = head.find('>', end);
            if (end != std::string::npos) ++end;
        } else if (std::isalpha(static_cast<unsigned char>(next)) || next == '_' || next == ':') {
            const std::size_t close = head.find('>', at);
            return head.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
        }
        if (end == std::string::npos) return {};
        at = end;
    }
}

// The type of an XML document by its content: XHTML and SVG by their root element and its namespace, any
// other element as plain XML. Empty when the text is not XML (a UTF-16 text, whose start is zeros and
// characters, counts as XML when it begins with its byte-order mark).
wxString XmlTypeByContent(const std::string& head) {
    if (head.compare(0, 2, "\xFF\xFE") == 0 || head.compare(0, 2, "\xFE\xFF") == 0) return "application/xml";
    const std::string tag = RootStartTag(head);
    if (tag.empty()) {
        // A declaration whose element lies beyond the bytes looked at (after a long document type, say).
        const std::size_t start = TextStart(head);
        return start != std::string::npos && head.compare(start, 5, "<?xml") == 0 ? "application/xml" : "";
    }
    const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
    std::string name = tag.substr(0, nameEnd);
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) name = name.substr(colon + 1);
    if (name == "html" && tag.find("http://www.w3.org/1999/xhtml") != std::string::npos)
        return "application/xhtml+xml";
    if (name == "svg" && tag.find("http://www.w3.org/2000/svg") != std::string::npos) return "image/svg+xml";
    return "application/xml";
}

// Local files shown by the browser, by path. An XML document (the page's private copy, whatever its
// extension, or a file it names) is typed by its content; the pages, style sheets and pictures it refers to
// by their names' extensions, with the mark of a copy set aside ("a.xml~", ".a.xml~5f3c.tmp").
class LocalFileHandler : public wxWebViewHandler {
public:
    LocalFileHandler() : wxWebViewHandler("localfile") {}
    wxFSFile* GetFile(const wxString& uri) override {
        wxString path = wxURI::Unescape(uri.Mid(wxString("localfile://").length()));
        auto* stream = new wxFFileInputStream(path);
        if (!stream->IsOk()) {
            delete stream;
            return nullptr;
        }
        wxString name = path;
        if (name.EndsWith(".tmp") && name.AfterLast('/').Contains("~")) name = name.BeforeLast('~');
        while (name.EndsWith("~"))
            name.RemoveLast();
        const wxString ext = name.AfterLast('.').Lower();
        wxString mime;
        if (ext == "css")
            mime = "text/css";
        else if (ext == "html" || ext == "htm")
            mime = "text/html";
        else if (ext == "txt")
            mime = "text/plain";
        else if (ext == "png")
            mime = "image/png";
        else if (ext == "jpg" || ext == "jpeg")
            mime = "image/jpeg";
        else {
            std::string head(64 * 1024, '\0');
            stream->Read(head.data(), head.size());
            head.resize(stream->LastRead());
            stream->SeekI(0);
            mime = XmlTypeByContent(head);
            if (mime.empty()) mime = ext == "svg" ? "image/svg+xml" : "application/octet-stream";
        }
        return new wxFSFile(stream, uri, mime, wxString(), wxDateTime::Now());
    }
};

class WxWebView : public Wx<WebView> {
public:
    using Wx<WebView>::Wx;
    wxWebView* browser = nullptr;
    void Navigate(const std::u16string& path) override {
        WebView::Navigate(path);
        if (!browser) return;
        wxString url = "localfile://";
        const std::string p = text::ToUtf8(path);
        for (unsigned char c : p) {
            if (std::isalnum(c) || std::strchr("/-._~", c))
                url += static_cast<char>(c);
            else
                url += wxString::Format("%%%02X", c);
        }
        browser->LoadURL(url);
    }
};

// WebKit keeps one handler of a scheme for the whole process, served by the web view that registered it:
// a hidden web view that lives until the toolkit stops registers the local files' handler, so that closing
// the first window that showed a page leaves the other pages their files (the handler of a destroyed view
// would be called all the same).
bool RegisterLocalFiles(WxToolkit& kit) {
    if (kit.webHandlerKeeper) return true;
    auto* keeper = new wxFrame(nullptr, wxID_ANY, wxString());
    wxWebView* view = wxWebView::New(keeper, wxID_ANY);
    if (!view) {
        keeper->Destroy();
        return false;
    }
    view->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new LocalFileHandler));
    kit.webHandlerKeeper = keeper;
    return true;
}

} // namespace

WebView* WxToolkit::CreateWebView(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxWebView>(*this, parent, id);
    wxWindow* native = nullptr;
    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault) && RegisterLocalFiles(*this)) {
        w->browser = wxWebView::New(NativeOf(parent), WinId(id), wxWebViewDefaultURLStr, Pos(rect), Sz(rect));
        if (w->browser) {
            // An XML document without style shows as the browser's tree of its elements.
            w->browser->EnableAccessToDevTools(true);
            native = w->browser;
        }
    }
    if (!native)
        native =
            new wxStaticText(NativeOf(parent), WinId(id),
                             "This system has no browser component to show the page.", Pos(rect), Sz(rect));
    w->Attach(native);
    return Own(std::move(w), parent);
}

// ---- Services ----

namespace {

class WxClipboard : public Clipboard {
public:
    bool Open() override { return wxTheClipboard->Open(); }
    void Close() override { wxTheClipboard->Close(); }
    bool HasText() override {
        ClipboardLock lock(*this);
        return lock.IsOpen() && wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
    }
    std::optional<std::u16string> GetText() override {
        wxTextDataObject data;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
            return std::nullopt;
        return U(data.GetText());
    }
    bool SetText(const std::u16string& text) override {
        return wxTheClipboard->SetData(new wxTextDataObject(W(text)));
    }
};

// A page of a printout, in printer pixels whatever the device (the preview draws smaller).
class DcCanvas : public PrintCanvas {
public:
    explicit DcCanvas(wxPrintout& out) : out_(out) {}
    void Prepare() {
        dc_ = out_.GetDC();
        int pw = 0, ph = 0, dw = 0, dh = 0;
        out_.GetPageSizePixels(&pw, &ph);
        dc_->GetSize(&dw, &dh);
        width_ = std::max(1, pw);
        height_ = std::max(1, ph);
        dc_->SetUserScale(static_cast<double>(dw) / width_, static_cast<double>(dh) / height_);
        int ppx = 0, ppy = 0;
        out_.GetPPIPrinter(&ppx, &ppy);
        ppi_ = ppy > 0 ? ppy : 72;
    }
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    int PixelsPerInchY() const override { return ppi_; }
    void SelectFont(const FontSpec& font) override {
        const int pixels = font.height < 0 ? -font.height : std::max(1, font.height);
        wxFont f(wxFontInfo(wxSize(0, pixels)).FaceName(W(font.face)).Family(wxFONTFAMILY_TELETYPE));
        if (!f.IsOk()) f = wxFont(wxFontInfo(wxSize(0, pixels)).Family(wxFONTFAMILY_TELETYPE));
        dc_->SetFont(f);
    }
    TextMetrics Metrics() const override {
        wxCoord w = 0, h = 0, descent = 0, leading = 0;
        dc_->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h, &descent,
                           &leading);
        return {static_cast<int>(h), static_cast<int>(leading), std::max(1, static_cast<int>(w / 52))};
    }
    void DrawText(int x, int y, const std::u16string& text) override { dc_->DrawText(W(text), x, y); }
    void DrawLine(int x1, int y1, int x2, int y2) override {
        dc_->SetPen(*wxBLACK_PEN);
        dc_->DrawLine(x1, y1, x2, y2);
    }

private:
    wxPrintout& out_;
    wxDC* dc_ = nullptr;
    int width_ = 1, height_ = 1, ppi_ = 72;
};

class JobPrintout : public wxPrintout {
public:
    JobPrintout(PrintJob& job, const std::u16string& title)
        : wxPrintout(W(title)), job_(&job), canvas_(*this) {}
    void OnPreparePrinting() override {
        if (!job_) return;
        canvas_.Prepare();
        pages_ = std::max(1, job_->Begin(canvas_));
        begun_ = true;
    }
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = 1;
        *maxPage = pages_;
        *from = 1;
        *to = pages_;
    }
    bool OnPrintPage(int page) override {
        if (!job_) return false;
        canvas_.Prepare();
        job_->PrintPage(canvas_, page);
        return true;
    }
    // Ends the job; the printout, deleted later by the toolkit, no longer reaches it.
    void Detach() {
        if (job_ && begun_) job_->End();
        job_ = nullptr;
    }
    ~JobPrintout() override { Detach(); }

private:
    PrintJob* job_;
    DcCanvas canvas_;
    int pages_ = 1;
    bool begun_ = false;
};

} // namespace

Clipboard& WxToolkit::SystemClipboard() {
    static WxClipboard clipboard;
    return clipboard;
}

std::optional<std::u16string> WxToolkit::ChooseFile(Widget* owner, const FileChooserSpec& spec) {
    wxString wildcard;
    for (const FileFilter& f : spec.filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += W(f.label) + "|" + W(f.pattern);
    }
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    // A dialog asked for without a title has the platform's own.
    const std::u16string title = !spec.title.empty() ? spec.title : spec.save ? u"Save As" : u"Open";
    wxFileDialog dialog(parent, W(title), W(spec.folder), W(spec.defaultName), wildcard,
                        spec.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (spec.filterIndex >= 1 && spec.filterIndex <= static_cast<int>(spec.filters.size()))
        dialog.SetFilterIndex(spec.filterIndex - 1);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    lastFileFilterIndex = dialog.GetFilterIndex() + 1;
    return U(dialog.GetPath());
}

bool WxToolkit::ChooseFont(Widget* owner, FontSpec& font) {
    wxFontData data;
    wxFontInfo info(std::max(6, (font.height < 0 ? -font.height : 14) * 72 / 96));
    data.SetInitialFont(wxFont(info.FaceName(W(font.face))));
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxFontDialog dialog(parent, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    font.face = U(chosen.GetFaceName());
    font.height = -(chosen.GetPointSize() * 96 / 72);
    font.weight = chosen.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    font.italic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
    font.fixedPitch = chosen.IsFixedWidth();
    return true;
}

bool WxToolkit::ChooseColour(Widget* owner, std::uint32_t& colour) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxColour c = dialog.GetColourData().GetColour();
    colour =
        c.Red() | (static_cast<std::uint32_t>(c.Green()) << 8) | (static_cast<std::uint32_t>(c.Blue()) << 16);
    return true;
}

bool WxToolkit::Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title) {
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxPrintDialogData dialogData(printData);
    if (mode == PrintMode::Preview) {
        auto* printout = new JobPrintout(job, title);
        auto* preview = new wxPrintPreview(printout, nullptr, &dialogData);
        if (!preview->IsOk()) {
            delete preview;
            return false;
        }
        // The job belongs to the caller: the preview is shown until it is closed.
        auto* frame = new wxPreviewFrame(preview, parent, W(title), wxDefaultPosition, wxSize(800, 900));
        frame->InitializeWithModality(wxPreviewFrame_AppModal);
        wxGUIEventLoop loop;
        frame->Bind(wxEVT_CLOSE_WINDOW, [&loop](wxCloseEvent& e) {
            e.Skip();
            loop.Exit();
        });
        frame->Show();
        loop.Run();
        printout->Detach();
        return true;
    }
    wxPrinter printer(&dialogData);
    JobPrintout printout(job, title);
    const bool ok = printer.Print(parent, &printout, mode == PrintMode::Dialog);
    if (ok) printData = printer.GetPrintDialogData().GetPrintData();
    return ok;
}

void WxToolkit::PrintSetup(Widget* owner) {
    wxPageSetupDialogData data(printData);
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxPageSetupDialog dialog(parent, &data);
    if (dialog.ShowModal() == wxID_OK) printData = dialog.GetPageSetupDialogData().GetPrintData();
}

MessageBoxAnswer DesktopBackend::ShowMessageBox(const MessageBoxRequest& request) {
    // Answers given beforehand (a test's) stand for the user's; the box is recorded instead of shown.
    if (!answers.empty()) return HeadlessBackend::ShowMessageBox(request);
    long style = 0;
    switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case MB_YESNO:
        style = wxYES_NO;
        break;
    case MB_YESNOCANCEL:
        style = wxYES_NO | wxCANCEL;
        break;
    default:
        style = wxOK;
        break;
    }
    switch (request.style & MB_ICONMASK) {
    case MB_ICONHAND:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        style |= wxICON_WARNING;
        break;
    case MB_ICONASTERISK:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    // The box stands over the window the user works in (the toolkit's active window is the one with the
    // keyboard): a floating tool bar whose button asked hands it to the window it floats over, so that the
    // box is centred there rather than on the small bar.
    wxWindow* parent = wxGetActiveWindow() ? wxGetTopLevelParent(wxGetActiveWindow()) : nullptr;
    while (dynamic_cast<wxFrame*>(parent) && parent->HasFlag(wxFRAME_TOOL_WINDOW) && parent->GetParent())
        parent = wxGetTopLevelParent(parent->GetParent());
    if (!parent) parent = wxTheApp->GetTopWindow();
    wxMessageDialog dialog(parent, W(request.text), W(request.caption), style);
    MessageBoxAnswer answer;
    messageBoxes.push_back({request, answer});
    switch (dialog.ShowModal()) {
    case wxID_OK:
        answer.button = IDOK;
        break;
    case wxID_YES:
        answer.button = IDYES;
        break;
    case wxID_NO:
        answer.button = IDNO;
        break;
    default:
        answer.button = (request.style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        break;
    }
    messageBoxes.back().answer = answer;
    return answer;
}

} // namespace compat::ui::desktop
