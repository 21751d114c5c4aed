#include "compat/gdi/Gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

#include "compat/text/Text.h"

namespace compat::gdi {

using compat::text::FromUtf8;
using compat::text::ToUtf8;

// ---- Bitmap ----

namespace {

std::uint32_t ToPixel(Color c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(c)) << 16) |
           (static_cast<std::uint32_t>(GreenOf(c)) << 8) | BlueOf(c);
}

Color FromPixel(std::uint32_t p) {
    return MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace

Bitmap::Bitmap(int width, int height, Color fill) {
    Resize(width, height, fill);
}

void Bitmap::Resize(int width, int height, Color fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), ToPixel(fill));
}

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

cairo_region_t* R(void* p) { return static_cast<cairo_region_t*>(p); }

cairo_rectangle_int_t ToCairo(const Rect& r) {
    return {r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0)};
}

} // namespace

Region::Region() : region_(cairo_region_create()) {}

Region::Region(const Rect& rect) : region_(nullptr) {
    const cairo_rectangle_int_t r = ToCairo(rect);
    region_ = (r.width > 0 && r.height > 0) ? cairo_region_create_rectangle(&r) : cairo_region_create();
}

Region::Region(const Region& other) : region_(cairo_region_copy(R(other.region_))) {}

Region& Region::operator=(const Region& other) {
    if (this != &other) {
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

Rect Region::Box() const {
    if (IsEmpty()) return {};
    cairo_rectangle_int_t r;
    cairo_region_get_extents(R(region_), &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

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

bool Region::operator==(const Region& other) const {
    return cairo_region_equal(R(region_), R(other.region_)) != 0;
}

// ---- Fonts ----

class FontObject {
public:
    explicit FontObject(const LogFont& s) : spec(s) {
        description = pango_font_description_new();
        const std::string family = ToUtf8(spec.faceName.empty() ? SystemFontName() : spec.faceName);
        pango_font_description_set_family(description, family.c_str());
        pango_font_description_set_weight(description, spec.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(description, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // The cell height (ascent plus descent) is what is asked for; pango sizes by the em square.
        const int cell = std::max(std::abs(spec.height), 1);
        pango_font_description_set_absolute_size(description, cell * PANGO_SCALE);
        Measure();
        const int measured = metrics.ascent + metrics.descent;
        if (measured > 0 && measured != cell) {
            const double em = static_cast<double>(cell) * cell / measured;
            pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
            Measure();
        }
    }
    ~FontObject() { pango_font_description_free(description); }
    FontObject(const FontObject&) = delete;
    FontObject& operator=(const FontObject&) = delete;

    void Measure();

    LogFont spec;
    PangoFontDescription* description;
    TextMetrics metrics;
};

namespace {

std::mutex& PangoMutex() {
    static std::mutex m;
    return m;
}

PangoContext* MeasureContext() {
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        pango_cairo_context_set_resolution(c, 96.0);
        return c;
    }();
    return context;
}

Font DefaultFont() {
    static Font font = CreateFont(LogFont{});
    return font;
}

PangoLayout* MakeLayout(PangoContext* context, const FontObject& font, const std::string& text) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font.description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (font.spec.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

} // namespace

void FontObject::Measure() {
    std::lock_guard lock(PangoMutex());
    PangoFontMetrics* m = pango_context_get_metrics(MeasureContext(), description, nullptr);
    metrics.ascent = (pango_font_metrics_get_ascent(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    metrics.descent = (pango_font_metrics_get_descent(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    metrics.height = metrics.ascent + metrics.descent;
    metrics.averageCharWidth = (pango_font_metrics_get_approximate_char_width(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    pango_font_metrics_unref(m);
}

Font CreateFont(const LogFont& spec) {
    return std::make_shared<const FontObject>(spec);
}

const LogFont& GetLogFont(const Font& font) {
    return font ? font->spec : DefaultFont()->spec;
}

std::u16string SystemFontName() {
    return u"DejaVu Sans";
}

std::vector<std::u16string> EnumerateFontFamilies() {
    std::vector<std::u16string> out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::set<std::string> names;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (const std::string& name : names) out.push_back(FromUtf8(name));
    return out;
}

bool ResolveFontFile(const LogFont& spec, std::string& path, int& faceIndex) {
    const std::string family = ToUtf8(spec.faceName.empty() ? SystemFontName() : spec.faceName);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, spec.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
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

std::u16string ExpandTabs(std::u16string_view text, int spaces) {
    std::u16string out;
    for (char16_t ch : text) {
        if (ch == u'\t') {
            const int n = spaces - static_cast<int>(out.size() % spaces);
            out.append(static_cast<std::size_t>(n), u' ');
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace

DeviceContext::DeviceContext(Bitmap* target) : bitmap_(target), font_(DefaultFont()) {}

DeviceContext::~DeviceContext() {
    if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

Size DeviceContext::GetSize() const {
    return bitmap_ ? Size{bitmap_->Width(), bitmap_->Height()} : Size{};
}

void DeviceContext::SetResolution(int dpiX, int dpiY) {
    dpiX_ = dpiX > 0 ? dpiX : 96;
    dpiY_ = dpiY > 0 ? dpiY : 96;
}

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

void DeviceContext::SelectClipRegion(const Region* region) {
    hasClip_ = region != nullptr;
    clip_ = region ? *region : Region();
}

Point DeviceContext::MoveTo(Point p) {
    return std::exchange(position_, p);
}

void* DeviceContext::BeginCairo() const {
    if (!bitmap_ || bitmap_->IsEmpty()) return nullptr;
    if (!surface_ || surfacePixels_ != bitmap_->Data() || surfaceWidth_ != bitmap_->Width() ||
        surfaceHeight_ != bitmap_->Height()) {
        if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
        surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap_->Data()),
                                                       CAIRO_FORMAT_ARGB32, bitmap_->Width(), bitmap_->Height(),
                                                       bitmap_->Stride());
        surfacePixels_ = bitmap_->Data();
        surfaceWidth_ = bitmap_->Width();
        surfaceHeight_ = bitmap_->Height();
    }
    cairo_surface_t* surface = static_cast<cairo_surface_t*>(surface_);
    cairo_surface_flush(surface);
    cairo_t* cr = cairo_create(surface);
    if (hasClip_) {
        for (const Rect& r : clip_.Rectangles()) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_clip(cr);
    }
    cairo_translate(cr, -origin_.x, -origin_.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

void DeviceContext::EndCairo(void* p) const {
    cairo_t* cr = static_cast<cairo_t*>(p);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

void DeviceContext::LineTo(Point p) {
    const Point from = position_;
    position_ = p;
    if (pen_.style == PenStyle::Null) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    const double w = std::max(pen_.width, 1);
    const double half = std::fmod(w, 2.0) == 1.0 ? 0.5 : 0.0;
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    SetSource(cr, pen_.color);
    cairo_move_to(cr, from.x + half, from.y + half);
    cairo_line_to(cr, p.x + half, p.y + half);
    cairo_stroke(cr);
    EndCairo(cr);
}

void DeviceContext::FillRect(const Rect& rect, Color colour) {
    if (rect.IsEmpty()) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    SetSource(cr, colour);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    EndCairo(cr);
}

void DeviceContext::Rectangle(const Rect& rect) {
    if (rect.IsEmpty()) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    if (brush_.style != BrushStyle::Null) {
        SetSource(cr, brush_.color);
        cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_fill(cr);
    }
    if (pen_.style != PenStyle::Null) {
        SetSource(cr, pen_.color);
        cairo_set_line_width(cr, std::max(pen_.width, 1));
        cairo_rectangle(cr, rect.left + 0.5, rect.top + 0.5, rect.Width() - 1, rect.Height() - 1);
        cairo_stroke(cr);
    }
    EndCairo(cr);
}

void DeviceContext::Ellipse(const Rect& rect) {
    if (rect.IsEmpty()) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    cairo_save(cr);
    cairo_translate(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    cairo_scale(cr, rect.Width() / 2.0, rect.Height() / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    if (brush_.style != BrushStyle::Null) {
        SetSource(cr, brush_.color);
        cairo_fill_preserve(cr);
    }
    if (pen_.style != PenStyle::Null) {
        SetSource(cr, pen_.color);
        cairo_set_line_width(cr, std::max(pen_.width, 1));
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    EndCairo(cr);
}

Size DeviceContext::GetTextExtent(std::u16string_view text, bool expandTabs) const {
    if (text.empty()) return {0, font_->metrics.height};
    const std::string utf8 = ToUtf8(expandTabs ? ExpandTabs(text, 8) : std::u16string(text));
    std::lock_guard lock(PangoMutex());
    PangoLayout* layout = MakeLayout(MeasureContext(), *font_, utf8);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return {w, font_->metrics.height};
}

TextMetrics DeviceContext::GetTextMetrics() const {
    return font_->metrics;
}

void DeviceContext::TextOut(Point p, std::u16string_view text) {
    const bool updateCP = (textAlign_ & kAlignUpdateCP) != 0;
    if (updateCP) p = position_;
    const Size extent = GetTextExtent(text);
    if (updateCP) position_.x += extent.cx;
    if (text.empty()) return;
    cairo_t* cr = static_cast<cairo_t*>(BeginCairo());
    if (!cr) return;
    const std::string utf8 = ToUtf8(text);
    double x = p.x, y = p.y;
    const unsigned horizontal = textAlign_ & 6u;
    if (horizontal == kAlignCenter) x -= extent.cx / 2.0;
    else if (horizontal == kAlignRight) x -= extent.cx;
    const unsigned vertical = textAlign_ & 24u;
    if (vertical == kAlignBaseline) y -= font_->metrics.ascent;
    else if (vertical == kAlignBottom) y -= font_->metrics.height;
    std::lock_guard lock(PangoMutex());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96.0);
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font_->description);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    // Place the layout so that its first baseline lies at the font's ascent below y.
    const double layoutBaseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    const double top = y + font_->metrics.ascent - layoutBaseline;
    if (bkMode_ == BackgroundMode::Opaque) {
        SetSource(cr, bkColor_);
        cairo_rectangle(cr, x, y, extent.cx, extent.cy);
        cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(cr, textColor_);
    cairo_move_to(cr, x, top);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    EndCairo(cr);
}

} // namespace compat::gdi
