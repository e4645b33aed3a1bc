#include "contactpicture.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QImageReader>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <iterator>
#include <vector>

#include <jpeglib.h>
#define ZLIB_CONST // input it only reads
#include <zlib.h>

namespace {

using ContactPicture::coveringSize;
using ContactPicture::keptPart;
using ContactPicture::maximumDeclaredPixels;

// What decoding a photo takes, worked out from its own bytes before any decoder sees
// them.
struct Cost {
    const char* format;         // the image reader's name for it
    QSize size;                 // the pixels the reader decodes before any scaling
    QSize wanted;               // the size it is read to, which the memory was worked out for
    QRect kept;                 // the part of that kept, keptPart() of it
    std::int64_t bytes;         // the memory decoding takes at that size
    std::int64_t imageRows = 0; // what a PNG's image data inflates to for its rows
};

std::int64_t pixelsOf(QSize size) {
    return std::int64_t(size.width()) * size.height();
}

std::int64_t bytesOfPixels(QSize size, int bytesPerPixel = 4) {
    return bytesPerPixel * pixelsOf(size);
}

std::int64_t roundedUp(std::int64_t value, std::int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// What converting a picture of `size` for smooth scaling takes, from `from` bytes a
// pixel to `to`: Qt first copies the picture, which the reader still holds, then
// converts the copy, in place when the size of a pixel stays.
std::int64_t convertedCopy(QSize size, int from, int to) {
    return bytesOfPixels(size, from) + (from != to ? bytesOfPixels(size, to) : 0);
}

quint8 byteAt(QByteArrayView data, qsizetype at) {
    return quint8(data[at]);
}

// ---- JPEG ------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf leave;
};

extern "C" void leaveReading(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->leave, 1);
}

extern "C" void keepQuiet(j_common_ptr, int) {}

// What libjpeg, which Qt's JPEG reader drives, makes of the header of a JPEG.
struct JpegFrame {
    QSize size;
    int components = 0;
    std::array<int, MAX_COMPONENTS> ids{};
    // The blocks of each component, rounded up to whole units of its sampling: the
    // most a scan of it can carry.
    std::array<std::int64_t, MAX_COMPONENTS> blocks{};
    // What libjpeg keeps while it reads: for each component a band of sample rows
    // (with the rows around it that upsampling reads), and every coefficient of the
    // whole frame when it comes in more than one scan (progressive, or components
    // sent one after another), since each scan adds to all of them.
    std::int64_t buffers = 0;
    // The blocks of a frame kept whole; none when it comes in one scan.
    std::int64_t keptBlocks = 0;
};

// None when libjpeg cannot read the header. Only values that need no destructor
// live here: an error leaves by longjmp.
std::optional<JpegFrame> jpegFrame(QByteArrayView data) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveReading;
    errors.manager.emit_message = keepQuiet; // the reader that decodes reports warnings
    if (setjmp(errors.leave)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    JpegFrame frame;
    frame.size = QSize(int(info.image_width), int(info.image_height));
    frame.components = info.num_components;
    const bool wholeFrame = jpeg_has_multiple_scans(&info);
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const std::int64_t columns = roundedUp(component.width_in_blocks, component.h_samp_factor);
        const std::int64_t rows = roundedUp(component.height_in_blocks, component.v_samp_factor);
        frame.ids[i] = component.component_id;
        frame.blocks[i] = columns * rows;
        frame.buffers += 3 * columns * DCTSIZE * component.v_samp_factor * DCTSIZE;
        if (wholeFrame)
            frame.keptBlocks += columns * rows;
    }
    frame.buffers += frame.keptBlocks * std::int64_t(sizeof(JBLOCK));
    jpeg_destroy_decompress(&info);
    return frame;
}

// The scans of a JPEG and the blocks they carry between them, from a walk over its
// markers up to the end of the picture, as libjpeg finds them: garbage between
// segments is skipped, and inside a scan's data only a marker other than a restart
// ends it (0xFF 0x00 is a stuffed byte, 0xFF 0xFF fill).
struct JpegScans {
    int count = 0;
    std::int64_t blocks = 0;
};

