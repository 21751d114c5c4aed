/*
 * Draws GDI-style pictures into an in-memory 32-bit bitmap, with cairo for figures, pango for text
 * and fontconfig for finding fonts. Most figures go through PaintFigure, which brackets its work
 * with BeginCairo and EndCairo, while blits, flood fill and inversion write the pixel rows
 * directly and then call PixelsWritten so that cairo notices. Both ways share the selected pen,
 * brush, clip region and window origin; the clip is kept in device coordinates and points arrive
 * in logical ones. Measuring and drawing text are serialised by one non-recursive mutex, so a
 * function that locks it must not be called while it is held.
 */
#include "compat/gdi/Gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "compat/text/Text.h"

namespace compat::gdi {

using compat::text::FromUtf8;
using compat::text::ToUtf8;

// ---- Bitmap ----

namespace {

// The top byte is set to 0xFF because the cairo surface over these pixels is ARGB32, where alpha 0
// would mean transparent. Red 0x12, green 0x34 and blue 0x56 become 0xFF123456.
std::uint32_t ToPixel(Color c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(c)) << 16) |
           (static_cast<std::uint32_t>(GreenOf(c)) << 8) | BlueOf(c);
}

// The alpha byte is dropped, so a colour survives ToPixel and FromPixel unchanged.
Color FromPixel(std::uint32_t p) {
    return MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace

Bitmap::Bitmap(int width, int height, Color fill) {
    Resize(width, height, fill);
}

// Negative sides count as 0. The old picture is not kept: every pixel takes the fill colour. The
// buffer may move here, which is why BeginCairo compares address and size before it reuses its
// surface.
void Bitmap::Resize(int width, int height, Color fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), ToPixel(fill));
}

// Outside the bitmap the answer is 0, whereas DeviceContext::GetPixel reports CLR_INVALID there.
Color Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return FromPixel(Row(y)[x]);
}

void Bitmap::SetPixel(int x, int y, Color colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Row(y)[x] = ToPixel(colour);
}

// ---- Region ----

namespace {

// The handle is passed around as void*, so the cast back to the cairo type is kept in this one
// place.
cairo_region_t* R(void* p) {
    return static_cast<cairo_region_t*>(p);
}

// A rectangle whose right lies left of its left gets width 0 instead of a negative one: left 10
// and right 4 give 0. The same holds for the height.
cairo_rectangle_int_t ToCairo(const Rect& r) {
    return {r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0)};
}

} // namespace

Region::Region() : region_(cairo_region_create()) {}

// An empty or inverted rectangle becomes a region without any rectangles, so IsEmpty holds for it.
// The handle is set in either case, and the other methods pass it to cairo unchecked.
Region::Region(const Rect& rect) : region_(nullptr) {
    const cairo_rectangle_int_t r = ToCairo(rect);
    region_ = (r.width > 0 && r.height > 0) ? cairo_region_create_rectangle(&r) : cairo_region_create();
}

Region::Region(const Region& other) : region_(cairo_region_copy(R(other.region_))) {}

Region& Region::operator=(const Region& other) {
    if (this != &other) {
        // The copy is made before the old region is released, and each Region owns its own handle,
        // so later changes to one do not show in the other.
        cairo_region_t* copy = cairo_region_copy(R(other.region_));
        cairo_region_destroy(R(region_));
        region_ = copy;
    }
    return *this;
}

Region::~Region() {
    cairo_region_destroy(R(region_));
}

void Region::SetRect(const Rect& rect) {
    *this = Region(rect);
}

void Region::Union(const Region& other) {
    cairo_region_union(R(region_), R(other.region_));
}

void Region::Intersect(const Region& other) {
    cairo_region_intersect(R(region_), R(other.region_));
}

void Region::Subtract(const Region& other) {
    cairo_region_subtract(R(region_), R(other.region_));
}

void Region::Offset(int dx, int dy) {
    cairo_region_translate(R(region_), dx, dy);
}

bool Region::Contains(int x, int y) const {
    return cairo_region_contains_point(R(region_), x, y) != 0;
}

bool Region::IsEmpty() const {
    return cairo_region_is_empty(R(region_)) != 0;
}

