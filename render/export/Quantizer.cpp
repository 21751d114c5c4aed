/*
 * Reduces the colours of one or more packed DIBs to a small palette by means of an octree.
 * AddImage checks a picture and sends its pixels through AddColour, calling Reduce whenever the
 * leaves exceed the limit; FillPalette then averages the leaves. The sums stay in the tree, so
 * pictures can be added one after another before the palette is read. leafCount_ and the
 * reducible_ lists must stay in step with the tree, as Reduce relies on both.
 */
#include "render/export/Quantizer.h"

#include <algorithm>

namespace {

// Reads byte by byte, so p need not be aligned; the widening keeps the shift by 24 out of signed
// arithmetic.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

} // namespace

// The tree may keep 16 leaves even if fewer colours are asked for: with maxColors 4 the limit is
// 16, and FillPalette merges down to 4.
CQuantizer::CQuantizer(std::uint32_t maxColors, std::uint32_t colourBits)
    : leafLimit_(std::max<std::uint32_t>(maxColors, 16)), outputColours_(maxColors),
      depth_(colourBits <= 7 ? colourBits : 8) {}

CQuantizer::~CQuantizer() {
    Free(root_);
}

void CQuantizer::Free(Node* node) {
    if (!node) return;
    for (Node* child : node->children)
        Free(child);
    delete node;
}

// Descends from the root, creating missing nodes, until it meets a leaf. That may be a node turned
// into a leaf by Reduce, which then takes in every colour below it. Alpha is summed but does not
// steer the path.
void CQuantizer::AddColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Node** slot = &root_;
    for (std::uint32_t level = 0;; ++level) {
        if (!*slot) {
            *slot = new Node();
            if (level == depth_) {
                (*slot)->leaf = true;
                ++leafCount_;
            } else {
                (*slot)->next = reducible_[level];
                // Inserted at the head, so Reduce takes the newest node of a level first.
                reducible_[level] = *slot;
            }
        }
        Node* node = *slot;
        if (node->leaf) {
            ++node->pixels;
            node->red += r;
            node->green += g;
            node->blue += b;
            node->alpha += a;
            return;
        }
        const int shift = 7 - static_cast<int>(level);
        // One bit each of red, green and blue, highest bit first. For (200, 100, 50) level 0 gives
        // 1, 0, 0 and so child 4, level 1 gives 1, 1, 0 and so child 6. The shift cannot go
        // negative, since nodes at level 8 are leaves.
        const int index = ((r >> shift) & 1) << 2 | ((g >> shift) & 1) << 1 | ((b >> shift) & 1);
        slot = &node->children[index];
    }
}

// Turns one inner node of the deepest occupied level into a leaf. With no inner node below that
// level its children are all leaves, so adding up their sums loses no pixel.
void CQuantizer::Reduce() {
    int level = static_cast<int>(depth_) - 1;
    while (level > 0 && !reducible_[level])
        --level;
    Node* node = level >= 0 ? reducible_[level] : nullptr;
    if (!node) return;
    reducible_[level] = node->next;
    std::uint32_t children = 0;
    for (Node*& child : node->children) {
        if (!child) continue;
        node->pixels += child->pixels;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->alpha += child->alpha;
        Free(child);
        child = nullptr;
        ++children;
    }
    node->leaf = true;
    // Three children replaced by one leaf make two fewer; a single child changes nothing.
    leafCount_ -= children - 1;
}

bool CQuantizer::AddImage(const std::uint8_t* dib, std::size_t size) {
    if (!dib || size < 40) return false;
    const std::int64_t width = static_cast<std::int32_t>(Le32(dib + 4));
    std::int64_t height = static_cast<std::int32_t>(Le32(dib + 8));
    // The sign only tells the row order, which has no effect on a palette.
    if (height < 0) height = -height;
    const int bits = dib[14] | (dib[15] << 8);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    const std::uint64_t colours = Le32(dib + 32);
    const std::uint64_t headerSize = Le32(dib);
    if (width <= 0 || headerSize != 40 || colours > 256 || (bits <= 8 && colours == 0)) return false;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>((width * bits + 31) / 32) * 4;
    const std::uint64_t pixelsAt = 40 + 4 * colours;
    // pixelsAt is compared first, so the subtraction cannot wrap. All checks come before the first
    // pixel is added.
    if (pixelsAt > size || rowBytes * static_cast<std::uint64_t>(height) > size - pixelsAt) return false;
    const std::uint8_t* table = dib + 40;
    const std::uint8_t* pixels = dib + pixelsAt;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::uint64_t>(y) * rowBytes;
        for (std::int64_t x = 0; x < width; ++x) {
            if (bits == 24) {
                const std::uint8_t* p = row + 3 * x;
                // Pixels are stored blue, green, red; those of 24 bits count with alpha 0.
                AddColour(p[2], p[1], p[0], 0);
            } else {
                // The leftmost pixel sits in the high bits: with 4 bits, x = 5 is the low half of
                // byte 2.
                const std::uint32_t index = bits == 8   ? row[x]
                                            : bits == 4 ? (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15)
                                                        : (row[x / 8] >> (7 - x % 8)) & 1;
                if (index >= colours) continue; // an index past the table has no colour
                const std::uint8_t* c = table + 4 * index;
                AddColour(c[2], c[1], c[0], c[3]);
            }
            // A loop, because one Reduce may free no leaf at all.
            while (leafCount_ > leafLimit_)
                Reduce();
        }
    }
    return true;
}

// Visits the children in index order, so neighbouring entries of the result tend to be similar
// colours.
void CQuantizer::Collect(const Node* node, std::vector<Colour>& out) const {
    if (!node) return;
    if (node->leaf) {
        const std::uint64_t n = std::max<std::uint64_t>(node->pixels, 1);
        out.push_back({node->red / n, node->green / n, node->blue / n, node->alpha / n, node->pixels});
        return;
    }
    for (const Node* child : node->children)
        Collect(child, out);
}

void CQuantizer::FillPalette(compat::imaging::RGBQuad* palette) const {
    std::vector<Colour> colours;
    Collect(root_, colours);
    auto put = [&](std::size_t i, const Colour& c) {
        palette[i] = {static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                      static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.alpha)};
    };
    // From 16 colours up the leaf limit equals the number asked for, so the leaves fit the palette
    // as they are.
    if (outputColours_ >= 16 || colours.size() <= outputColours_) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            put(i, colours[i]);
        return;
    }
    // Fewer than 16 colours asked: consecutive leaves are merged, weighted by their pixels.
    const std::size_t count = colours.size(), n = outputColours_;
    for (std::size_t d = 0; d < n; ++d) {
        std::uint64_t r = 0, g = 0, b = 0, a = 0, pixels = 0;
        // Splits the leaves into n runs without gaps or overlap: 10 leaves for 4 colours give 0-1,
        // 2-4, 5-6 and 7-9.
        for (std::size_t k = d * count / n; k < (d + 1) * count / n; ++k) {
            const Colour& c = colours[k];
            // The leaf holds a mean, so it is multiplied by its pixel count to weigh it.
            r += c.red * c.pixels;
            g += c.green * c.pixels;
            b += c.blue * c.pixels;
            a += c.alpha * c.pixels;
            pixels += c.pixels;
        }
        if (!pixels) pixels = 1;
        put(d, {r / pixels, g / pixels, b / pixels, a / pixels, 0});
    }
}