JpegScans jpegScans(QByteArrayView data, const JpegFrame& frame) {
    JpegScans scans;
    qsizetype at = 2; // after the start of image
    while (at + 1 < data.size()) {
        if (byteAt(data, at) != 0xFF) {
            ++at;
            continue;
        }
        const quint8 marker = byteAt(data, at + 1);
        if (marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            ++at; // fill, or a marker without a segment
            continue;
        }
        if (marker == 0xD9 || at + 3 >= data.size())
            break; // the end of the picture
        const qsizetype length = byteAt(data, at + 2) << 8 | byteAt(data, at + 3);
        if (marker == 0xDA) {
            ++scans.count;
            const int inScan = at + 4 < data.size() ? byteAt(data, at + 4) : 0;
            for (int i = 0; i < inScan && at + 5 + 2 * i < data.size(); ++i) {
                const int id = byteAt(data, at + 5 + 2 * i);
                for (int c = 0; c < frame.components; ++c) {
                    if (frame.ids[c] == id) {
                        scans.blocks += frame.blocks[c];
                        break;
                    }
                }
            }
            // The scan's data runs up to the next marker that is not a restart.
            at += 2 + length;
            while (at + 1 < data.size() && (byteAt(data, at) != 0xFF || byteAt(data, at + 1) == 0x00 ||
                                            (byteAt(data, at + 1) >= 0xD0 && byteAt(data, at + 1) <= 0xD7)))
                at += byteAt(data, at) == 0xFF ? 2 : 1;
            continue;
        }
        at += 2 + length;
    }
    return scans;
}

// The frame Qt's JPEG reader has libjpeg make for `wanted`: scaled by the eighths
// that still cover it (libjpeg reads straight to M/8 of the size for M up to 8), then
// scaled the rest of the way.
QSize scaledJpegFrame(QSize declared, QSize wanted) {
    const double factor =
        qMin(double(declared.width()) / wanted.width(), double(declared.height()) / wanted.height());
    const int eighths = qBound(1, qCeil(8 / factor), 8);
    return QSize(int((std::int64_t(declared.width()) * eighths + 7) / 8),
                 int((std::int64_t(declared.height()) * eighths + 7) / 8));
}

std::optional<Cost> jpegCost(QByteArrayView data, int side) {
    const std::optional<JpegFrame> frame = jpegFrame(data);
    if (!frame || pixelsOf(frame->size) > maximumDeclaredPixels)
        return std::nullopt;
    const JpegScans scans = jpegScans(data, *frame);
    if (scans.count > ContactPicture::maximumJpegScans || scans.blocks > ContactPicture::maximumJpegBlocks ||
        frame->keptBlocks > ContactPicture::maximumJpegKeptBlocks)
        return std::nullopt;
    const QSize wanted = coveringSize(frame->size, side);
    const QRect kept = keptPart(wanted);
    // Qt makes grey pictures of one byte a pixel, colour ones of four.
    const bool grey = frame->components == 1;
    const int pixelBytes = grey ? 1 : 4;
    std::int64_t bytes = frame->buffers;
    if (wanted == frame->size) {
        // Read at its own size, Qt's reader makes only the part kept, copied out of a
        // row of samples at a time.
        bytes +=
            bytesOfPixels(kept.size(), pixelBytes) + std::int64_t(frame->size.width()) * frame->components;
    } else {
        // Scaling the rest of the way scales a grey one from a copy converted to four
        // bytes a pixel, then converts the result back. The part kept is cut from it.
        const QSize made = scaledJpegFrame(frame->size, wanted);
        bytes += bytesOfPixels(made, pixelBytes);
        if (made != wanted)
            bytes += (grey ? convertedCopy(made, 1, 4) : 0) + bytesOfPixels(wanted) +
                     (grey ? pixelsOf(wanted) : 0);
        if (kept.size() != wanted)
            bytes += bytesOfPixels(kept.size(), pixelBytes);
    }
    return Cost{"jpeg", frame->size, wanted, kept, bytes};
}

// ---- PNG -------------------------------------------------------------------------

