// JPEG 2000 through OpenJPEG: JP2 files and raw J2K codestreams with one to four
// components, sub-sampled components and any precision.
#include "load/KitInternal.h"

#include <algorithm>
#include <cstring>
#include <openjpeg.h>

namespace mosaikon {

namespace {

// Tiles times components beyond this are refused: OpenJPEG keeps coding parameters for
// every tile and component, whether the file carries data for them or not.
constexpr std::uint64_t kMaxTileComponents = 16384;
// Four is as many as the pixel loop can place: grey, grey with alpha, three colours, or three
// colours with alpha or black. The limit is applied to the codestream's count and again to the one
// OpenJPEG reports.
constexpr std::uint32_t kMaxComponents = 4;
// OpenJPEG decodes every component into 32-bit samples of its own, besides the kit's
// picture of 4 bytes a pixel; pictures needing more than this for both together are
// refused before decoding (three full components of 121 million pixels would take 1.9 GB).
constexpr std::uint64_t kMaxDecodeBytes = 768ULL * 1024 * 1024;

// This is a complete box whose first four bytes give its length, 12, so FindCodestream can start
// at offset 0 and step over it like the others.
constexpr std::uint8_t kJp2Signature[12] = {0,   0,   0,    0x0C, 'j',  'P',
                                            ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// Checks the picture size (SIZ marker) that the codestream declares, before OpenJPEG
// sees the file.
bool CodestreamAcceptable(const std::uint8_t* cs, std::size_t size) {
    using kit::Be16;
    using kit::Be32;
    // The component count at offsets 40 and 41 is the last field read here, hence 42 bytes. The
    // signature puts the SIZ marker directly after the start marker, which makes the fixed offsets
    // below valid.
    if (size < 42 || !std::equal(kJ2kSignature, kJ2kSignature + 4, cs))
        return false;
    // Held in 64 bits because the rounding-up sums below, such as xsiz - xto + xt - 1, can pass 32
    // bits.
    const std::uint64_t xsiz = Be32(cs + 8), ysiz = Be32(cs + 12);
    const std::uint64_t xo = Be32(cs + 16), yo = Be32(cs + 20);
    const std::uint64_t xt = Be32(cs + 24), yt = Be32(cs + 28);
    const std::uint64_t xto = Be32(cs + 32), yto = Be32(cs + 36);
    const std::uint32_t components = Be16(cs + 40);
    // Keeps the subtractions below from wrapping and the divisions from dividing by zero. With xto
    // <= xo < xsiz there is at least one tile each way.
    if (xsiz <= xo || ysiz <= yo || xt == 0 || yt == 0 || xto > xo || yto > yo)
        return false;
    if (!kit::SizeAllowed(static_cast<std::int64_t>(xsiz - xo),
                          static_cast<std::int64_t>(ysiz - yo)))
        return false;
    if (components == 0 || components > kMaxComponents)
        return false;
    // Rounds up, so a partly covered tile counts. A width of 1000 with tiles of 256 gives 1255 /
    // 256 = 4; four such rows and three components make 48.
    const std::uint64_t tilesX = (xsiz - xto + xt - 1) / xt;
    const std::uint64_t tilesY = (ysiz - yto + yt - 1) / yt;
    return tilesX * tilesY * components <= kMaxTileComponents;
}

// The codestream of a JP2 file: the contents of its top-level "jp2c" box.
bool FindCodestream(const std::uint8_t* data, std::size_t size, std::size_t& start) {
    std::size_t pos = 0;
    // pos stays at or below size, and each turn moves it on by at least a box header, so the walk
    // ends.
    while (pos + 8 <= size) {
        std::uint64_t length = kit::Be32(data + pos);
        std::size_t header = 8;
        // A length of 1 means that the real length follows the type as 64 bits, making the header
        // 16 bytes. A length of 0 means that the box runs to the end of the data.
        if (length == 1) {
            if (pos + 16 > size)
                return false;
            length = (std::uint64_t{kit::Be32(data + pos + 8)} << 32) | kit::Be32(data + pos + 12);
            header = 16;
        } else if (length == 0) {
            length = size - pos;
        }
        // Tested before the length is checked, so a codestream box cut short by the end of the
        // file is still found.
        if (std::memcmp(data + pos + 4, "jp2c", 4) == 0) {
            start = pos + header;
            return true;
        }
        // A length below the header size would leave the walk inside the same header, and one
        // beyond the data would carry pos past size.
        if (length < header || length > size - pos)
            return false;
        pos += static_cast<std::size_t>(length);
    }
    return false;
}

// A read position over the caller's bytes, which it does not own. The three callbacks below share
// it and keep pos between 0 and size.
struct J2kSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool ended = false; // the decoder asked for data past the end
};

// A read near the end hands over what is left; only a read that begins at the end returns -1 and
// sets ended. With 10 bytes left, a request for 100 yields 10, and the next one fails.
OPJ_SIZE_T ReadProc(void* target, OPJ_SIZE_T length, void* user) {
    auto* src = static_cast<J2kSource*>(user);
    if (src->pos >= src->size) {
        src->ended = true;
        kit::NoteTruncated();
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const std::size_t n = std::min<std::size_t>(length, src->size - src->pos);
    std::memcpy(target, src->data + src->pos, n);
    src->pos += n;
    return n;
}
// Skipping forward stops at the end and returns the distance really moved: from 90 of 100 bytes, a
// skip of 20 returns 10. Skipping back past the start fails and leaves pos alone.
OPJ_OFF_T SkipProc(OPJ_OFF_T length, void* user) {
    auto* src = static_cast<J2kSource*>(user);
    if (length < 0) {
        const std::size_t back = static_cast<std::size_t>(-length);
        if (back > src->pos)
            return -1;
        src->pos -= back;
        return length;
    }
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), src->size - src->pos);
    src->pos += n;
    return static_cast<OPJ_OFF_T>(n);
}
OPJ_BOOL SeekProc(OPJ_OFF_T position, void* user) {
    auto* src = static_cast<J2kSource*>(user);
    // The position just past the last byte is accepted; the next read there reports the end.
    if (position < 0 || static_cast<std::uint64_t>(position) > src->size)
        return OPJ_FALSE;
    src->pos = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}
void Quiet(const char*, void*) {}

// Releases whatever was created on each way out of DecodeJpeg2000, including the early returns
// where some pointers are still null.
struct Resources {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~Resources() {
        if (image != nullptr)
            opj_image_destroy(image);
        if (codec != nullptr)
            opj_destroy_codec(codec);
        if (stream != nullptr)
            opj_stream_destroy(stream);
    }
};

// One component's sample at a picture position, scaled to 0..255.
int Sample(const opj_image_comp_t& comp, std::uint64_t x, std::uint64_t y, std::uint64_t width,
           std::uint64_t height) {
    // Scales the picture position to the component's own grid, so sub-sampled components repeat
    // samples: at width 5 with 3 samples, x = 4 reads sample 4 * 3 / 5 = 2. The caller must have
    // ruled out null data and zero sizes, since comp.w - 1 would wrap.
    const std::uint64_t sx = std::min<std::uint64_t>(x * comp.w / width, comp.w - 1);
    const std::uint64_t sy = std::min<std::uint64_t>(y * comp.h / height, comp.h - 1);
    std::int64_t v = comp.data[sy * comp.w + sx];
    // Keeps the shifts below within range.
    const int precision = static_cast<int>(std::clamp<OPJ_UINT32>(comp.prec, 1, 31));
    // Moves signed samples up to start at 0: at 8 bits, -128..127 becomes 0..255.
    if (comp.sgnd)
        v += std::int64_t{1} << (precision - 1);
    const std::int64_t max = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, max);
    // Adding half of max rounds to nearest. At 12 bits max is 4095, and 2048 becomes (522240 +
    // 2047) / 4095 = 128.
    return precision == 8 ? static_cast<int>(v) : static_cast<int>((v * 255 + max / 2) / max);
}

