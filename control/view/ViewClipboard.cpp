#include "control/view/ViewClipboard.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "compat/text/Text.h"
#include "compat/ui/DataClipboard.h"
#include "compat/ui/Display.h"
#include "control/docview/ControlDocument.h"
#include "control/view/PartModelView.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/VrtFilter.h"
#include "fileio/VrxCompound.h"
#include "fileio/filters/SMILESFilter.h"
#include "fileio/filters/VrxMLFilter.h"
#include "model/building/ModelLabelParser.h"
#include "model/building/TextEntry.h"
#include "model/containers/PartModel.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "platform/FileIO.h"
#include "platform/PreferenceSettings.h"
#include "render/ModelDynView.h"
#include "render/export/ModelImage.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxMLParser.h"

namespace ui = compat::ui;

std::uint32_t GetPlexaneClipboardFormat() {
    return ui::SystemDataClipboard().RegisterFormat("Plexane Interchange Format");
}
std::uint32_t GetVeranthClipboardFormat() {
    return ui::SystemDataClipboard().RegisterFormat("Veranth Interchange Format");
}
std::uint32_t GetHtmlClipboardFormat() {
    return ui::SystemDataClipboard().RegisterFormat("HTML Format");
}

namespace {

std::uint32_t ReadLE32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

bool IsSignature(std::string_view b, std::size_t at) {
    return b.size() - at >= 8 && b[at] == 'Q' && b[at + 1] == 'H' && b[at + 2] == 'R' && b[at + 3] == 'V';
}

// Text formats end at their first zero byte.
std::string UpToZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

} // namespace

bool MetafilePictureRecord(std::string_view picture, std::string& record) {
    record.clear();
    if (picture.size() <= 12) return false;
    // The extents are foreign: converted in 64 bits and held to what a 32-bit value keeps.
    ui::Display& screen = ui::Screen();
    const ui::DeviceContext dc = screen.GetDC(ui::kNoWindow);
    const int resolution[2] = {screen.GetDeviceCaps(dc, ui::LOGPIXELSX),
                               screen.GetDeviceCaps(dc, ui::LOGPIXELSY)};
    if (dc != ui::kNoDeviceContext) screen.ReleaseDC(ui::kNoWindow, dc);
    for (int axis = 0; axis < 2; ++axis) {
        const std::int64_t dpi = resolution[axis] > 0 ? resolution[axis] : 96;
        const std::int64_t extent =
            static_cast<std::int32_t>(ReadLE32(picture, 4 + 4 * static_cast<std::size_t>(axis)));
        const std::int64_t pixels = std::clamp<std::int64_t>(extent * dpi / 2540, INT32_MIN, INT32_MAX);
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(pixels));
        for (int shift = 0; shift < 32; shift += 8)
            record.push_back(static_cast<char>(value >> shift & 0xFF));
    }
    record.append(picture.substr(12));
    return true;
}

bool FindEmbeddedModel(std::string_view bytes, std::string& record) {
    if (bytes.size() <= 16) return false;
    for (std::size_t at = 0; bytes.size() - at > 16; ++at) {
        at = bytes.find('Q', at);
        if (at == std::string_view::npos || bytes.size() - at <= 16) return false;
        if (!IsSignature(bytes, at)) continue;
        // The length is foreign: the sum is taken in 64 bits and compared with what the block holds.
        const std::uint64_t whole = std::uint64_t{ReadLE32(bytes, at + 4)} + 8;
        if (bytes.size() - at >= whole) {
            record.assign(bytes.substr(at, static_cast<std::size_t>(whole)));
            return true;
        }
    }
    return false;
}

bool HasModelSignature(std::string_view bytes) {
    return IsSignature(bytes, 0) && std::uint64_t{ReadLE32(bytes, 4)} + 8 == bytes.size();
}

