// The octree colour quantizer: one palette of at most N colours for a set of pictures, alpha carried along.
// Every pixel of every picture descends the tree by the bits of its red, green and blue; whenever the tree
// holds more leaves than allowed, the deepest node added last gives up its children.
#pragma once

#include <cstdint>
#include <vector>

#include "compat/imaging/Image.h"

class CQuantizer {
public:
    // maxColors: N; colourBits: the tree depth (0 to 7, else 8).
    CQuantizer(std::uint32_t maxColors, std::uint32_t colourBits);
    virtual ~CQuantizer();
    CQuantizer(const CQuantizer&) = delete;
    CQuantizer& operator=(const CQuantizer&) = delete;

    // Adds every pixel of a packed DIB (40-byte header, a colour table of as many entries as the header's
    // colours-used count, the pixels). False for bit counts other than 1, 4, 8 and 24, and for a DIB whose
    // parts do not fit in its bytes; the tree is then unchanged.
    bool AddImage(const std::uint8_t* dib, std::size_t size);
    // Writes the palette into the first entries of `palette` (at least N of them; the others untouched):
    // blue, green, red and the mean alpha.
    void FillPalette(compat::imaging::RGBQuad* palette) const;
    // The colours found: leaves of the tree, at most the leaf limit.
    std::uint32_t GetColorCount() const { return leafCount_; }
    std::uint32_t GetLeafLimit() const { return leafLimit_; }

private:
    struct Node {
        bool leaf = false;
        // 64-bit sums: a large picture (or many frames) of one colour would wrap 32 bits.
        std::uint64_t pixels = 0;
        std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        Node* children[8] = {};
        Node* next = nullptr; // in its level's list of reducible nodes
    };
    struct Colour {
        std::uint64_t red, green, blue, alpha, pixels;
    };
    void AddColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    void Reduce();
    void Free(Node* node);
    void Collect(const Node* node, std::vector<Colour>& out) const;

    Node* root_ = nullptr;
    std::uint32_t leafCount_ = 0;
    Node* reducible_[9] = {};
    std::uint32_t leafLimit_;
    std::uint32_t outputColours_;
    std::uint32_t depth_;
};
