// Image files: BMP written directly, PNG and TIFF through Windows Imaging Component.
#include "image_files.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Returns the lower-cased text after the last dot: "Scan.PNG" gives "png", and a path with no dot
// gives an empty string. A dot in a directory name also counts, so "out.d/page" yields "d/page".
std::string Extension(const std::string& path)
{
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return ext;
}

bool WriteBmp(const Image& im, const std::string& path, std::string& error)
{
    // Checked before the file is created, so a refusal leaves no file behind.
    if (im.bitsPerPixel == 48) {
        error = "48-bit images cannot be stored as BMP; use .png or .tif";
        return false;
    }
    // 1-bit and 8-bit images get a 2- or 256-entry palette; 24-bit images get none.
    const int colours = im.bitsPerPixel <= 8 ? 1 << im.bitsPerPixel : 0;
    // DIB rows are padded to multiples of 4 bytes: 10 pixels at 24 bits are 240 bits, which gives
    // 32 bytes.
    const size_t dibStride = (static_cast<size_t>(im.width) * im.bitsPerPixel + 31) / 32 * 4;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = im.width;
    // A positive height marks bottom-up rows, so the rows are stored in reverse below.
    h.biHeight = im.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(im.bitsPerPixel);
    h.biSizeImage = static_cast<DWORD>(dibStride * im.height);
    // Converts dots per inch to pixels per metre, rounded: 300 dpi gives 11811.
    h.biXPelsPerMeter = static_cast<LONG>(im.dpiX / 0.0254 + 0.5);
    h.biYPelsPerMeter = static_cast<LONG>(im.dpiY / 0.0254 + 0.5);
    h.biClrUsed = colours;
    std::vector<RGBQUAD> palette(colours);
    for (int i = 0; i < colours; ++i) {
        // A 1-bit palette is black then white, swapped when whiteIsZero so that index 0 is white.
        // An 8-bit palette is a grey ramp from 0 to 255.
        BYTE v = static_cast<BYTE>(colours == 2 ? (i ^ (im.whiteIsZero ? 1 : 0)) * 255 : i);
        palette[i] = RGBQUAD{v, v, v, 0};
    }
    BITMAPFILEHEADER f{};
    f.bfType = 0x4d42;
    f.bfOffBits = static_cast<DWORD>(sizeof f + sizeof h + colours * sizeof(RGBQUAD));
    f.bfSize = static_cast<DWORD>(f.bfOffBits + h.biSizeImage);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot create " + path;
        return false;
    }
    // Zero-filled, so row padding that the copy does not reach stays zero.
    std::vector<uint8_t> body(h.biSizeImage);
    for (int y = 0; y < im.height; ++y) {
        uint8_t* dst = body.data() + static_cast<size_t>(im.height - 1 - y) * dibStride;
        const uint8_t* src = im.rows.data() + static_cast<size_t>(y) * im.stride;
        // Copies the shorter of the two strides, so neither row is overrun when the image stride
        // differs from the padded DIB stride.
        std::memcpy(dst, src, std::min(dibStride, im.stride));
        if (im.bitsPerPixel == 24 && !im.bgr)
            for (int x = 0; x < im.width; ++x)
                std::swap(dst[3 * x], dst[3 * x + 2]);
    }
    DWORD written = 0;
    // Writes the file header, info header, palette (only when there is one) and pixels in that
    // order; the first failed write skips the rest.
    bool ok = WriteFile(file, &f, sizeof f, &written, nullptr) && WriteFile(file, &h, sizeof h, &written, nullptr) &&
              (!colours || WriteFile(file, palette.data(), colours * sizeof(RGBQUAD), &written, nullptr)) &&
              WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

// Holds one COM pointer and releases it on destruction; & exposes the inner pointer so that
// creation calls can fill it.
template <class T> struct ComPtr {
    T* p = nullptr;
    ~ComPtr() { if (p) p->Release(); }
    T** operator&() { return &p; }
    T* operator->() { return p; }
};