std::string MakeHtmlClipboardText(const std::string& fragment) {
    std::string text = "Version:0.9\r\nStartHTML:{0}00000\r\nEndHTML:{1}00000\r\nStartFragment:{2}00000\r\n"
                       "EndFragment:{3}00000\r\n<html><body>\r\n<!--StartFragment -->\r\n" +
                       fragment + "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
    const std::size_t fragmentLine = text.find("<!--StartFrag");
    const std::size_t values[4] = {text.find("<html>"), text.size(), fragmentLine,
                                   text.find("<!--EndFrag", fragmentLine + fragment.size())};
    for (int i = 0; i < 4; ++i) {
        char placeholder[] = "{0}00000";
        placeholder[1] = static_cast<char>('0' + i);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(values[i]));
        text.replace(text.find(placeholder), 8, digits);
    }
    return text;
}

bool CopyThroughFilter(PartModelView& view, HVWFilter& filter, std::uint32_t format) {
    PartModel* model = view.GetModel();
    if (!model) return false;
    // The data is made first: a filter that fails leaves the clipboard as it was.
    std::string bytes;
    const bool written = model->SaveToString(filter, bytes, true);
    if (!written || bytes.empty()) return false;
    bytes.push_back('\0');
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    if (!clipboard.Open(view.GetWindow())) return false;
    if (!clipboard.Empty() || !clipboard.SetData(format, std::move(bytes))) {
        clipboard.Close();
        return false;
    }
    return clipboard.Close();
}

bool CopyAsPicture(PartModelView& view, bool metafile) {
    PartModel* model = view.GetModel();
    if (!model || model->GetAtoms().empty()) return false;
    const PreferenceSettings& prefs = *GetPreferenceSettings();
    // Hiding every atom that is not selected would leave an empty picture when nothing is.
    const bool selectionOnly = model->GetNumAtomsSelected(true) > 0;
    // The pictures are made first: one that fails leaves the clipboard as it was.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blocks;
    auto capture = [&](bool transparent, bool layered, std::uint32_t format, std::uint32_t dataFormat) {
        ModelImage picture(&view, prefs.imageDpiCopy, selectionOnly, transparent, layered, true, 0, u'Y');
        picture.Crop(5);
        blocks.emplace_back(format, picture.ClipboardData(dataFormat));
    };
    if (metafile) {
        capture(prefs.imageTransparentCopy, true, ui::CF_ENHMETAFILE, 14);
        capture(false, false, ui::CF_METAFILEPICT, 3);
    } else {
        capture(false, false, ui::CF_DIB, 8);
    }
    for (const auto& block : blocks)
        if (block.second.empty()) return false;
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    if (!clipboard.Open(view.GetWindow())) return false;
    bool set = clipboard.Empty();
    for (auto& [format, bytes] : blocks)
        set = set && clipboard.SetData(format, std::string(bytes.begin(), bytes.end()));
    return clipboard.Close() && set;
}

bool CopyAsHtml(PartModelView& view, const std::string& siteAddress) {
    PartModel* model = view.GetModel();
    if (!model) return false;
    VrxMLFilter filter;
    std::string text;
    if (!model->SaveToString(filter, text, true) || text.empty()) return false;
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\n':
            escaped += "&#010;";
            break;
        case '\r':
            escaped += "&#013;";
            break;
        default:
            escaped += c;
        }
    }
    const std::string mime = compat::text::ToUtf8(filter.GetMimeType(0));
    const std::string classId = "48B73950-A08F-4DB5-9C12-E0622186E4DF";
    const std::string fragment =
        "<object classid=\"CLSID:" + classId +
        "\" width=\"400\" height=\"300\">\t<param name=\"DATAURL\" value>" +
        "\t<param name=\"SRC\" value=\"data:" + mime + "," + escaped + "\">" +
        "\t<param name=\"MIMETYPE\" value=\"" + mime + "\">" +
        "\t<param name=\"WIDTH\" value=\"400\">\t<param name=\"HEIGHT\" value=\"300\">" +
        "\t<span style=\"color:red\">Veranth " + std::to_string(11) + " ActiveX control failed to load! -- " +
        siteAddress + " </span></object>";
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    std::string html = MakeHtmlClipboardText(fragment);
    html.push_back('\0');
    if (!clipboard.Open(view.GetWindow())) return false;
    const bool set = clipboard.Empty() && clipboard.SetData(GetHtmlClipboardFormat(), std::move(html));
    clipboard.Close();
    return set;
}

