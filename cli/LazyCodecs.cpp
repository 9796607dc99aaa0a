// The TIFF and JPEG 2000 libraries, opened only when a picture of theirs is decoded.
//
// Most pictures given to the converter are JPEG, PNG, GIF or BMP files. Linked the usual
// way, libtiff (with Lerc, WebP, Zstandard, LZMA, JBIG, libdeflate behind it) and OpenJPEG
// would be loaded and relocated at every start, which costs about as much as the whole
// colour reduction. This file stands in for the few functions the image kit calls: the
// converter is linked against these stand-ins instead of the libraries, and the first call
// opens the library with dlopen and looks the function up. When a library cannot be opened,
// each stand-in answers as the library does on failure (a null pointer, 0 or false; the
// decoders check the first such answer), so the picture counts as one that cannot be loaded.
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <openjpeg.h>
#include <tiffio.h>

namespace {

// Opened on first use and kept open until the process ends.
class Library {
public:
    explicit Library(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The function's address, or nullptr when the library or the function is missing.
    template <typename Function> Function* Find(const char* name) const {
        void* symbol = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
        Function* function = nullptr;
        static_assert(sizeof symbol == sizeof function);
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }

private:
    void* handle_;
};

const Library& Tiff() {
    static const Library library(MOSAIKON_TIFF_SONAME);
    return library;
}

const Library& OpenJpeg() {
    static const Library library(MOSAIKON_OPENJP2_SONAME);
    return library;
}

} // namespace

// The body of a stand-in: the library's function of the same name, looked up once, called
// with the same arguments; `failure` is returned when it cannot be had.
#define MOSAIKON_FORWARD(library, name, failure, ...)                                              \
    static auto* const function = library().Find<decltype(name)>(#name);                           \
    if (function == nullptr)                                                                       \
        return failure;                                                                            \
    return function(__VA_ARGS__);

extern "C" {

// libtiff

TIFFOpenOptions* TIFFOpenOptionsAlloc(void) {
    MOSAIKON_FORWARD(Tiff, TIFFOpenOptionsAlloc, nullptr)
}
void TIFFOpenOptionsFree(TIFFOpenOptions* opts) {
    MOSAIKON_FORWARD(Tiff, TIFFOpenOptionsFree, , opts)
}
void TIFFOpenOptionsSetMaxSingleMemAlloc(TIFFOpenOptions* opts, tmsize_t max_single_mem_alloc) {
    MOSAIKON_FORWARD(Tiff, TIFFOpenOptionsSetMaxSingleMemAlloc, , opts, max_single_mem_alloc)
}
void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler,
                                        void* errorhandler_user_data) {
    MOSAIKON_FORWARD(Tiff, TIFFOpenOptionsSetErrorHandlerExtR, , opts, handler,
                     errorhandler_user_data)
}
void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler,
                                          void* warnhandler_user_data){MOSAIKON_FORWARD(
    Tiff, TIFFOpenOptionsSetWarningHandlerExtR, , opts, handler,
    warnhandler_user_data)} TIFF* TIFFClientOpenExt(const char* name, const char* mode,
                                                    thandle_t clientdata,
                                                    TIFFReadWriteProc readproc,
                                                    TIFFReadWriteProc writeproc,
                                                    TIFFSeekProc seekproc, TIFFCloseProc closeproc,
                                                    TIFFSizeProc sizeproc, TIFFMapFileProc mapproc,
                                                    TIFFUnmapFileProc unmapproc,
                                                    TIFFOpenOptions* opts) {
    MOSAIKON_FORWARD(Tiff, TIFFClientOpenExt, nullptr, name, mode, clientdata, readproc, writeproc,
                     seekproc, closeproc, sizeproc, mapproc, unmapproc, opts)
}
void TIFFClose(TIFF* tif) {
    MOSAIKON_FORWARD(Tiff, TIFFClose, , tif)
}
// The variadic call goes on as the library's own va_list form.
int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
    static auto* const function = Tiff().Find<decltype(TIFFVGetField)>("TIFFVGetField");
    if (function == nullptr)
        return 0;
    std::va_list ap;
    va_start(ap, tag);
    const int result = function(tif, tag, ap);
    va_end(ap);
    return result;
}
int TIFFRGBAImageOK(TIFF* tif, char emsg[1024]) {
    MOSAIKON_FORWARD(Tiff, TIFFRGBAImageOK, 0, tif, emsg)
}
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster,
                              int orientation,
                              int stop){MOSAIKON_FORWARD(Tiff, TIFFReadRGBAImageOriented, 0, tif,
                                                         width, height, raster, orientation, stop)}

