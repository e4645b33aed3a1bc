#include "contactpicture.h"

#include <QBuffer>
#include <QImageReader>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first

#include <jpeglib.h>

namespace {

std::int64_t bytesOfPixels(QSize size) {
    // Qt's decoders make 32-bit pictures.
    return std::int64_t(4) * size.width() * size.height();
}

std::int64_t roundedUp(std::int64_t value, std::int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf leave;
};

extern "C" void leaveReading(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->leave, 1);
}

extern "C" void keepQuiet(j_common_ptr, int) {}

// What libjpeg, which Qt's JPEG reader drives, keeps while it reads the frame of
// `data`, from the frame's header: for each component a band of sample rows (with
// the rows around it that upsampling reads), and every coefficient of the whole frame
// when it comes in more than one scan (progressive, or components sent one after
// another), since each scan adds to all of them. None when the header cannot be read.
// Only values that need no destructor live here: an error leaves by longjmp.
std::optional<std::int64_t> jpegBuffers(const QByteArray& data) {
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
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool wholeFrame = jpeg_has_multiple_scans(&info);
    std::int64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const std::int64_t columns = roundedUp(component.width_in_blocks, component.h_samp_factor);
        const std::int64_t rows = roundedUp(component.height_in_blocks, component.v_samp_factor);
        bytes += 3 * columns * DCTSIZE * component.v_samp_factor * DCTSIZE;
        if (wholeFrame)
            bytes += columns * rows * std::int64_t(sizeof(JBLOCK));
    }
    jpeg_destroy_decompress(&info);
    return bytes;
}

// The frame Qt's JPEG reader has libjpeg make for `wanted`: scaled down by 8, 4 or 2
// while that still covers it, then scaled the rest of the way.
QSize jpegFrame(QSize declared, QSize wanted) {
    for (const int denominator : {8, 4, 2}) {
        if (declared.width() >= wanted.width() * denominator &&
            declared.height() >= wanted.height() * denominator)
            return QSize((declared.width() + denominator - 1) / denominator,
                         (declared.height() + denominator - 1) / denominator);
    }
    return declared;
}

} // namespace

namespace ContactPicture {

QSize coveringSize(QSize size, int side) {
    // Covering the square takes the shorter side down to `side`; never up.
    if (side <= 0 || size.isEmpty() || qMin(size.width(), size.height()) <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
}

std::optional<QImage> decode(const QByteArray& data, int side, std::int64_t budget) {
    QByteArray bytes = data; // the buffer needs a non-const array; this one shares the data
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (std::int64_t(declared.width()) * declared.height() > maximumDeclaredPixels)
            return std::nullopt;
        const QSize wanted = coveringSize(declared, side);
        // What the decoder keeps, the frame it decodes, and the picture scaled from it.
        std::int64_t needed = 0;
        QSize frame = declared; // other formats are decoded whole, then scaled
        if (reader.format() == "jpeg") {
            const std::optional<std::int64_t> buffers = jpegBuffers(data);
            if (!buffers)
                return std::nullopt;
            needed += *buffers;
            frame = jpegFrame(declared, wanted);
        }
        needed += bytesOfPixels(frame);
        if (frame != wanted)
            needed += bytesOfPixels(wanted);
        if (needed > budget)
            return std::nullopt;
        if (wanted != declared)
            reader.setScaledSize(wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A format that does not tell its size before reading is scaled afterwards.
    if (!declared.isValid()) {
        const QSize wanted = coveringSize(image.size(), side);
        if (wanted != image.size())
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace ContactPicture