namespace {

// The atoms a read added join the view's picture and the model's groups.
void AfterPaste(PartModelView& view, PartModel& model, bool centre = false) {
    if (ModelDynView* main = view.GetMainDynView()) main->TakeUnownedAtoms();
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
        hierarchy->MarkFragmentsDirty();
        hierarchy->UpdateFragments();
        hierarchy->UpdateBondParents();
    }
    model.UpdateAtomTypeColors(true);
    model.InvalidateSurfaces(false);
    // With auto-centre on the view is centred on what it shows before it is fitted, so that the pasted
    // structure is in the picture wherever its coordinates lie.
    if (centre || model.GetBuildingOptionsRecord().autoCenter) view.CenterOnVisibleFocus();
    view.FitToWindow();
}

// With auto-centre on, the atoms a paste added (those from index `before` on) are moved along x to lie beside
// the model's other atoms: their smallest x becomes 1 A more than the larger of the old atoms' largest x
// (taken as at least 0) and their own smallest x; y and z stay. Each move is recorded in the paste's undo
// step. A paste into a model without atoms keeps its coordinates.
void PlaceBesideOldAtoms(PartModel& model, std::size_t before) {
    const std::vector<Atom*>& atoms = model.GetAtoms();
    if (!model.GetBuildingOptionsRecord().autoCenter || before == 0 || atoms.size() <= before) return;
    double largest = 0.0;
    for (std::size_t i = 0; i < before; ++i)
        largest = std::max(largest, atoms[i]->GetXYZ().x);
    double smallest = largest;
    for (std::size_t i = before; i < atoms.size(); ++i)
        smallest = std::min(smallest, atoms[i]->GetXYZ().x);
    const double shift = largest + 1.0 - smallest;
    for (std::size_t i = before; i < atoms.size(); ++i) {
        Atom* atom = atoms[i];
        model.WillMoveAtom(atom);
        Point3D p = atom->GetXYZ();
        p.x += shift;
        atom->SetXYZ(p);
    }
}

// Unless the model holds calculation results (whose atoms must stay as calculated), the atoms a filter read
// become the marked atoms and the selection, and with automatic rectification their open valences are filled
// (hydrogens added after them), the atoms so added marked and selected with them.
void MarkAndRectifyPasted(PartModel& model, std::size_t before, bool fillValences = true) {
    if (!model.GetCalculationResults().Empty()) return;
    const auto first = static_cast<std::int32_t>(before);
    model.MarkAtomsFrom(first);
    if (fillValences && model.GetBuildingOptions().autoRectify) {
        InternalCoordinateBuilder(model).FillAllOpenValences(false);
        model.MarkAtomsFrom(first);
    }
    model.ApplySelectionMarks();
}

bool PasteThroughFilter(PartModelView& view, const std::string& bytes, HVWFilter& filter) {
    PartModel* model = view.GetModel();
    ControlDocument* document = view.GetControlDocument();
    if (!model || !document || bytes.empty()) return false;
    const std::size_t before = model->GetAtoms().size();
    BuildingOptions& options = model->GetBuildingOptionsRecord();
    const std::uint8_t autoCenter = options.autoCenter;
    HVWMemIO stream;
    stream.BeginRead(bytes);
    const ErrCode err = filter.ReadModel(*model, *stream.GetStorage(), &options);
    options.autoCenter = autoCenter;
    if (err || model->GetAtoms().size() == before) return false;
    MarkAndRectifyPasted(*model, before, filter.lastReadFillsValences);
    PlaceBesideOldAtoms(*model, before);
    AfterPaste(view, *model);
    return true;
}

// A typed label (an element symbol, a group such as COOH): in place of the selected atoms, or built at the
// model point under the middle of the view.
bool PasteLabelText(PartModelView& view, const std::string& text) {
    PartModel* model = view.GetModel();
    if (!model || text.empty() || !ModelLabelParser(*model).IsValidLabel(text)) return false;
    if (model->GetNumAtomsSelected(true) > 0) return ApplyLabelText(*model, text) == 0;
    const PortRect r = view.GetViewRect();
    const Point3D at = view.WindowToModelPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, false);
    const std::size_t before = model->GetAtoms().size();
    if (BuildLabelAt(*model, text, at) != 0 || model->GetAtoms().size() == before) return false;
    AfterPaste(view, *model);
    return true;
}