int Clamp255(double v) {
    // The half turns the cast's truncation into rounding: 99.7 gives 100.
    return static_cast<int>(std::clamp(v + 0.5, 0.0, 255.0));
}

} // namespace

// The declared size is checked before OpenJPEG gets the data, and the header's own figures before
// the costly decode. out is first touched by AllocatePixels, so earlier failures leave it as it
// was.
bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
    if (data == nullptr || size < 12)
        return false;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
    std::size_t codestream = 0;
    if (std::equal(kJp2Signature, kJp2Signature + 12, data)) {
        format = OPJ_CODEC_JP2;
        if (!FindCodestream(data, size, codestream))
            return false;
    } else if (!std::equal(kJ2kSignature, kJ2kSignature + 4, data)) {
        return false;
    }
    if (codestream >= size || !CodestreamAcceptable(data + codestream, size - codestream))
        return false;

    // The source covers the whole file, not just the codestream, because the JP2 codec reads the
    // boxes itself. It is declared before res, so it outlives the stream that points to it.
    J2kSource source{data, size, 0};
    Resources res;
    res.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (res.stream == nullptr)
        return false;
    opj_stream_set_user_data(res.stream, &source, nullptr);
    opj_stream_set_user_data_length(res.stream, size);
    opj_stream_set_read_function(res.stream, ReadProc);
    opj_stream_set_skip_function(res.stream, SkipProc);
    opj_stream_set_seek_function(res.stream, SeekProc);
    res.codec = opj_create_decompress(format);
    if (res.codec == nullptr)
        return false;
    opj_set_info_handler(res.codec, Quiet, nullptr);
    opj_set_warning_handler(res.codec, Quiet, nullptr);
    opj_set_error_handler(res.codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(res.codec, &parameters))
        return false;
    if (!opj_read_header(res.stream, res.codec, &res.image) || res.image == nullptr)
        return false;
    const opj_image_t& header = *res.image;
    if (header.x1 <= header.x0 || header.y1 <= header.y0 || header.numcomps == 0 ||
        header.numcomps > kMaxComponents)
        return false;
    const std::uint64_t width = header.x1 - header.x0;
    const std::uint64_t height = header.y1 - header.y0;
    if (!kit::SizeAllowed(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)))
        return false;
    // Starts with the output picture, then adds 4 bytes a sample for each component. 4000 x 3000
    // with two chroma components halved both ways needs 48 + 48 + 12 + 12 = 120 million bytes.
    std::uint64_t decodeBytes = width * height * 4;
    for (OPJ_UINT32 i = 0; i < header.numcomps; ++i) {
        const std::uint64_t dx = std::max<OPJ_UINT32>(header.comps[i].dx, 1);
        const std::uint64_t dy = std::max<OPJ_UINT32>(header.comps[i].dy, 1);
        decodeBytes += (width + dx - 1) / dx * ((height + dy - 1) / dy) * 4;
    }
    if (decodeBytes > kMaxDecodeBytes)
        return false;
    if (!opj_decode(res.codec, res.stream, res.image))
        return false;
    // A codestream that ends early decodes to what it holds; the rest is filled.
    const bool filledIn = source.ended;
    // The ended flag was copied before this call, so a read past the end made while finishing does
    // not count as missing picture data.
    if (!opj_end_decompress(res.codec, res.stream))
        return false;
    if (filledIn)
        kit::NoteFilledIn();

    const opj_image_t& image = *res.image;
    const OPJ_UINT32 n = image.numcomps;
    // Sample divides work by these sizes and reads data unchecked, so unusable components must be
    // refused here.
    for (OPJ_UINT32 i = 0; i < n; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.data == nullptr || c.w == 0 || c.h == 0)
            return false;
    }
    // Three components sub-sampled like chroma are luma and chroma even when undeclared.
    bool ycc = image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC;
    // A declared sRGB picture is left alone whatever its sub-sampling.
    if (n >= 3 && image.color_space != OPJ_CLRSPC_SRGB && image.comps[0].dx == 1 &&
        image.comps[0].dy == 1 && (image.comps[1].dx > 1 || image.comps[1].dy > 1))
        ycc = true;
    const bool cmyk = n == 4 && image.color_space == OPJ_CLRSPC_CMYK;

    if (!kit::AllocatePixels(out, static_cast<std::int64_t>(width),
                             static_cast<std::int64_t>(height)))
        return false;
    bool anyAlpha = false;
    // Alpha is decided by count alone: the last of two or four components, unless the four are
    // CMYK.
    const bool hasAlpha = (n == 2 || n == 4) && !cmyk;
    for (std::uint64_t y = 0; y < height; ++y) {
        std::uint32_t* target = out.pixels.data() + y * width;
        for (std::uint64_t x = 0; x < width; ++x) {
            const int s0 = Sample(image.comps[0], x, y, width, height);
            int r = s0, g = s0, b = s0, a = 255;
            if (n >= 3) {
                const int s1 = Sample(image.comps[1], x, y, width, height);
                const int s2 = Sample(image.comps[2], x, y, width, height);
                if (cmyk) {
                    // k is the light that black lets through, so 255 means no black. A cyan of 55
                    // and a black of 155 give k = 100 and red 200 * 100 / 255 = 78.
                    const int k = 255 - Sample(image.comps[3], x, y, width, height);
                    r = (255 - s0) * k / 255;
                    g = (255 - s1) * k / 255;
                    b = (255 - s2) * k / 255;
                } else if (ycc) {
                    // Chroma is centred on 128, where it adds nothing. With s0 = 100, s1 = 128 and
                    // s2 = 228, red is 240 and green 29.
                    r = Clamp255(s0 + 1.402 * (s2 - 128));
                    g = Clamp255(s0 - 0.344136 * (s1 - 128) - 0.714136 * (s2 - 128));
                    b = Clamp255(s0 + 1.772 * (s1 - 128));
                } else {
                    g = s1;
                    b = s2;
                }
            }
            if (hasAlpha) {
                a = Sample(image.comps[n - 1], x, y, width, height);
                anyAlpha = anyAlpha || a != 0;
            }
            target[x] = kit::Bgra(r, g, b, a);
        }
    }
    // Alpha that is zero everywhere would hide the whole picture, so it is taken as unused and the
    // pixels are made opaque.
    if (hasAlpha && !anyAlpha) {
        for (std::uint32_t& p : out.pixels)
            p |= 0xFF000000u;
    }
    out.hasBackground = false;
    out.background = 0;
    return true;
}

} // namespace mosaikon