// The smallest rectangle around all parts, gaps included: parts {0,0,2,2} and {5,5,7,9} give
// {0,0,7,9}. A point inside the box may therefore still be outside the region, and callers that
// clip by it must also ask Contains.
Rect Region::Box() const {
    if (IsEmpty()) return {};
    cairo_rectangle_int_t r;
    cairo_region_get_extents(R(region_), &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Cairo keeps x, y, width and height; the result has exclusive right and bottom edges instead. The
// rectangles do not overlap, and an empty region gives an empty list.
std::vector<Rect> Region::Rectangles() const {
    std::vector<Rect> out;
    const int n = cairo_region_num_rectangles(R(region_));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(R(region_), i, &r);
        out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return out;
}

// Compares the area covered, not the way it was put together from rectangles.
bool Region::operator==(const Region& other) const {
    return cairo_region_equal(R(region_), R(other.region_)) != 0;
}

// ---- Fonts ----

class FontObject {
public:
    // Sets up the pango description in three steps that depend on each other: a first size is set
    // and measured, the size is corrected to the wanted cell height, and only then is the letter
    // width compared with the one asked for. Measure and NaturalLetterWidth lock the pango mutex
    // themselves, so no font may be created while that mutex is held.
    explicit FontObject(const LogFont& s) : spec(s) {
        description = pango_font_description_new();
        const std::string family =
            ToUtf8(SubstituteFace(spec.faceName.empty() ? SystemFontName() : spec.faceName));
        pango_font_description_set_family(description, family.c_str());
        // Only two weights are used: 600 and above is bold, anything below is normal.
        // ResolveFontFile draws the line at the same value, so the file it names fits the font
        // drawn here.
        pango_font_description_set_weight(description,
                                          spec.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(description, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // The cell height (ascent plus descent) is what is asked for; pango sizes by the em square.
        const int cell = static_cast<int>(
            std::clamp<std::int64_t>(std::abs(static_cast<std::int64_t>(spec.height)), 1, kMaxFontHeight));
        // The sign of the height is ignored and 0 becomes a cell of 1 pixel. The absolute value is
        // taken in 64 bits because the most negative 32-bit number has no positive counterpart in
        // 32 bits.
        pango_font_description_set_absolute_size(description, cell * PANGO_SCALE);
        Measure();
        const int measured = metrics.ascent + metrics.descent;
        if (measured > 0 && measured != cell) {
            // Font metrics grow in proportion to the size, so the size is multiplied by wanted
            // over measured. A cell of 16 that measures 19 gets 16 * 16 / 19 = 13.47, which brings
            // ascent plus descent back to about 16. Rounding can leave a pixel of difference, so
            // the metrics are measured again.
            const double em = static_cast<double>(cell) * cell / measured;
            pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
            Measure();
        }
        // A width asked for scales the glyphs horizontally until the Latin letters average that width.
        if (spec.width > 0) {
            const double natural = NaturalLetterWidth();
            if (natural > 0) {
                // A width of 4 with letters that average 8 pixels gives a scale of 0.5. The
                // reported average width is then the one asked for, not the measured one.
                xScale = std::min<double>(spec.width, kMaxFontHeight) / natural;
                metrics.averageCharWidth = std::min(spec.width, kMaxFontHeight);
            }
        }
    }
    ~FontObject() { pango_font_description_free(description); }
    // The description is a raw pointer freed by the destructor; a copied object would free it
    // twice.
    FontObject(const FontObject&) = delete;
    FontObject& operator=(const FontObject&) = delete;

    void Measure();
    double NaturalLetterWidth() const;

    LogFont spec;
    PangoFontDescription* description;
    TextMetrics metrics;
    // Horizontal stretch that pango knows nothing about. GetTextExtent multiplies its widths by it
    // and TextOut scales the cairo context, and the two must agree or backgrounds and alignment no
    // longer fit the glyphs.
    double xScale = 1.0;
};

namespace {

// Guards the shared measuring context and the layouts made from it. It is not recursive: locking
// it twice on one thread would hang.
std::mutex& PangoMutex() {
    static std::mutex m;
    return m;
}

// One context made on first use and kept for the life of the process. Callers hold PangoMutex
// while they use it. TextOut sets the same 96 dpi on its own context so that measured and drawn
// text match.
PangoContext* MeasureContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        pango_cairo_context_set_resolution(c, 96.0);
        return c;
    }();
    return context;
}

// The font is created on first use, which locks PangoMutex, so this must not be called with that
// mutex held.
Font DefaultFont() {
    static Font font = CreateFont(LogFont{});
    return font;
}

void ApplyUnderline(PangoLayout* layout, const FontObject& font) {
    if (!font.spec.underline) return;
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so the one from creation is given back here.
    pango_attr_list_unref(attrs);
}

// Text is one line: line breaks and other control characters are shown, not followed.
PangoLayout* MakeLayout(PangoContext* context, const FontObject& font, const std::string& text) {
    // The caller owns the layout and releases it with g_object_unref. A layout made from
    // MeasureContext must be created, used and released under PangoMutex.
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, font.description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    ApplyUnderline(layout, font);
    return layout;
}

} // namespace

void FontObject::Measure() {
    std::lock_guard lock(PangoMutex());
    PangoFontMetrics* m = pango_context_get_metrics(MeasureContext(), description, nullptr);
    // Pango counts in units of 1/PANGO_SCALE pixel; adding half a unit before the division rounds
    // to the nearest pixel. With a scale of 1024, an ascent of 14.6 pixels is 14950 units and
    // becomes 15 rather than 14.
    metrics.ascent = (pango_font_metrics_get_ascent(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    metrics.descent = (pango_font_metrics_get_descent(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    metrics.height = metrics.ascent + metrics.descent;
    metrics.averageCharWidth =
        (pango_font_metrics_get_approximate_char_width(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    pango_font_metrics_unref(m);
}

double FontObject::NaturalLetterWidth() const {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::lock_guard lock(PangoMutex());
    PangoLayout* layout = MakeLayout(MeasureContext(), *this, kLetters);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    // The string holds 52 letters, so a line of 416 pixels gives an average of 8. The stretch
    // xScale plays no part, as it is applied outside pango.
    return w / 52.0;
}

Font CreateFont(const LogFont& spec) {
    return std::make_shared<const FontObject>(spec);
}

// The reference points into the font object, so it is valid only as long as the font is. For a
// null font it is the default font's description, which stays for the life of the process.
const LogFont& GetLogFont(const Font& font) {
    return font ? font->spec : DefaultFont()->spec;
}

std::u16string SystemFontName() {
    return u"DejaVu Sans";
}

namespace {

// The standard Chinese face and the installed faces that stand in for it, best first.
constexpr const char16_t* kSongFace = u"宋体";
// The order matters: SongStandIn takes the first name that is installed.
constexpr const char* kSongStandIns[] = {"WenQuanYi Zen Hei", "WenQuanYi Zen Hei Sharp",
                                         "WenQuanYi Zen Hei Mono"};

// Builds one entry per family name. Several fonts (regular, bold and so on) usually share a
// family, and the first one met decides the flags. Going through the map also sorts the result by
// the UTF-8 bytes of the name, an order EnumerateFontFamilyInfo relies on.
std::vector<FontFamilyInfo> ListFamilies() {
    std::vector<FontFamilyInfo> out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_FONTFORMAT, FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, FontFamilyInfo> families;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* family = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
            // Strings and character sets read from a pattern belong to it, so the name is copied
            // before the font set is destroyed below.
            const std::string name = reinterpret_cast<const char*>(family);
            if (families.count(name)) continue;
            FontFamilyInfo info;
            info.name = FromUtf8(name);
            FcBool scalable = FcTrue;
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch) info.scalable = scalable;
            FcChar8* format = nullptr;
            if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format) {
                const std::string f = reinterpret_cast<const char*>(format);
                info.trueType = f == "TrueType" || f == "CFF";
            }
            FcCharSet* chars = nullptr;
            // A family counts as a symbol font when its character set lacks 'A' or 'a'. Without a
            // character set the flag keeps its default.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars)
                info.symbol = !FcCharSetHasChar(chars, 'A') || !FcCharSetHasChar(chars, 'a');
            families.emplace(name, std::move(info));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (auto& [name, info] : families)
        out.push_back(std::move(info));
    return out;
}

// The list is read once and never changed, so fonts installed later are not seen, and pointers
// into it such as those from SongStandIn stay valid.
const std::vector<FontFamilyInfo>& InstalledFamilies() {
    static const std::vector<FontFamilyInfo> families = ListFamilies();
    return families;
}

// The installed stand-in for the standard Chinese face, or none.
const FontFamilyInfo* SongStandIn() {
    for (const char* name : kSongStandIns)
        for (const FontFamilyInfo& f : InstalledFamilies())
            if (f.name == FromUtf8(name)) return &f;
    return nullptr;
}

} // namespace

std::u16string SubstituteFace(const std::u16string& face) {
    if (face != kSongFace) return face;
    for (const FontFamilyInfo& f : InstalledFamilies())
        if (f.name == face) return face;
    const FontFamilyInfo* standIn = SongStandIn();
    return standIn ? standIn->name : face;
}

std::vector<FontFamilyInfo> EnumerateFontFamilyInfo() {
    std::vector<FontFamilyInfo> out = InstalledFamilies();
    const bool listed =
        std::any_of(out.begin(), out.end(), [](const FontFamilyInfo& f) { return f.name == kSongFace; });
    if (const FontFamilyInfo* standIn = SongStandIn(); standIn && !listed) {
        FontFamilyInfo song = *standIn;
        song.name = kSongFace;
        const std::string key = ToUtf8(song.name);
        // The place is found by comparing UTF-8 bytes, the order of the list itself. UTF-16 code
        // units would sort characters beyond the basic plane differently.
        auto at = std::find_if(out.begin(), out.end(),
                               [&](const FontFamilyInfo& f) { return ToUtf8(f.name) > key; });
        out.insert(at, std::move(song));
    }
    return out;
}

std::vector<std::u16string> EnumerateFontFamilies() {
    std::vector<std::u16string> out;
    for (const FontFamilyInfo& f : EnumerateFontFamilyInfo())
        out.push_back(f.name);
    return out;
}

// Asks fontconfig for the nearest match, so a family that is not installed still normally yields
// the file of some other font. The outputs are written only on success; faceIndex tells the faces
// of a collection file apart and is 0 when the match names none.
bool ResolveFontFile(const LogFont& spec, std::string& path, int& faceIndex) {
    const std::string family =
        ToUtf8(SubstituteFace(spec.faceName.empty() ? SystemFontName() : spec.faceName));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, spec.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied: first the configured rules and
    // aliases, then defaults for what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            path = reinterpret_cast<const char*>(file);
            faceIndex = index;
            found = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// ---- DeviceContext ----

namespace {

void SetSource(cairo_t* cr, Color c) {
    cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

// Device coordinates clipped to `clip` (none: the whole surface), logical ones shifted by the window
// origin, and hard pixel edges, as every drawing of a device context has them.
void ApplyClipAndOrigin(cairo_t* cr, const Region* clip, Point origin) {
    if (clip) {
        // The clip is added before the translation because its rectangles are already in device
        // coordinates. An empty region adds no rectangles, and clipping to an empty path shuts out
        // all drawing.
        for (const Rect& r : clip->Rectangles())
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_clip(cr);
    }
    // With an origin of (100, 50), the logical point (110, 60) lands on pixel (10, 10). The code
    // that writes pixels directly makes the same subtraction by hand.
    cairo_translate(cr, -origin.x, -origin.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
}

std::u16string ExpandTabs(std::u16string_view text, int spaces) {
    std::u16string out;
    for (char16_t ch : text) {
        if (ch == u'\t') {
            // Fills up to the next multiple of `spaces`, which must be above 0. With 8, a tab
            // after "ab" adds 6 spaces, and a tab at column 8 adds a full 8. Columns are counted
            // in UTF-16 units.
            const int n = spaces - static_cast<int>(out.size() % spaces);
            out.append(static_cast<std::size_t>(n), u' ');
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace

// The bitmap is borrowed, not owned, and must outlive its use here. It may be null: the size is
// then empty and drawing does nothing.
DeviceContext::DeviceContext(Bitmap* target) : bitmap_(target), font_(DefaultFont()) {}

DeviceContext::~DeviceContext() {
    if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

Size DeviceContext::GetSize() const {
    return bitmap_ ? Size{bitmap_->Width(), bitmap_->Height()} : Size{};
}

// Values of 0 or less fall back to 96. Text is not affected, as its sizes are absolute pixels and
// its layouts are fixed at 96 dpi.
void DeviceContext::SetResolution(int dpiX, int dpiY) {
    dpiX_ = dpiX > 0 ? dpiX : 96;
    dpiY_ = dpiY > 0 ? dpiY : 96;
}

// Like the other setters built on std::exchange, this returns the previous value, so a caller can
// put it back after drawing.
Color DeviceContext::SetTextColor(Color colour) {
    return std::exchange(textColor_, colour);
}

Color DeviceContext::SetBkColor(Color colour) {
    return std::exchange(bkColor_, colour);
}

BackgroundMode DeviceContext::SetBkMode(BackgroundMode mode) {
    return std::exchange(bkMode_, mode);
}

unsigned DeviceContext::SetTextAlign(unsigned align) {
    return std::exchange(textAlign_, align);
}

Font DeviceContext::SelectFont(Font font) {
    // A null font selects the default one. Together with the constructor this keeps font_
    // non-null, which the text functions count on when they read its metrics without a check.
    if (!font) font = DefaultFont();
    return std::exchange(font_, std::move(font));
}

Pen DeviceContext::SelectPen(const Pen& pen) {
    return std::exchange(pen_, pen);
}

Brush DeviceContext::SelectBrush(const Brush& brush) {
    return std::exchange(brush_, brush);
}

Point DeviceContext::SetWindowOrigin(Point origin) {
    return std::exchange(origin_, origin);
}

// Null removes the clip, while an empty region blocks all drawing; hasClip_ is what tells the two
// apart. The region is copied, so the caller may change or drop its own.
void DeviceContext::SelectClipRegion(const Region* region) {
    hasClip_ = region != nullptr;
    clip_ = region ? *region : Region();
}

Point DeviceContext::MoveTo(Point p) {
    return std::exchange(position_, p);
}

// Returns a new cairo context for one drawing, or null without a bitmap or pixels. A context that
// is returned must go to EndCairo. The surface under it is kept between drawings and works
// directly on the bitmap's memory.
void* DeviceContext::BeginCairo() const {
    if (!bitmap_ || bitmap_->IsEmpty()) return nullptr;
    // After a Resize or with another buffer the kept surface would point at old memory or have the
    // wrong size, so it is made anew when address or size differ.
    if (!surface_ || surfacePixels_ != bitmap_->Data() || surfaceWidth_ != bitmap_->Width() ||
        surfaceHeight_ != bitmap_->Height()) {
        if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
        surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap_->Data()),
                                                       CAIRO_FORMAT_ARGB32, bitmap_->Width(),
                                                       bitmap_->Height(), bitmap_->Stride());
        surfacePixels_ = bitmap_->Data();
        surfaceWidth_ = bitmap_->Width();
        surfaceHeight_ = bitmap_->Height();
    }
    cairo_surface_t* surface = static_cast<cairo_surface_t*>(surface_);
    cairo_surface_flush(surface);
    cairo_t* cr = cairo_create(surface);
    ApplyClipAndOrigin(cr, hasClip_ ? &clip_ : nullptr, origin_);
    return cr;
}

void DeviceContext::EndCairo(void* p) const {
    cairo_t* cr = static_cast<cairo_t*>(p);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

int DeviceContext::SetROP2(int mode) {
    // Two modes are kept: inversion and plain copying. Any other mode is stored as R2_COPYPEN, and
    // that is also what a later call returns as the previous mode. PaintFigure is where the mode
    // takes effect.
    return std::exchange(rop2_, mode == R2_NOT ? R2_NOT : R2_COPYPEN);
}

namespace {

cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}

// The pen's stroke: width 1 draws the style's dashes with square ends; wider pens are solid with round ends
// and joins.
void ApplyPen(cairo_t* cr, const Pen& pen) {
    const int w = std::max(pen.width, 1);
    cairo_set_line_width(cr, w);
    if (w > 1) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        return;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Lengths in pixels, drawn and skipped by turns: a dash is 18 on and 6 off, dash-dot is 9 on,
    // 6 off, 3 on, 6 off. Styles without a case here stay solid.
    static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6};
    switch (pen.style) {
    case PenStyle::Dash:
        cairo_set_dash(cr, kDash, 2, 0);
        break;
    case PenStyle::Dot:
        cairo_set_dash(cr, kDot, 2, 0);
        break;
    case PenStyle::DashDot:
        cairo_set_dash(cr, kDashDot, 4, 0);
        break;
    default:
        break;
    }
}

// Odd pen widths are drawn on pixel centres, even ones on pixel edges.
double PenOffset(const Pen& pen) {
    // A line of width 1 at x = 10 is centred on 10.5 and covers exactly pixel 10. One of width 2
    // is centred on 10 and covers pixels 9 and 10.
    return std::max(pen.width, 1) % 2 == 1 ? 0.5 : 0.0;
}

} // namespace

// An empty figure stands for no fill or no outline, and a null brush or pen has the same effect.
// The fill is painted first so that the outline lies on top. Each callback builds its path anew,
// since cairo_fill clears the current one.
void DeviceContext::PaintFigure(const Figure& fillPath, const Figure& strokePath) {
    const bool fill = fillPath && brush_.style != BrushStyle::Null;
    const bool stroke = strokePath && pen_.style != PenStyle::Null;
    if (!fill && !stroke) return;
    cairo_t* cr = C(BeginCairo());
    if (!cr) return;
    if (rop2_ != R2_NOT) {
        if (fill) {
            fillPath(cr);
            SetSource(cr, brush_.color);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        if (stroke) {
            strokePath(cr);
            SetSource(cr, pen_.color);
            ApplyPen(cr, pen_);
            cairo_stroke(cr);
        }
        EndCairo(cr);
        return;
    }
    // Inversion draws nothing through this context. BeginCairo was still needed: it reports a
    // missing bitmap and flushes the surface before the pixels are changed directly.
    cairo_destroy(cr);
    // Inversion: the coverage of fill and outline goes into one mask, and every covered pixel is inverted
    // once.
    const int width = bitmap_->Width(), height = bitmap_->Height();
    // A new image surface starts out zeroed, so what is nonzero afterwards was covered by the fill
    // or the outline. Inverting them one after the other would flip the pixels they share back to
    // their old colour.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* m = cairo_create(mask);
    ApplyClipAndOrigin(m, hasClip_ ? &clip_ : nullptr, origin_);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](double a, double b, double c, double d) {
        x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
    };
    double a, b, c, d;
    if (fill) {
        fillPath(m);
        cairo_set_fill_rule(m, CAIRO_FILL_RULE_EVEN_ODD);
        // The extents must be taken before cairo_fill, which clears the path. They are in logical
        // coordinates and ignore the clip; the clip already shaped the mask itself.
        cairo_fill_extents(m, &a, &b, &c, &d);
        grow(a, b, c, d);
        cairo_fill(m);
    }
    if (stroke) {
        strokePath(m);
        ApplyPen(m, pen_);
        cairo_stroke_extents(m, &a, &b, &c, &d);
        grow(a, b, c, d);
        cairo_stroke(m);
    }
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const unsigned char* coverage = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi)));
    };
    // Only the part of the mask near the figure is scanned. The logical extents are moved by the
    // origin, widened by a pixel on each side and cut to the bitmap: x0 = 10.5 with origin 3 gives
    // 10 - 3 - 1 = 6. At least one figure was drawn, so the starting values of 1e300 have been
    // replaced.
    const int left = clampTo(std::floor(x0) - origin_.x - 1, width),
              right = clampTo(std::ceil(x1) - origin_.x + 1, width);
    const int top = clampTo(std::floor(y0) - origin_.y - 1, height),
              bottom = clampTo(std::ceil(y1) - origin_.y + 1, height);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = bitmap_->Row(y);
        const unsigned char* cov = coverage + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = left; x < right; ++x)
            if (cov[x]) row[x] ^= 0x00FFFFFFu;
    }
    cairo_surface_destroy(mask);
    PixelsWritten();
}

void DeviceContext::LineTo(Point p) {
    const Point from = position_;
    // The position moves even when nothing can be drawn. A line of no length is skipped, since a
    // wide pen with round ends would otherwise leave a dot.
    position_ = p;
    if (from == p) return;
    const double half = PenOffset(pen_);
    PaintFigure({}, [&](void* cr) {
        cairo_move_to(C(cr), from.x + half, from.y + half);
        cairo_line_to(C(cr), p.x + half, p.y + half);
    });
}

// Takes the colour directly and ignores brush, pen and drawing mode; clip and origin still apply.
void DeviceContext::FillRect(const Rect& rect, Color colour) {
    if (rect.IsEmpty()) return;
    cairo_t* cr = C(BeginCairo());
    if (!cr) return;
    SetSource(cr, colour);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    EndCairo(cr);
}

void DeviceContext::Rectangle(const Rect& rect) {
    if (rect.IsEmpty()) return;
    // The fill covers the whole rectangle, the outline runs along its inside edge.
    PaintFigure([&](void* cr) { cairo_rectangle(C(cr), rect.left, rect.top, rect.Width(), rect.Height()); },
                [&](void* cr) {
                    // For a rectangle from 0 to 10 the path runs from 0.5 to 9.5, so a pen of
                    // width 1 covers pixels 0 and 9 and stays inside the exclusive right edge.
                    cairo_rectangle(C(cr), rect.left + 0.5, rect.top + 0.5, rect.Width() - 1,
                                    rect.Height() - 1);
                });
}

void DeviceContext::Ellipse(const Rect& rect) {
    if (rect.IsEmpty()) return;
    const Figure path = [&](void* p) {
        cairo_t* cr = C(p);
        // The unit circle is stretched to the rectangle: 10 by 6 gives radii 5 and 3. The scale is
        // undone before PaintFigure strokes, or the pen would be stretched as well; the path
        // itself is kept. Empty rectangles were refused above because cairo cannot work with a
        // scale of 0.
        cairo_save(cr);
        cairo_translate(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
        cairo_scale(cr, rect.Width() / 2.0, rect.Height() / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    PaintFigure(path, path);
}

void DeviceContext::RoundRect(const Rect& rect, int cornerWidth, int cornerHeight) {
    if (rect.IsEmpty()) return;
    // The arguments are the full width and height of the corner ellipse, so 8 gives a radius of 4.
    // They are limited to the rectangle's own sides.
    const double rx = std::clamp(cornerWidth, 0, rect.Width()) / 2.0;
    const double ry = std::clamp(cornerHeight, 0, rect.Height()) / 2.0;
    const Figure path = [&](void* p) {
        cairo_t* cr = C(p);
        const double l = rect.left + 0.5, t = rect.top + 0.5, r = rect.right - 0.5, b = rect.bottom - 0.5;
        // Without a radius there is nothing to round, and scaling by 0 would put the cairo context
        // into an error state.
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, l, t, r - l, b - t);
            return;
        }
        struct Corner {
            double cx, cy, from;
        };
        // The corners go clockwise from the top right, each with the angle its quarter arc starts
        // at. With y pointing down, -pi/2 is the top. Cairo joins each arc to the end of the one
        // before with a straight line, which draws the sides, so the order matters.
        const Corner corners[] = {{r - rx, t + ry, -M_PI / 2},
                                  {r - rx, b - ry, 0},
                                  {l + rx, b - ry, M_PI / 2},
                                  {l + rx, t + ry, M_PI}};
        // Starts without a current point, so that no line leads from an earlier path to the first
        // arc.
        cairo_new_sub_path(cr);
        for (const Corner& c : corners) {
            cairo_save(cr);
            cairo_translate(cr, c.cx, c.cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, c.from, c.from + M_PI / 2);
            cairo_restore(cr);
        }
        cairo_close_path(cr);
    };
    PaintFigure(path, path);
}

// The last point is joined to the first. PaintFigure fills by the even-odd rule, so areas that a
// self-crossing outline encloses twice stay unfilled.
void DeviceContext::Polygon(const Point* points, std::size_t count) {
    if (!points || count < 2) return;
    const double half = PenOffset(pen_);
    const Figure path = [&](void* cr) {
        cairo_move_to(C(cr), points[0].x + half, points[0].y + half);
        for (std::size_t i = 1; i < count; ++i)
            cairo_line_to(C(cr), points[i].x + half, points[i].y + half);
        cairo_close_path(C(cr));
    };
    PaintFigure(path, path);
}

// Passes no fill, does not close the line and leaves the current position alone.
void DeviceContext::Polyline(const Point* points, std::size_t count) {
    if (!points || count < 2) return;
    const double half = PenOffset(pen_);
    PaintFigure({}, [&](void* cr) {
        cairo_move_to(C(cr), points[0].x + half, points[0].y + half);
        for (std::size_t i = 1; i < count; ++i)
            cairo_line_to(C(cr), points[i].x + half, points[i].y + half);
    });
}

// ---- Pixels ----

Rect DeviceContext::DrawableBox() const {
    if (!bitmap_) return {};
    Rect box{0, 0, bitmap_->Width(), bitmap_->Height()};
    if (hasClip_) {
        const Rect c = clip_.Box();
        box = {std::max(box.left, c.left), std::max(box.top, c.top), std::min(box.right, c.right),
               std::min(box.bottom, c.bottom)};
    }
    return box;
}

bool DeviceContext::Drawable(int x, int y) const {
    if (!bitmap_ || x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height()) return false;
    return !hasClip_ || clip_.Contains(x, y);
}

// To be called after the pixels were changed through Row, so that cairo does not rely on what it
// knew of the surface before.
void DeviceContext::PixelsWritten() const {
    if (surface_) cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

Color DeviceContext::GetPixel(Point p) const {
    const int x = p.x - origin_.x, y = p.y - origin_.y;
    if (!Drawable(x, y)) return CLR_INVALID;
    return bitmap_->GetPixel(x, y);
}

// Works on the area connected to the start point over its four sides. Surface fills while pixels
// have `colour`, the other type fills until it meets `colour`. It fails when the start lies
// outside the drawable part or does not belong to such an area; with a null brush it succeeds
// without painting.
bool DeviceContext::ExtFloodFill(Point p, Color colour, FloodFill type) {
    const int sx = p.x - origin_.x, sy = p.y - origin_.y;
    if (!Drawable(sx, sy)) return false;
    const std::uint32_t target = ToPixel(colour) & 0x00FFFFFFu;
    auto inside = [&](int x, int y) {
        const bool same = (bitmap_->Row(y)[x] & 0x00FFFFFFu) == target;
        return type == FloodFill::Surface ? same : !same;
    };
    if (!inside(sx, sy)) return false;
    if (brush_.style == BrushStyle::Null) return true;
    const std::uint32_t paint = ToPixel(brush_.color);
    // The area is found first and painted afterwards, so a brush of the area's own colour ends too.
    const int w = bitmap_->Width(), h = bitmap_->Height();
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto at = [&](int x, int y) -> std::uint8_t& { return seen[static_cast<std::size_t>(y) * w + x]; };
    std::vector<Point> stack{{sx, sy}};
    while (!stack.empty()) {
        const Point q = stack.back();
        stack.pop_back();
        // The same run can be pushed from the row above and from the row below, so a point may
        // already be done when its turn comes.
        if (at(q.x, q.y)) continue;
        // One run of the row, then the rows above and below it.
        int l = q.x, r = q.x;
        // Drawable comes before `inside` because the latter reads the row without a bounds check.
        while (l > 0 && !at(l - 1, q.y) && Drawable(l - 1, q.y) && inside(l - 1, q.y))
            --l;
        while (r + 1 < w && !at(r + 1, q.y) && Drawable(r + 1, q.y) && inside(r + 1, q.y))
            ++r;
        for (int x = l; x <= r; ++x)
            at(x, q.y) = 1;
        for (int dy : {-1, 1}) {
            const int y = q.y + dy;
            if (y < 0 || y >= h) continue;
            bool inRun = false;
            for (int x = l; x <= r; ++x) {
                // One point is pushed for each open stretch of the neighbouring row, not one per
                // pixel: open, open, blocked, open pushes two points. When a point is taken up,
                // its run is widened again and may reach beyond l and r.
                const bool open = !at(x, y) && Drawable(x, y) && inside(x, y);
                if (open && !inRun) stack.push_back({x, y});
                inRun = open;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = bitmap_->Row(y);
        for (int x = 0; x < w; ++x)
            if (at(x, y)) row[x] = paint;
    }
    PixelsWritten();
    return true;
}

// Handles five raster operations and returns false for others. The rectangle is logical and is cut
// to the drawable box, so an empty one changes nothing and still succeeds.
bool DeviceContext::PatBlt(const Rect& rect, std::uint32_t rop) {
    if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS)
        return false;
    if (!bitmap_) return false;
    const Rect box = DrawableBox();
    const int left = std::max(rect.left - origin_.x, box.left),
              right = std::min(rect.right - origin_.x, box.right);
    const int top = std::max(rect.top - origin_.y, box.top),
              bottom = std::min(rect.bottom - origin_.y, box.bottom);
    const bool noBrush = brush_.style == BrushStyle::Null;
    // A null brush leaves nothing to paint for the two operations that use the pattern. The other
    // three do not look at the brush.
    if ((rop == PATCOPY || rop == PATINVERT) && noBrush) return true;
    const std::uint32_t pattern = ToPixel(brush_.color) & 0x00FFFFFFu;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = bitmap_->Row(y);
        for (int x = left; x < right; ++x) {
            if (hasClip_ && !clip_.Contains(x, y)) continue;
            std::uint32_t& px = row[x];
            switch (rop) {
            case PATCOPY:
                px = 0xFF000000u | pattern;
                break;
            case PATINVERT:
                // The pattern's top byte is 0, so the exclusive-or leaves the alpha byte alone,
                // and a second call with the same brush restores the picture.
                px ^= pattern;
                break;
            case DSTINVERT:
                px ^= 0x00FFFFFFu;
                break;
            case BLACKNESS:
                px = 0xFF000000u;
                break;
            default:
                px = 0xFFFFFFFFu;
                break;
            }
        }
    }
    PixelsWritten();
    return true;
}

// A source rectangle of the destination's size makes the ratio in StretchBlt 1, so pixels are
// copied one to one.
bool DeviceContext::BitBlt(const Rect& destination, const DeviceContext& source, Point sourceOrigin) {
    return StretchBlt(destination, source,
                      {sourceOrigin.x, sourceOrigin.y, sourceOrigin.x + destination.Width(),
                       sourceOrigin.y + destination.Height()});
}

bool DeviceContext::StretchBlt(const Rect& destination, const DeviceContext& source, const Rect& sourceRect) {
    if (!bitmap_ || !source.bitmap_) return false;
    const std::int64_t dw = destination.Width(), dh = destination.Height();
    const std::int64_t sw = sourceRect.Width(), sh = sourceRect.Height();
    // Negative sizes are refused rather than mirrored. A destination with a side of 0 counts as
    // success, as there is nothing to paint; an empty source with a real destination fails.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return dw == 0 || dh == 0;
    // The source pixels are read before any is written, so a context may copy onto itself.
    const Bitmap& from = *source.bitmap_;
    std::vector<int> columns(static_cast<std::size_t>(dw));
    // Nearest-pixel scaling, rounded down: 2 source columns over 4 give 0, 0, 1, 1, and 4 over 2
    // give 0, 2. The product is taken in 64 bits so that large sides do not overflow. Rows follow
    // the same rule below.
    for (std::int64_t i = 0; i < dw; ++i)
        columns[static_cast<std::size_t>(i)] =
            static_cast<int>(sourceRect.left - source.origin_.x + i * sw / dw);
    const Rect box = DrawableBox();
    const int x0 = std::max<std::int64_t>(destination.left - origin_.x, box.left);
    const int x1 = std::min<std::int64_t>(destination.right - origin_.x, box.right);
    std::vector<std::uint32_t> line;
    Bitmap copy;
    const Bitmap* src = &from;
    // Bitmaps are compared, not contexts, so two contexts over one bitmap are covered as well.
    // Without the copy, an overlapping move would read pixels it has already overwritten.
    if (&from == bitmap_) {
        copy = from;
        src = &copy;
    }
    for (std::int64_t j = 0; j < dh; ++j) {
        const int y = static_cast<int>(destination.top - origin_.y + j);
        if (y < box.top || y >= box.bottom) continue;
        const int sy = static_cast<int>(sourceRect.top - source.origin_.y + j * sh / dh);
        std::uint32_t* row = bitmap_->Row(y);
        for (int x = x0; x < x1; ++x) {
            if (hasClip_ && !clip_.Contains(x, y)) continue;
            // The table starts at the destination's left edge, not at the clipped x0, so a clipped
            // copy keeps its alignment.
            const int sx = columns[static_cast<std::size_t>(x - (destination.left - origin_.x))];
            // Destination pixels that fall outside the source bitmap turn black. The source
            // context's clip is not consulted.
            if (sx < 0 || sy < 0 || sx >= src->Width() || sy >= src->Height()) {
                row[x] = 0xFF000000u;
                continue;
            }
            row[x] = src->Row(sy)[sx] | 0xFF000000u;
        }
    }
    PixelsWritten();
    return true;
}

// The height is the font's cell height, whatever the text, so an empty string has width 0 but a
// full height. Pango's width is multiplied by the font's stretch: 100 pixels at 0.5 give 50. Locks
// PangoMutex.
Size DeviceContext::GetTextExtent(std::u16string_view text, bool expandTabs) const {
    if (text.empty()) return {0, font_->metrics.height};
    const std::string utf8 = ToUtf8(expandTabs ? ExpandTabs(text, 8) : std::u16string(text));
    std::lock_guard lock(PangoMutex());
    PangoLayout* layout = MakeLayout(MeasureContext(), *font_, utf8);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return {static_cast<int>(std::lround(w * font_->xScale)), font_->metrics.height};
}

TextMetrics DeviceContext::GetTextMetrics() const {
    return font_->metrics;
}

void DeviceContext::TextOut(Point p, std::u16string_view text) {
    const bool updateCP = (textAlign_ & kAlignUpdateCP) != 0;
    if (updateCP) p = position_;
    // Measured before the lock below is taken, because GetTextExtent locks the same mutex.
    const Size extent = GetTextExtent(text);
    // The current position moves right by the text's width whatever the alignment, and even when
    // there is no bitmap to draw on.
    if (updateCP) position_.x += extent.cx;
    if (text.empty()) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    const std::string utf8 = ToUtf8(text);
    double x = p.x, y = p.y;
    // Two bits form one field, so they are masked and compared as a whole, not tested one by one.
    // Values not matched below keep p.x as the left edge; the vertical field works the same way
    // with p.y as the top.
    const unsigned horizontal = textAlign_ & 6u;
    if (horizontal == kAlignCenter)
        x -= extent.cx / 2.0;
    else if (horizontal == kAlignRight)
        x -= extent.cx;
    const unsigned vertical = textAlign_ & 24u;
    if (vertical == kAlignBaseline)
        y -= font_->metrics.ascent;
    else if (vertical == kAlignBottom)
        y -= font_->metrics.height;
    std::lock_guard lock(PangoMutex());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // This layout has its own pango context, so the resolution of the measuring context is
    // repeated and the layout is told of the change. The settings that follow match those of
    // MakeLayout; if they drift apart, drawn text no longer fits its measured extent.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96.0);
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font_->description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    ApplyUnderline(layout, *font_);
    // Place the layout so that its first baseline lies at the font's ascent below y.
    const double layoutBaseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    // Characters taken from another font can move the layout's baseline. With an ascent of 15 and
    // a layout baseline of 14 the layout starts 1 pixel below y, so texts in one font share a
    // baseline.
    const double top = y + font_->metrics.ascent - layoutBaseline;
    if (bkMode_ == BackgroundMode::Opaque) {
        SetSource(cr, bkColor_);
        cairo_rectangle(cr, x, y, extent.cx, extent.cy);
        cairo_fill(cr);
    }
    // Smoothing is switched on only after the background box, which keeps its hard pixel edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(cr, textColor_);
    // Moving first and scaling second stretches the glyphs from their left edge. The other way
    // round the position would be scaled too: x = 100 at 0.5 would land on 50.
    cairo_translate(cr, x, top);
    cairo_scale(cr, font_->xScale, 1.0);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    EndCairo(cr);
}

} // namespace compat::gdi