bool PasteThroughCoreReader(PartModelView& view, const std::string& bytes) {
    PartModel* model = view.GetModel();
    if (!model || bytes.empty()) return false;
    const std::size_t before = model->GetAtoms().size();
    HVWMemIO stream;
    stream.BeginRead(bytes);
    if (ReadModelThroughCore(*model, *stream.GetStorage()) != 0 || model->GetAtoms().size() == before)
        return false;
    PlaceBesideOldAtoms(*model, before);
    AfterPaste(view, *model);
    return true;
}

// Native model data pasted while something is selected: an XML model document, else the control's embedded
// compound block ('VRNT'), inserted as a compound, which replaces the selected atoms (all of them selected:
// the whole model). False when the bytes are neither.
bool InsertModelData(PartModelView& view, PartModel& model, const std::string& bytes) {
    std::istringstream in(bytes);
    std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in);
    ErrCode err = 1;
    if (root && dynamic_cast<VrxDocument*>(root.get())) {
        err = InsertCompound(model, VrxCompound(root.get()), nullptr, nullptr);
    } else {
        Compound compound;
        if (compound.ReadEmbedded(bytes) == 0) err = InsertCompound(model, compound, nullptr, nullptr);
    }
    if (err) return false;
    AfterPaste(view, model, true);
    return true;
}

// The extension of a file name (after its last dot), empty when it has none.
std::u16string ExtensionOfFile(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::u16string() : compat::text::FromUtf8(name.substr(dot + 1));
}

// A dropped file that none of the paste readers takes opens as File Open opens it, through the filters of its
// extension: a filter that reads data reads the file's bytes as a paste does; one that opens only whole files
// opens it into the view's document, whose model it adds to. Either way the drop stays one "Paste structure"
// step that adds to the model rather than replacing it.
bool PasteThroughFileFilters(PartModelView& view, const std::string& path, const std::string& bytes) {
    const std::u16string extension = ExtensionOfFile(path);
    ControlDocument* document = view.GetControlDocument();
    PartModel* model = view.GetModel();
    if (extension.empty() || !document || !model) return false;
    const HVWFilterList& filters = DocumentFilters();
    for (HVWFilter* filter = FindFilterByExtension(filters, extension, nullptr); filter;
         filter = FindFilterByExtension(filters, extension, filter)) {
        if (!filter->CanRead()) continue;
        if (PasteThroughFilter(view, bytes, *filter)) return true;
        const std::size_t before = model->GetAtoms().size();
        BuildingOptions& options = model->GetBuildingOptionsRecord();
        const std::uint8_t autoCenter = options.autoCenter;
        HVWFileInfo file;
        const bool opened = file.SetPath(kFileTypeText, compat::text::FromUtf8(path)) == 0 &&
                            file.Open(false) == 0 && filter->OpenFile(*document, file) == 0;
        file.Close(false);
        options.autoCenter = autoCenter;
        if (opened && view.GetModel() == model && model->GetAtoms().size() > before) {
            PlaceBesideOldAtoms(*model, before);
            AfterPaste(view, *model);
            return true;
        }
    }
    return false;
}

} // namespace

bool ReadDroppedFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // A file larger than any structure file the readers take is refused before it is read.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxDroppedFileBytes) return false;
    in.seekg(0);
    bytes.assign(static_cast<std::size_t>(size), '\0');
    return static_cast<bool>(in.read(bytes.data(), size)) || size == 0;
}

bool HasPasteData(const ui::DataSource& data) {
    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    for (std::uint32_t format :
         {ui::CF_TEXT, ui::CF_METAFILEPICT, ui::CF_ENHMETAFILE, GetPlexaneClipboardFormat(),
          GetVeranthClipboardFormat(), clipboard.RegisterFormat("Embedded Object"),
          clipboard.RegisterFormat("Embed Source"), clipboard.RegisterFormat("Veranth")})
        if (data.IsFormatAvailable(format)) return true;
    return false;
}

