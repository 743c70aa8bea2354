/*
 * Decodes and encodes PNG images with the Windows Imaging Component. Both entry points check their
 * input, start COM for the calling thread and then hand over to a helper that holds all the COM
 * objects. Decoding settles transparency and size first, then converts the frame to tightly packed
 * RGB or RGBA. Encoding packs the rows, writes them through the encoder into a memory stream and
 * copies the finished bytes out. The caller's image or byte vector is filled only after every step
 * has succeeded.
 */
#include "os/win32/Win32Images.h"

#include "os/win32/Win32Library.h"

// Defines the codec GUIDs in this file instead of linking a GUID library.
#include <initguid.h>

#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>
#include <limits>

namespace norvo::os {

Images& Images::instance() {
    static Images* const sImages = new win32::Win32Images();
    return *sImages;
}

namespace win32 {

namespace {

using Microsoft::WRL::ComPtr;

// COM for the calling thread for the length of one call. A thread that
// already runs a single-threaded apartment keeps it: the imaging objects
// work in either kind.
class ComScope {
public:
    ComScope() : mResult(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // Each successful start needs one matching end, also when COM was already running in this
        // mode (S_FALSE). RPC_E_CHANGED_MODE added no reference, so ending it here would take away
        // the one held by the thread's own code.
        if (SUCCEEDED(mResult)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // Usable is wider than succeeded: a thread with a single-threaded apartment reports
    // RPC_E_CHANGED_MODE, yet COM is running on it.
    bool ready() const { return SUCCEEDED(mResult) || mResult == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return mResult; }

private:
    HRESULT mResult;
};

// "<step> failed: <the system's text> (0x88982F61)".
std::string failure(const char* step, HRESULT result) {
    // Ten characters and the terminator fit: "0x" and eight digits.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    const std::string text = systemErrorText(static_cast<unsigned long>(result));
    return std::string(step) + " failed: " + (text.empty() ? std::string("error ") + code : text + " (" + code + ")");
}

bool createFactory(ComPtr<IWICImagingFactory>& factory, std::string& error) {
    const HRESULT result =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (FAILED(result)) {
        error = failure("Creating the imaging factory", result);
        return false;
    }
    return true;
}

// For these formats the pixels are palette indices, so the format alone cannot tell whether a
// colour is transparent.
bool isIndexed(const WICPixelFormatGUID& format) {
    return format == GUID_WICPixelFormat1bppIndexed || format == GUID_WICPixelFormat2bppIndexed ||
           format == GUID_WICPixelFormat4bppIndexed || format == GUID_WICPixelFormat8bppIndexed;
}

// Whether the frame's pixels carry transparency: a palette decides for
// itself, any other format by what the codec registers for it.
bool hasTransparency(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame, const WICPixelFormatGUID& format,
                     bool& alpha, std::string& error) {
    BOOL answer = FALSE;
    HRESULT result = S_OK;
    if (isIndexed(format)) {
        ComPtr<IWICPalette> palette;
        result = factory.CreatePalette(&palette);
        if (SUCCEEDED(result)) {
            // A transparent entry in the image's palette shows up in HasAlpha below. An indexed
            // image without one is decoded to three channels.
            result = frame.CopyPalette(palette.Get());
        }
        if (SUCCEEDED(result)) {
            result = palette->HasAlpha(&answer);
        }
        if (FAILED(result)) {
            error = failure("Reading the palette", result);
            return false;
        }
    } else {
        ComPtr<IWICComponentInfo> info;
        ComPtr<IWICPixelFormatInfo2> formatInfo;
        result = factory.CreateComponentInfo(format, &info);
        if (SUCCEEDED(result)) {
            // The transparency question exists only on the second version of the format interface,
            // so it has to be queried for.
            result = info.As(&formatInfo);
        }
        if (SUCCEEDED(result)) {
            result = formatInfo->SupportsTransparency(&answer);
        }
        if (FAILED(result)) {
            error = failure("Describing the pixel format", result);
            return false;
        }
    }
    alpha = answer != FALSE;
    return true;
}

// The source's pixels in the target format, into the image's buffer.
HRESULT convert(IWICImagingFactory& factory, IWICBitmapSource* source, const WICPixelFormatGUID& target,
                Image& image) {
    // A converter can be initialized only once, so each attempt gets a new one. The image's size,
    // channels and pixel buffer must be set before the call, as CopyPixels fills the buffer in
    // place.
    ComPtr<IWICFormatConverter> converter;
    HRESULT result = factory.CreateFormatConverter(&converter);
    if (SUCCEEDED(result)) {
        result = converter->Initialize(source, target, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    }
    if (SUCCEEDED(result)) {
        // A null rectangle means the whole source. This call does the actual work: converters
        // fetch pixels only when asked, so decoding errors can surface here too.
        result = converter->CopyPixels(nullptr, static_cast<UINT>(image.rowSize()),
                                       static_cast<UINT>(image.mPixels.size()), image.mPixels.data());
    }
    return result;
}

// Needs COM running and at most 4 GiB - 1 of bytes, both of which decodePng sees to. The image is
// left alone on failure.
bool decode(std::span<const std::uint8_t> bytes, Image& image, std::string& error, const ImageLimits& limits) {
    ComPtr<IWICImagingFactory> factory;
    if (!createFactory(factory, error)) {
        return false;
    }
    // The stream refers to the caller's bytes without copying them, so they must stay in place
    // until the function returns.
    ComPtr<IWICStream> stream;
    HRESULT result = factory->CreateStream(&stream);
    if (SUCCEEDED(result)) {
        // The stream only reads the bytes; the interface just lacks const.
        result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    if (FAILED(result)) {
        error = failure("Opening the bytes", result);
        return false;
    }
    // The PNG decoder by name: bytes of another format are refused, not
    // decoded by whatever codec recognises them.
    ComPtr<IWICBitmapDecoder> decoder;
    result = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder);
    if (FAILED(result)) {
        error = failure("Creating the PNG decoder", result);
        return false;
    }
    result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (FAILED(result)) {
        error = failure("Decoding the PNG header", result);
        return false;
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    // A PNG has a single frame, number 0.
    result = decoder->GetFrame(0, &frame);
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID format{};
    if (SUCCEEDED(result)) {
        result = frame->GetSize(&width, &height);
    }
    if (SUCCEEDED(result)) {
        result = frame->GetPixelFormat(&format);
    }
    if (FAILED(result)) {
        error = failure("Reading the image", result);
        return false;
    }
    bool alpha = false;
    if (!hasTransparency(*factory.Get(), *frame.Get(), format, alpha, error)) {
        return false;
    }
    const std::int32_t channels = alpha ? 4 : 3;
    // Asked before any pixel memory is reserved: a tiny file can claim enormous dimensions. An
    // empty answer means the size is accepted.
    error = limits.check(width, height);
    if (!error.empty()) {
        return false;
    }
    Image decoded;
    decoded.mWidth = static_cast<std::int32_t>(width);
    decoded.mHeight = static_cast<std::int32_t>(height);
    decoded.mChannels = channels;
    // Worked out in 64 bits because CopyPixels takes a 32-bit size. 40000 rows of 160000 bytes are
    // 6400000000, above the 4294967295 that fits, and a plain cast would silently shorten it.
    const std::uint64_t size = static_cast<std::uint64_t>(decoded.rowSize()) * height;
    if (size > std::numeric_limits<UINT>::max()) {
        error = "image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large to convert";
        return false;
    }

    decoded.mPixels.resize(static_cast<std::size_t>(size));
    const WICPixelFormatGUID target = alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB;
    result = convert(*factory.Get(), frame.Get(), target, decoded);
    // Second attempt, through an intermediate format. Anything the first one left in the buffer is
    // overwritten, and the error reported is that of the second.
    if (FAILED(result)) {
        // Not every converter goes from every format to every other; all
        // reach 32-bit BGRA, and from there both targets.
        ComPtr<IWICFormatConverter> hub;
        result = factory->CreateFormatConverter(&hub);
        if (SUCCEEDED(result)) {
            result = hub->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom);
        }
        if (SUCCEEDED(result)) {
            result = convert(*factory.Get(), hub.Get(), target, decoded);
        }
    }
    if (FAILED(result)) {
        error = failure(alpha ? "Converting the pixels to RGBA" : "Converting the pixels to RGB", result);
        return false;
    }
    // Handed over only now, so a failed decode does not leave a half-filled image behind.
    image = std::move(decoded);
    return true;
}

// Needs COM running and rows that checkRows has accepted.
bool encode(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) {
    // The bitmap below takes a positive stride over one block of memory.
    const std::vector<std::uint8_t> packed = Images::packRows(rows);
    // The stride of the packed rows, with no padding: 5 pixels of 3 channels take 15 bytes, not
    // 16.
    const std::uint64_t rowSize = static_cast<std::uint64_t>(rows.mWidth) * static_cast<std::uint64_t>(rows.mChannels);
    if (packed.size() > std::numeric_limits<UINT>::max()) {
        error = "image too large to encode";
        return false;
    }
    ComPtr<IWICImagingFactory> factory;
    if (!createFactory(factory, error)) {
        return false;
    }
    const bool alpha = rows.mChannels == 4;
    ComPtr<IWICBitmap> source;
    // Makes a bitmap with its own copy of the pixels. A channel count other than 4 is described as
    // RGB.
    HRESULT result = factory->CreateBitmapFromMemory(
        static_cast<UINT>(rows.mWidth), static_cast<UINT>(rows.mHeight),
        alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB, static_cast<UINT>(rowSize),
        static_cast<UINT>(packed.size()), const_cast<BYTE*>(packed.data()), &source);
    if (FAILED(result)) {
        error = failure("Wrapping the pixels", result);
        return false;
    }

    ComPtr<IStream> stream;
    // Without a given block the stream allocates one and grows it as needed. TRUE ties the block
    // to the stream, so the bytes have to be copied out before the stream is released.
    result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(result)) {
        error = failure("Creating a memory stream", result);
        return false;
    }
    ComPtr<IWICBitmapEncoder> encoder;
    result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(result)) {
        result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    }
    if (FAILED(result)) {
        error = failure("Creating the PNG encoder", result);
        return false;
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> properties;
    result = encoder->CreateNewFrame(&frame, &properties);
    if (SUCCEEDED(result)) {
        // The frame has to be initialized before its size and format are set, and both come before
        // the pixels.
        result = frame->Initialize(properties.Get());
    }
    if (SUCCEEDED(result)) {
        result = frame->SetSize(static_cast<UINT>(rows.mWidth), static_cast<UINT>(rows.mHeight));
    }
    // The encoder's own channel order; writing the source converts to it.
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(result)) {
        // The encoder may replace the value with the nearest format it supports, which is why a
        // variable is passed and not the constant.
        result = frame->SetPixelFormat(&format);
    }
    if (SUCCEEDED(result)) {
        result = frame->WriteSource(source.Get(), nullptr);
    }
    if (SUCCEEDED(result)) {
        // The frame is committed before the encoder; the PNG in the stream is complete only after
        // both.
        result = frame->Commit();
    }
    if (SUCCEEDED(result)) {
        result = encoder->Commit();
    }
    if (FAILED(result)) {
        error = failure("Encoding the PNG", result);
        return false;
    }

    STATSTG status{};
    HGLOBAL memory = nullptr;
    // The stream's own length is needed, since the memory block behind it can be larger than what
    // was written. STATFLAG_NONAME spares a name string that would have to be freed here.
    result = stream->Stat(&status, STATFLAG_NONAME);
    if (SUCCEEDED(result)) {
        result = GetHGlobalFromStream(stream.Get(), &memory);
    }
    if (FAILED(result)) {
        error = failure("Reading the encoded bytes", result);
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (bytes == nullptr) {
        error = failure("Reading the encoded bytes", HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    // Replaces whatever png held. The copy is made while the block is locked, because the pointer
    // holds good only until the unlock.
    png.assign(bytes, bytes + status.cbSize.QuadPart);
    GlobalUnlock(memory);
    return true;
}

} // namespace

bool Win32Images::decodePng(std::span<const std::uint8_t> bytes, Image& image, std::string& error,
                            const ImageLimits& limits) {
    if (bytes.empty()) {
        error = "no data";
        return false;
    }
    // The memory stream takes its length as a DWORD: 4294967296 bytes would be cut to 0.
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        error = "more than 4 GiB of data";
        return false;
    }
    // Some implementations of the codec take damaged chunks as they are.
    std::vector<std::uint8_t> repaired;
    error = checkPng(bytes, repaired, limits);
    if (!error.empty()) {
        return false;
    }
    // Declared outside decode on purpose: the COM pointers there are released when it returns,
    // before this scope ends COM for the thread.
    const ComScope com;
    if (!com.ready()) {
        error = failure("Starting COM", com.result());
        return false;
    }
    return decode(bytes, image, error, limits);
}

bool Win32Images::encodePng(const ImageRows& rows, std::vector<std::uint8_t>& png, std::string& error) {
    // Comes before COM and before packing, so that packRows and the casts in encode work on
    // checked dimensions.
    error = checkRows(rows);
    if (!error.empty()) {
        return false;
    }
    // Has to outlive the COM pointers inside encode, as in decodePng.
    const ComScope com;
    if (!com.ready()) {
        error = failure("Starting COM", com.result());
        return false;
    }
    return encode(rows, png, error);
}

} // namespace win32
} // namespace norvo::os