// What the rows of a PNG inflate to: each a filter byte and its samples, and when
// interlaced, the rows of each of the seven passes over the picture (a pass that
// takes no pixels has none).
std::int64_t pngRowsSize(quint32 width, quint32 height, int bitsPerPixel, bool interlaced) {
    const auto rows = [bitsPerPixel](std::int64_t columns, std::int64_t count) {
        return columns > 0 && count > 0 ? count * (1 + (columns * bitsPerPixel + 7) / 8) : 0;
    };
    if (!interlaced)
        return rows(width, height);
    // Each pass's first column and row, and its steps.
    constexpr std::array<std::array<int, 4>, 7> passes{
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    std::int64_t size = 0;
    for (const auto& [x, y, dx, dy] : passes)
        size += rows((std::int64_t(width) - x + dx - 1) / dx, (std::int64_t(height) - y + dy - 1) / dy);
    return size;
}

std::optional<Cost> pngCost(QByteArrayView data, int side) {
    // The header chunk comes first, and says it all but whether there is a
    // transparent colour, which a chunk before the image data tells.
    constexpr qsizetype headerEnd = 8 + 8 + 13 + 4;
    if (data.size() < headerEnd || qFromBigEndian<quint32>(data.data() + 8) != 13 ||
        data.sliced(12, 4) != QByteArrayView("IHDR"))
        return std::nullopt;
    const quint32 width = qFromBigEndian<quint32>(data.data() + 16);
    const quint32 height = qFromBigEndian<quint32>(data.data() + 20);
    const int depth = byteAt(data, 24);
    const int colour = byteAt(data, 25);
    const bool interlaced = byteAt(data, 28) == 1;
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        std::int64_t(width) * height > ContactPicture::maximumWholePixels || byteAt(data, 26) != 0 ||
        byteAt(data, 27) != 0 || byteAt(data, 28) > 1)
        return std::nullopt;
    const bool depthFits =
        (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
        (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
        ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    if (!depthFits)
        return std::nullopt;
    bool transparentColour = false;
    bool palette = false;
    bool imageData = false;
    for (qsizetype at = headerEnd; at + 8 <= data.size();) {
        const quint32 length = qFromBigEndian<quint32>(data.data() + at);
        const QByteArrayView type = data.sliced(at + 4, 4);
        if (type == QByteArrayView("IDAT")) {
            imageData = true;
            break;
        }
        transparentColour = transparentColour || type == QByteArrayView("tRNS");
        palette = palette || type == QByteArrayView("PLTE");
        if (length > 0x7FFFFFFF || length > quint32(data.size() - at - 12))
            break;
        at += 12 + qsizetype(length);
    }
    // Without its palette a palette picture would be read as colour.
    if (!imageData || (colour == 3 && !palette))
        return std::nullopt;

    // The picture Qt's PNG reader makes: one bit or one byte a pixel for grey and
    // palette pictures, eight bytes for sixteen bits a sample (but two for plain grey),
    // four bytes otherwise.
    const QSize size{int(width), int(height)};
    const bool sixteen = depth == 16;
    const bool mono = depth == 1 && (colour == 0 || colour == 3);
    const bool eightBitColour = !sixteen && (colour == 2 || colour == 4 || colour == 6);
    const bool greySixteen = sixteen && colour == 0 && !transparentColour;
    int bytesPerPixel = 1;
    if (eightBitColour)
        bytesPerPixel = 4;
    else if (sixteen)
        bytesPerPixel = greySixteen ? 2 : 8;
    const QSize wanted = coveringSize(size, side);
    // libpng's rows: the one it reads and the one before, in the file's own samples.
    const std::int64_t rows = 2 * std::int64_t(width) * (sixteen ? 8 : 4);
    const std::int64_t frameBytes = mono ? pixelsOf(size) / 8 : bytesOfPixels(size, bytesPerPixel);
    std::int64_t whole = 0; // the pictures of the full size
    std::int64_t small = 0; // those of the size asked for
    if (wanted == size) {
        whole = frameBytes;
    } else if (eightBitColour && !interlaced) {
        // Eight-bit colour read row by row is scaled while it is read.
        small = bytesOfPixels(wanted) + std::int64_t(width) * 4 * 6;
    } else {
        // Otherwise it is read whole, then scaled from a copy converted to the four or
        // eight bytes a pixel that scaling works in (none for opaque colour), and a
        // grey or palette picture is converted back from the scaled one.
        const int scaledBytes = sixteen ? 8 : 4;
        whole = frameBytes;
        if (mono)
            whole += pixelsOf(size) / 8 + bytesOfPixels(size, scaledBytes);
        else if (colour != 2 || transparentColour)
            whole += convertedCopy(size, bytesPerPixel, scaledBytes);
        small = bytesOfPixels(wanted, scaledBytes) * (bytesPerPixel < 4 ? 2 : 1);
    }
    if (whole > ContactPicture::maximumWholeBytes)
        return std::nullopt;
    // The part kept is cut from the picture read, in the form of that picture.
    const QRect kept = keptPart(wanted);
    if (kept.size() != wanted)
        small += bytesOfPixels(kept.size(), wanted == size ? bytesPerPixel : sixteen ? 8 : 4);
    const int channels = std::array{1, 0, 3, 1, 2, 0, 4}[std::size_t(colour)];
    const std::int64_t imageRows = pngRowsSize(width, height, channels * depth, interlaced);
    return Cost{"png", size, wanted, kept, whole + small + rows, imageRows};
}

// Whether the image data of the PNG `chunks` inflates to more than its rows, `rows`
// bytes, and a quarter of that again (64 KiB at least: room for an encoder that
// writes a row too many). Once libpng has the rows it inflates whatever data is left
// to check that none is, up to a thousand bytes from each one: a few megabytes going
// on past a single row held it a quarter of a minute. Here the data is inflated only
// up to that bound, a piece at a time and thrown away: the first run of IDAT chunks,
// as libpng reads it, with the largest window, as Qt has libpng inflate whatever the
// zlib header says. Data that cannot be inflated is left for the decoder to refuse.
bool pngDataGoesPastItsRows(QByteArrayView chunks, std::int64_t rows) {
    const std::int64_t bound = rows + rows / 4 + (std::int64_t(64) << 10);
    z_stream stream{};
    // Raw deflate: the zlib header, two bytes, is skipped here.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<Bytef> out(std::size_t(64) << 10);
    qsizetype header = 2;
    std::int64_t inflated = 0;
    bool imageData = false;
    bool done = false;
    for (qsizetype at = 8; !done && at + 8 <= chunks.size();) {
        const qsizetype length =
            qMin<qsizetype>(qFromBigEndian<quint32>(chunks.data() + at), chunks.size() - at - 8);
        const bool idat = chunks.sliced(at + 4, 4) == QByteArrayView("IDAT");
        if (imageData && !idat)
            break;
        imageData = idat;
        if (idat) {
            QByteArrayView in = chunks.sliced(at + 8, length);
            const qsizetype skipped = qMin(header, in.size());
            in = in.sliced(skipped);
            header -= skipped;
            stream.next_in = reinterpret_cast<const Bytef*>(in.data());
            stream.avail_in = uInt(in.size());
            while (stream.avail_in > 0) {
                stream.next_out = out.data();
                stream.avail_out = uInt(qMin<std::int64_t>(std::int64_t(out.size()), bound + 1 - inflated));
                const int result = inflate(&stream, Z_NO_FLUSH);
                inflated += std::int64_t(stream.next_out - out.data());
                // Its end, data libpng cannot inflate either, or past the bound.
                if (result != Z_OK || inflated > bound) {
                    done = true;
                    break;
                }
            }
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    return inflated > bound;
}

// The PNG `data` with only the chunks its pixels are made of: the header, the
// palette and transparency, the colour space and the image data. Everything else
// only rides along, and Qt's reader unpacks every compressed text chunk, before the
// image data and after it, each to as much as eight megabytes from a few kilobytes: a
// photo of a megabyte or two could take gigabytes and half a minute. A chunk that
// runs past the end stays, for the decoder to refuse the photo as it would have.
QByteArray pngPixelChunks(QByteArrayView data) {
    static const QByteArrayView kept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND",
                                          "gAMA", "cHRM", "sRGB", "iCCP", "sBIT"};
    QByteArray chunks(data.first(8).toByteArray());
    for (qsizetype at = 8; at < data.size();) {
        const quint32 length = at + 12 <= data.size() ? qFromBigEndian<quint32>(data.data() + at) : 0;
        if (at + 12 > data.size() || length > quint32(data.size() - at - 12)) {
            chunks += data.sliced(at);
            break;
        }
        const QByteArrayView type = data.sliced(at + 4, 4);
        const qsizetype end = at + 12 + qsizetype(length);
        if (std::find(std::begin(kept), std::end(kept), type) != std::end(kept))
            chunks += data.sliced(at, end - at);
        if (type == QByteArrayView("IEND"))
            break;
        at = end;
    }
    return chunks;
}

// ---- GIF -------------------------------------------------------------------------

// The pixels that the LZW codes of a GIF frame spell, counted as Qt's decoder expands
// them but without expanding them; counting stops once past `bound`. The data is a
// run of sub-blocks starting at `at`; the codes end with the end code, the empty
// sub-block or the end of the data. A code whose string Qt would take from outside
// its table counts as the longest string there is.
std::int64_t gifSpelledPixels(QByteArrayView data, qsizetype at, int codeBits, std::int64_t bound) {
    constexpr int tableSize = 4096;
    const int clear = 1 << codeBits;
    const int end = clear + 1;
    int codeSize = codeBits + 1;
    int nextCodeSizeAt = 2 * clear;
    int nextCode = clear + 2;
    std::array<int, tableSize> lengths{};
    const auto length = [&](int code) {
        if (code < clear)
            return 1;
        return code >= clear + 2 && code < nextCode ? lengths[std::size_t(code)] : tableSize;
    };
    bool first = true;
    int previous = 0;
    std::int64_t spelled = 0;
    quint32 bits = 0;
    int bitCount = 0;
    while (at < data.size()) {
        const qsizetype blockSize = byteAt(data, at++);
        if (blockSize == 0)
            break;
        for (const qsizetype blockEnd = qMin(at + blockSize, data.size()); at < blockEnd; ++at) {
            bits |= quint32(byteAt(data, at)) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    if (!first) {
                        codeSize = codeBits + 1;
                        nextCodeSizeAt = 2 * clear;
                        nextCode = clear + 2;
                    }
                    first = true;
                    continue;
                }
                if (code == end)
                    return spelled;
                if (first) {
                    spelled += 1;
                    first = false;
                } else {
                    spelled += code >= nextCode ? length(previous) + 1 : length(code);
                    if (nextCode < tableSize) {
                        lengths[std::size_t(nextCode)] = qMin(length(previous) + 1, tableSize);
                        ++nextCode;
                        if (nextCode >= nextCodeSizeAt && nextCodeSizeAt < tableSize) {
                            nextCodeSizeAt *= 2;
                            ++codeSize;
                        }
                    }
                }
                previous = code;
                if (spelled > bound)
                    return spelled;
            }
        }
    }
    return spelled;
}

std::optional<Cost> gifCost(QByteArrayView data, int side) {
    constexpr qsizetype screenEnd = 6 + 7;
    if (data.size() < screenEnd)
        return std::nullopt;
    const QSize screen(qFromLittleEndian<quint16>(data.data() + 6),
                       qFromLittleEndian<quint16>(data.data() + 8));
    const quint8 screenFlags = byteAt(data, 10);
    qsizetype at = screenEnd + ((screenFlags & 0x80) ? 3 * (2 << (screenFlags & 0x07)) : 0);
    // Up to the first frame; only the last graphic control before it counts.
    bool transparent = false;
    bool restoresPrevious = false;
    while (at < data.size() && byteAt(data, at) == 0x21) {
        if (at + 2 >= data.size())
            return std::nullopt;
        const bool control = byteAt(data, at + 1) == 0xF9;
        at += 2;
        if (control) {
            if (byteAt(data, at) < 4 || at + 1 >= data.size())
                return std::nullopt; // Qt would take what its fields lack from stale values
            transparent = byteAt(data, at + 1) & 0x01;
            restoresPrevious = ((byteAt(data, at + 1) >> 2) & 0x07) == 3;
        }
        while (at < data.size() && byteAt(data, at) != 0)
            at += 1 + byteAt(data, at);
        ++at;
    }
    constexpr qsizetype descriptorSize = 10;
    if (at + descriptorSize + 1 > data.size() || byteAt(data, at) != 0x2C)
        return std::nullopt;
    const QRect frame(
        qFromLittleEndian<quint16>(data.data() + at + 1), qFromLittleEndian<quint16>(data.data() + at + 3),
        qFromLittleEndian<quint16>(data.data() + at + 5), qFromLittleEndian<quint16>(data.data() + at + 7));
    const quint8 frameFlags = byteAt(data, at + 9);
    at += descriptorSize + ((frameFlags & 0x80) ? 3 * (2 << (frameFlags & 0x07)) : 0);
    // Qt makes its picture the size of the screen, or where the screen says 0, as far
    // as the frame reaches. A frame that reaches outside the picture is expanded in
    // full all the same, and its data may spell far more pixels than the frame has.
    const QSize picture(screen.width() > 0 ? screen.width() : frame.x() + frame.width(),
                        screen.height() > 0 ? screen.height() : frame.y() + frame.height());
    if (frame.isEmpty() || !QRect(QPoint(), picture).contains(frame) ||
        pixelsOf(picture) > ContactPicture::maximumWholePixels || at >= data.size())
        return std::nullopt;
    // Qt reads codes of up to twelve bits, the most LZW has, whatever the colours.
    const int codeBits = byteAt(data, at);
    if (codeBits < 1 || codeBits > 12)
        return std::nullopt;
    // One string more than the frame holds: what an encoder may write past its end.
    const std::int64_t bound = pixelsOf(frame.size()) + 4096;
    if (gifSpelledPixels(data, at + 1, codeBits, bound) > bound)
        return std::nullopt;

    // The picture, a copy of what the frame covers when it is to be restored
    // afterwards, when scaled, the copy scaling converts a transparent picture to and
    // the scaled one, and the part kept cut from that.
    const QSize wanted = coveringSize(picture, side);
    const QRect kept = keptPart(wanted);
    std::int64_t whole = bytesOfPixels(picture) + (restoresPrevious ? bytesOfPixels(frame.size()) : 0);
    std::int64_t small = 0;
    if (wanted != picture) {
        whole += transparent ? bytesOfPixels(picture) : 0;
        small = bytesOfPixels(wanted);
    }
    if (kept.size() != wanted)
        small += bytesOfPixels(kept.size());
    if (whole > ContactPicture::maximumWholeBytes)
        return std::nullopt;
    return Cost{"gif", picture, wanted, kept, whole + small};
}

// ---- Any photo -------------------------------------------------------------------

// The format as the bytes themselves tell it, never as a decoder guesses it: a
// decoder that claims the bytes first could be one whose cost nobody knows.
std::optional<Cost> costOf(QByteArrayView data, int side) {
    if (data.startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
        return jpegCost(data, side);
    if (data.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return pngCost(data, side);
    if (data.startsWith(QByteArrayView("GIF87a")) || data.startsWith(QByteArrayView("GIF89a")))
        return gifCost(data, side);
    return std::nullopt;
}

} // namespace

namespace ContactPicture {

QSize coveringSize(QSize size, int side) {
    // Covering the square takes the shorter side down to `side`; never up.
    if (side <= 0 || size.isEmpty() || qMin(size.width(), size.height()) <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
}

QRect keptPart(QSize size) {
    const int shorter = qMin(size.width(), size.height());
    const int longer = qMax(size.width(), size.height());
    if (shorter <= 0 || longer <= 2 * std::int64_t(shorter) + 1)
        return QRect(QPoint(), size);
    // Its long side and the part's differ by an even number of pixels, so the part's
    // centre is the picture's to the pixel and the square drawn is the very same.
    const int length = 2 * shorter + (longer - 2 * shorter) % 2;
    const int offset = (longer - length) / 2;
    return size.width() > size.height() ? QRect(offset, 0, length, shorter)
                                        : QRect(0, offset, shorter, length);
}

std::optional<QImage> decode(const QByteArray& data, int side, std::int64_t budget) {
    const std::optional<Cost> cost = costOf(data, side);
    if (!cost || cost->bytes > budget)
        return std::nullopt;
    // The buffer needs a non-const array; this one shares the data.
    const bool png = qstrcmp(cost->format, "png") == 0;
    QByteArray bytes = png ? pngPixelChunks(data) : data;
    if (png && pngDataGoesPastItsRows(bytes, cost->imageRows))
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the format the bytes were found to be: no other sees them.
    QImageReader reader(&buffer, cost->format);
    reader.setAutoDetectImageFormat(false);
    // Read at its own size, only the part kept is asked for: Qt's JPEG reader makes no
    // more than that, the others cut it from the whole. Scaled, it is cut afterwards:
    // asked for a part, the JPEG reader may read it at another scale.
    const bool cut = cost->kept.size() != cost->wanted;
    if (cost->wanted != cost->size)
        reader.setScaledSize(cost->wanted);
    else if (cut)
        reader.setClipRect(cost->kept);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (cut && cost->wanted != cost->size)
        image = image.copy(cost->kept);
    return image;
}

} // namespace ContactPicture