// OpenJPEG

opj_stream_t* OPJ_CALLCONV opj_stream_create(OPJ_SIZE_T p_buffer_size, OPJ_BOOL p_is_input) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_create, nullptr, p_buffer_size, p_is_input)
}
void OPJ_CALLCONV opj_stream_destroy(opj_stream_t* p_stream) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_destroy, , p_stream)
}
void OPJ_CALLCONV opj_stream_set_user_data(opj_stream_t* p_stream, void* p_data,
                                           opj_stream_free_user_data_fn p_function) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_set_user_data, , p_stream, p_data, p_function)
}
void OPJ_CALLCONV opj_stream_set_user_data_length(opj_stream_t* p_stream, OPJ_UINT64 data_length) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_set_user_data_length, , p_stream, data_length)
}
void OPJ_CALLCONV opj_stream_set_read_function(opj_stream_t* p_stream,
                                               opj_stream_read_fn p_function) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_set_read_function, , p_stream, p_function)
}
void OPJ_CALLCONV opj_stream_set_skip_function(opj_stream_t* p_stream,
                                               opj_stream_skip_fn p_function) {
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_set_skip_function, , p_stream, p_function)
}
void OPJ_CALLCONV opj_stream_set_seek_function(opj_stream_t* p_stream,
                                               opj_stream_seek_fn p_function){
    MOSAIKON_FORWARD(OpenJpeg, opj_stream_set_seek_function, , p_stream,
                     p_function)} opj_codec_t* OPJ_CALLCONV
    opj_create_decompress(OPJ_CODEC_FORMAT format) {
    MOSAIKON_FORWARD(OpenJpeg, opj_create_decompress, nullptr, format)
}
void OPJ_CALLCONV opj_destroy_codec(opj_codec_t* p_codec){
    MOSAIKON_FORWARD(OpenJpeg, opj_destroy_codec, , p_codec)} OPJ_BOOL OPJ_CALLCONV
    opj_set_info_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data){
        MOSAIKON_FORWARD(OpenJpeg, opj_set_info_handler, OPJ_FALSE, p_codec, p_callback,
                         p_user_data)} OPJ_BOOL OPJ_CALLCONV
    opj_set_warning_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data){
        MOSAIKON_FORWARD(OpenJpeg, opj_set_warning_handler, OPJ_FALSE, p_codec, p_callback,
                         p_user_data)} OPJ_BOOL OPJ_CALLCONV
    opj_set_error_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
    MOSAIKON_FORWARD(OpenJpeg, opj_set_error_handler, OPJ_FALSE, p_codec, p_callback, p_user_data)
}
void OPJ_CALLCONV opj_set_default_decoder_parameters(opj_dparameters_t* parameters){
    // Left as it is when the library is missing; every following call fails then.
    MOSAIKON_FORWARD(OpenJpeg, opj_set_default_decoder_parameters, ,
                     parameters)} OPJ_BOOL OPJ_CALLCONV
    opj_setup_decoder(opj_codec_t* p_codec, opj_dparameters_t* parameters){
        MOSAIKON_FORWARD(OpenJpeg, opj_setup_decoder, OPJ_FALSE, p_codec,
                         parameters)} OPJ_BOOL OPJ_CALLCONV
    opj_read_header(opj_stream_t* p_stream, opj_codec_t* p_codec, opj_image_t** p_image){
        MOSAIKON_FORWARD(OpenJpeg, opj_read_header, OPJ_FALSE, p_stream, p_codec,
                         p_image)} OPJ_BOOL OPJ_CALLCONV
    opj_decode(opj_codec_t* p_decompressor, opj_stream_t* p_stream, opj_image_t* p_image){
        MOSAIKON_FORWARD(OpenJpeg, opj_decode, OPJ_FALSE, p_decompressor, p_stream,
                         p_image)} OPJ_BOOL OPJ_CALLCONV
    opj_end_decompress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
    MOSAIKON_FORWARD(OpenJpeg, opj_end_decompress, OPJ_FALSE, p_codec, p_stream)
}
void OPJ_CALLCONV opj_image_destroy(opj_image_t* image) {
    MOSAIKON_FORWARD(OpenJpeg, opj_image_destroy, , image)
}

} // extern "C"
