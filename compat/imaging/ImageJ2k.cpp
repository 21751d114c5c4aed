// JPEG 2000 through OpenJPEG: three 8-bit sRGB components, coded losslessly, either in the JP2 file
// container or as a bare code stream. The file is made in memory.
#include <cstring>

#include <openjpeg.h>

#include "compat/imaging/Image.h"

namespace compat::imaging {
namespace {

// Encodes an image as JPEG 2000 into a byte vector. EncodeJpeg2000 copies the pixels into three
// OpenJPEG component planes, sets up a codec, and runs it on a stream whose write, skip and seek
// callbacks share one MemoryStream. That object points at the caller's vector and holds the
// current position, so the callbacks behave like a file that can be revisited and overwritten.
struct MemoryStream {
    std::vector<std::uint8_t>* bytes;
    std::uint64_t position = 0;
};

OPJ_SIZE_T WriteBytes(void* data, OPJ_SIZE_T size, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    const std::uint64_t end = s->position + size;
    // Grows only when the write passes the end, so a write after a backward seek replaces bytes in
    // place: 4 bytes at position 10 of a 100-byte vector leave its size at 100.
    if (end > s->bytes->size()) s->bytes->resize(static_cast<std::size_t>(end));
    std::memcpy(s->bytes->data() + s->position, data, size);
    s->position = end;
    return size;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // A backward skip past the start is refused with -1, as the unsigned position would otherwise
    // wrap to a huge value.
    if (count < 0 && static_cast<std::uint64_t>(-count) > s->position) return -1;
    s->position += count;
    if (s->position > s->bytes->size()) s->bytes->resize(static_cast<std::size_t>(s->position));
    return count;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (offset < 0) return OPJ_FALSE;
    s->position = static_cast<std::uint64_t>(offset);
    // Seeking past the end fills the gap with zeros, keeping the position within the vector for
    // the next write.
    if (s->position > s->bytes->size()) s->bytes->resize(static_cast<std::size_t>(s->position));
    return OPJ_TRUE;
}

// Swallows the library's messages; failures still reach the caller through the return values.
void Quiet(const char*, void*) {}

} // namespace

bool EncodeJpeg2000(const Image& image, bool container, std::vector<std::uint8_t>& out) {
    out.clear();
    const int w = image.GetWidth(), h = image.GetHeight();
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    // Selects the reversible integer wavelet; the rate of 0 alone would not make the result
    // lossless.
    parameters.irreversible = 0;
    // Every resolution level halves the picture; the smallest must keep a pixel.
    while (parameters.numresolution > 1 && (1 << (parameters.numresolution - 1)) > std::min(w, h))
        --parameters.numresolution;

    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof components);
    for (opj_image_cmptparm_t& c : components) {
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(w);
        c.h = static_cast<OPJ_UINT32>(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    opj_image_t* picture = opj_image_create(3, components, OPJ_CLRSPC_SRGB);
    if (!picture) return false;
    // Creating the image sizes the planes but leaves its area on the reference grid unset, and the
    // encoder takes the picture's extent from there.
    picture->x0 = 0;
    picture->y0 = 0;
    picture->x1 = static_cast<OPJ_UINT32>(w);
    picture->y1 = static_cast<OPJ_UINT32>(h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const RGBQuad q = image.GetPixelColor(x, h - 1 - r);
            // Planes are stored top row first, hence the flipped y above. With w = 10, x = 3 on
            // the second row is element 13.
            const std::size_t i =
                static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            picture->comps[0].data[i] = q.red;
            picture->comps[1].data[i] = q.green;
            picture->comps[2].data[i] = q.blue;
        }

    opj_codec_t* codec = opj_create_compress(container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    bool ok = codec != nullptr;
    if (ok) {
        opj_set_error_handler(codec, &Quiet, nullptr);
        opj_set_warning_handler(codec, &Quiet, nullptr);
        opj_set_info_handler(codec, &Quiet, nullptr);
        ok = opj_setup_encoder(codec, &parameters, picture);
    }
    MemoryStream memory{&out};
    opj_stream_t* stream = ok ? opj_stream_default_create(OPJ_FALSE) : nullptr;
    if (stream) {
        opj_stream_set_write_function(stream, &WriteBytes);
        opj_stream_set_skip_function(stream, &SkipBytes);
        opj_stream_set_seek_function(stream, &SeekTo);
        opj_stream_set_user_data(stream, &memory, nullptr);
        ok = opj_start_compress(codec, picture, stream) && opj_encode(codec, stream) &&
             opj_end_compress(codec, stream);
        opj_stream_destroy(stream);
    } else {
        // Reached when the codec, its setup or the stream failed; the cleanup below is common to
        // both outcomes.
        ok = false;
    }
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(picture);
    if (!ok) out.clear();
    return ok;
}

} // namespace compat::imaging