bool WriteWic(const Image& im, const std::string& path, const GUID& container, std::string& error)
{
    // A failed initialisation does not stop the write; only a successful one is balanced by
    // CoUninitialize.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    {
        ComPtr<IWICImagingFactory> factory;
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        std::wstring wpath(path.begin(), path.end());
        // Any bit depth other than 1, 8 and 48 is written as 24-bit blue-green-red.
        WICPixelFormatGUID format = im.bitsPerPixel == 1    ? GUID_WICPixelFormatBlackWhite
                                    : im.bitsPerPixel == 8  ? GUID_WICPixelFormat8bppGray
                                    : im.bitsPerPixel == 48 ? GUID_WICPixelFormat48bppRGB
                                                            : GUID_WICPixelFormat24bppBGR;
        WICPixelFormatGUID wanted = format;
        // A copy, so inverting or reordering pixels leaves the caller's image untouched.
        std::vector<uint8_t> rows = im.rows;
        // WIC's black-and-white format takes 0 as black, so images in which 0 means white are
        // inverted.
        if (im.bitsPerPixel == 1 && im.whiteIsZero)
            for (uint8_t& b : rows)
                b = static_cast<uint8_t>(~b);
        // Encoders take 8-bit colour in blue-green-red order only.
        if (im.bitsPerPixel == 24 && !im.bgr)
            for (int y = 0; y < im.height; ++y)
                for (int x = 0; x < im.width; ++x)
                    std::swap(rows[y * im.stride + 3 * x], rows[y * im.stride + 3 * x + 2]);
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory));
        // Each step runs only while every earlier one succeeded, so hr holds the first failure.
        if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
        if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(wpath.c_str(), GENERIC_WRITE);
        if (SUCCEEDED(hr)) hr = factory->CreateEncoder(container, nullptr, &encoder);
        if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
        if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
        if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
        if (SUCCEEDED(hr)) hr = frame->SetSize(im.width, im.height);
        // A failure to set the resolution is not kept in hr and does not stop the write.
        if (SUCCEEDED(hr) && im.dpiX > 0) frame->SetResolution(im.dpiX, im.dpiY);
        // The frame may replace the requested format with one it supports. Any such change is
        // treated as an error rather than converting the pixels.
        if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&wanted);
        if (SUCCEEDED(hr) && wanted != format) {
            error = "the encoder does not take this pixel format";
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr))
            hr = frame->WritePixels(im.height, static_cast<UINT>(im.stride), static_cast<UINT>(rows.size()), rows.data());
        if (SUCCEEDED(hr)) hr = frame->Commit();
        if (SUCCEEDED(hr)) hr = encoder->Commit();
        ok = SUCCEEDED(hr);
        // A more specific message set earlier is kept; otherwise the HRESULT is shown in hex.
        if (!ok && error.empty()) {
            char buf[64];
            wsprintfA(buf, "0x%08lx", static_cast<unsigned long>(hr));
            error = "writing " + path + " through WIC failed (" + buf + ")";
        }
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

// A DIB holds whole pixels per metre, cut or rounded from whole dots per inch
// by its writer (300 dpi is 11811.02): the whole dpi that count came from.
double DpiFromPelsPerMeter(LONG pelsPerMeter)
{
    // For example, 11811 pels per metre gives 299.9994. Since 300 / 0.0254 is 11811.02, within 1
    // of the stored count, 300 is returned. Counts not within 1 of a whole dpi keep their
    // fractional value.
    const double dpi = pelsPerMeter * 0.0254;
    const double whole = std::floor(dpi + 0.5);
    return std::fabs(whole / 0.0254 - pelsPerMeter) < 1.0 ? whole : dpi;
}

// A page number field at `at`: "%d", "%Nd" or "%0Nd" (N up to two digits).
// Its length, or 0 when the '%' there is an ordinary character.
size_t PageFieldAt(const std::string& pattern, size_t at, bool& zeros, int& width)
{
    // "%03d" gives zeros, width 3 and length 4. "%0d" has no digits after the zero, and "%123d"
    // has a third digit where the 'd' should be, so both return 0.
    size_t i = at + 1;
    zeros = i < pattern.size() && pattern[i] == '0';
    if (zeros)
        ++i;
    width = 0;
    size_t digits = 0;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && digits < 2) {
        width = width * 10 + (pattern[i++] - '0');
        ++digits;
    }
    return i < pattern.size() && pattern[i] == 'd' && (!zeros || digits) ? i + 1 - at : 0;
}

} // namespace