bool PasteInto(PartModelView& view, const ui::DataSource& clipboard, bool acceptFiles) {
    ControlDocument* document = view.GetControlDocument();
    if (!document || document->IsViewOnly()) return false;
    // A control that has shown no data yet pastes into a new empty model.
    if (!document->GetModel() && document->CreateEmptyModel() != 0) return false;
    if (view.GetModel() != document->GetModel()) document->BindViewToModel();
    PartModel* model = view.GetModel();
    if (!model) return false;
    UndoRedoSystem& undo = model->GetUndoSystem();
    undo.BeginCommand("Paste structure");
    bool done = false;
    // Native data: an embedded model record within an OLE 1 native block, or the control's own data.
    const std::uint32_t native =
        clipboard.IsFormatAvailable(ui::SystemDataClipboard().RegisterFormat("Native"))
            ? ui::SystemDataClipboard().RegisterFormat("Native")
            : 0;
    std::string modelData;
    if (native) {
        const std::optional<std::string> block = clipboard.GetData(native);
        if (block) FindEmbeddedModel(*block, modelData);
    }
    if (modelData.empty())
        if (const std::optional<std::string> own =
                clipboard.GetData(ui::SystemDataClipboard().RegisterFormat("Veranth")))
            modelData = *own;
    if (!modelData.empty() && model->GetNumObjectsSelected() >= 1) {
        done = InsertModelData(view, *model, modelData);
    } else if (!modelData.empty()) {
        VrxMLFilter xml;
        VrtFilter filter(45);
        done = PasteThroughFilter(view, modelData, xml) ||
               (HasModelSignature(modelData) && PasteThroughFilter(view, modelData.substr(8), filter)) ||
               PasteThroughCoreReader(view, modelData);
    }
    if (!done)
        if (const std::optional<std::string> xml = clipboard.GetData(GetVeranthClipboardFormat())) {
            VrxMLFilter filter;
            done = PasteThroughFilter(view, UpToZero(*xml), filter);
        }
    if (!done)
        if (const std::optional<std::string> plx = clipboard.GetData(GetPlexaneClipboardFormat()))
            done = PasteThroughCoreReader(view, *plx);
    if (!done)
        if (const std::optional<std::string> raw = clipboard.GetData(ui::CF_TEXT)) {
            const std::string text = UpToZero(*raw);
            SMILESFilter smiles;
            smiles.detectFormat = 0;
            VrxMLFilter xml;
            done = PasteThroughFilter(view, text, smiles) || PasteLabelText(view, text) ||
                   PasteThroughCoreReader(view, text) || PasteThroughFilter(view, text, xml);
        }
    // Pictures that carry a structure in their comments: a metafile picture as its record, an enhanced
    // metafile as its bits.
    if (!done)
        if (const std::optional<std::string> picture = clipboard.GetData(ui::CF_METAFILEPICT)) {
            std::string record;
            WMFFilter filter;
            done = MetafilePictureRecord(*picture, record) && PasteThroughFilter(view, record, filter);
        }
    if (!done)
        if (const std::optional<std::string> bits = clipboard.GetData(ui::CF_ENHMETAFILE)) {
            EMFFilter filter;
            done = PasteThroughFilter(view, *bits, filter);
        }
    if (!done && acceptFiles) {
        // Each dropped file through the structure import, then as the control's own formats, then through the
        // filters of its extension; a file that cannot be read counts as a failure and the others are still
        // tried.
        for (const std::string& path : clipboard.DroppedFiles()) {
            std::string bytes;
            if (!ReadDroppedFile(path, bytes)) continue;
            VrxMLFilter xml;
            VrtFilter current(45), older(44);
            if (PasteThroughCoreReader(view, bytes) || PasteThroughFilter(view, bytes, xml) ||
                PasteThroughFilter(view, bytes, current) || PasteThroughFilter(view, bytes, older) ||
                PasteThroughFileFilters(view, path, bytes))
                done = true;
        }
    }
    undo.EndCommand(false);
    model->Redraw(true, true, false);
    return done;
}