// Every page field in the pattern gets the page number. "page%03d.png" with page 7 gives
// "page007.png", "%3d" pads with spaces, and a longer number such as 1234 is never cut.
std::string PageFileName(const std::string& pattern, int page)
{
    std::string name;
    for (size_t i = 0; i < pattern.size();) {
        bool zeros = false;
        int width = 0;
        size_t field = pattern[i] == '%' ? PageFieldAt(pattern, i, zeros, width) : 0;
        // A '%' that starts no field, as in "%%", is copied as an ordinary character.
        if (!field) {
            name += pattern[i++];
            continue;
        }
        std::string number = std::to_string(page);
        if (number.size() < static_cast<size_t>(width))
            name += std::string(width - number.size(), zeros ? '0' : ' ');
        name += number;
        i += field;
    }
    return name;
}

bool ImageFromDib(const void* dib, size_t size, Image& out, std::string& error)
{
    // A whole header must be present before it is read.
    if (size < sizeof(BITMAPINFOHEADER)) {
        error = "the DIB is shorter than its header";
        return false;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const int bits = h.biBitCount;
    // Only uncompressed 1-, 8- and 24-bit DIBs with a positive width and a nonzero height are
    // accepted.
    if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight == 0 || (bits != 1 && bits != 8 && bits != 24) ||
        h.biCompression != BI_RGB) {
        error = "unsupported DIB (" + std::to_string(bits) + " bits per pixel, compression " +
                std::to_string(h.biCompression) + ")";
        return false;
    }
    // A zero biClrUsed means a full palette of 2 or 256 entries.
    const int colours = bits <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bits) : 0;
    const size_t stride = (static_cast<size_t>(h.biWidth) * bits + 31) / 32 * 4;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Pixels follow the header and palette; offsetting by biSize skips any header longer than
    // BITMAPINFOHEADER.
    const size_t offset = h.biSize + colours * sizeof(RGBQUAD);
    // The rows must fit within size. For example, a 100x50 8-bit DIB with a 40-byte header and 256
    // colours needs 40 + 1024 + 100*50 = 6064 bytes.
    if (offset + stride * height > size) {
        error = "the DIB is shorter than its rows";
        return false;
    }
    const auto* base = static_cast<const uint8_t*>(dib);
    out.width = h.biWidth;
    out.height = height;
    out.bitsPerPixel = bits;
    out.bgr = true;
    out.stride = stride;
    out.dpiX = DpiFromPelsPerMeter(h.biXPelsPerMeter);
    out.dpiY = DpiFromPelsPerMeter(h.biYPelsPerMeter);
    if (bits == 1) {
        RGBQUAD first;
        std::memcpy(&first, base + h.biSize, sizeof first);
        // The first palette entry decides what 0 means: a light entry (red above 127) marks white
        // as 0.
        out.whiteIsZero = first.rgbRed > 127;
    }
    out.rows.resize(stride * height);
    for (int y = 0; y < height; ++y) {
        // A negative height means top-down rows; either way, out.rows ends up with the top row
        // first.
        int srcRow = h.biHeight < 0 ? y : height - 1 - y;
        std::memcpy(out.rows.data() + y * stride, base + offset + srcRow * stride, stride);
    }
    return true;
}

bool WriteImage(const Image& image, const std::string& path, std::string& error)
{
    // The extension picks the writer, case-insensitively; any other extension is refused without
    // touching the file.
    std::string ext = Extension(path);
    if (ext == "png")
        return WriteWic(image, path, GUID_ContainerFormatPng, error);
    if (ext == "tif" || ext == "tiff")
        return WriteWic(image, path, GUID_ContainerFormatTiff, error);
    if (ext == "bmp")
        return WriteBmp(image, path, error);
    error = "unknown output format ." + ext + " (use .bmp, .png or .tif)";
    return false;
}
