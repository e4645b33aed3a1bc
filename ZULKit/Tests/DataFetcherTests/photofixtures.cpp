#include "photofixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <array>

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian16(int value) {
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// Codes written least significant bit first, as GIF and deflate read them.
class CodeWriter {
public:
    void write(quint32 code, int size) {
        m_bits |= quint32(code) << m_count;
        m_count += size;
        while (m_count >= 8) {
            m_bytes += char(m_bits & 0xFF);
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void writeZeros(qint64 count) {
        for (; count > 0 && m_count > 0; --count)
            write(0, 1);
        m_bytes += QByteArray(count / 8, '\0');
        write(0, int(count % 8));
    }
    QByteArray finished() {
        if (m_count > 0)
            m_bytes += char(m_bits & 0xFF);
        m_count = 0;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

// A zlib stream of `count` zero bytes in about a thousandth of that, as densely as
// deflate goes: one block with codes of its own, in which a zero takes two bits and
// a copy of the 258 bytes before takes two more (one for the length, one for the
// distance). Huffman codes are written from their most significant bit.
QByteArray deflatedZeros(qint64 count) {
    CodeWriter writer;
    writer.write(1, 1);         // the last block
    writer.write(2, 2);         // of its own codes
    writer.write(286 - 257, 5); // the lengths of 286 literal and length codes
    writer.write(1 - 1, 5);     // of one distance code
    writer.write(18 - 4, 4);    // and those of the first 18 code length codes
    // The code of the code lengths: a run of zero lengths (18) is 0, the lengths 1 and
    // 2 are 10 and 11; the others go unused.
    for (const int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1})
        writer.write(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    const auto lengthOne = [&] { writer.write(0b01, 2); };
    const auto lengthTwo = [&] { writer.write(0b11, 2); };
    const auto zeroLengths = [&](int run) {
        writer.write(0, 1);
        writer.write(quint32(run - 11), 7);
    };
    // The literal zero 10, the end of the block 11, a length of 258 0; distance 1 0.
    lengthTwo();
    zeroLengths(138);
    zeroLengths(117);
    lengthTwo();
    zeroLengths(28);
    lengthOne();
    lengthOne();
    const auto zero = [&] { writer.write(0b01, 2); };
    if (count > 0)
        zero();
    const qint64 copies = count > 0 ? (count - 1) / 258 : 0;
    writer.writeZeros(2 * copies);
    for (qint64 left = count > 0 ? (count - 1) % 258 : 0; left > 0; --left)
        zero();
    writer.write(0b11, 2); // the end of the block
    QByteArray stream("\x78\x01", 2);
    stream += writer.finished();
    return stream + bigEndian32(quint32((count % 65521) << 16 | 1)); // Adler-32 of zeros
}

// A zlib stream of the zero rows `rows` as an encoder that does not compress writes
// them: in stored blocks, one for each row (and more for a row of more than 64 KB),
// ended by an empty last one.
QByteArray storedRows(qint64 rows, qint64 rowSize) {
    QByteArray stream("\x78\x01", 2);
    const auto block = [&](bool last, qint64 size) {
        stream += char(last ? 1 : 0);
        stream += littleEndian16(int(size)) + littleEndian16(int(size ^ 0xFFFF));
        stream += QByteArray(size, '\0');
    };
    for (qint64 row = 0; row < rows; ++row) {
        for (qint64 left = rowSize; left > 0; left -= 65535)
            block(false, qMin<qint64>(left, 65535));
    }
    block(true, 0);
    return stream + bigEndian32(quint32(((rows * rowSize) % 65521) << 16 | 1));
}

} // namespace

namespace PhotoFixtures {

QByteArray encoded(QSize size, const char* format, bool progressive, QImage::Format pixels) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image.convertToFormat(pixels));
    return bytes;
}

QByteArray declaring(QByteArray bytes, QSize declared) {
    for (qsizetype i = 2; i + 8 < bytes.size() && quint8(bytes.at(i)) == 0xFF;
         i += 2 + (quint8(bytes.at(i + 2)) << 8 | quint8(bytes.at(i + 3)))) {
        const auto marker = quint8(bytes.at(i + 1));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            bytes[i + 5] = char(declared.height() >> 8);
            bytes[i + 6] = char(declared.height() & 0xFF);
            bytes[i + 7] = char(declared.width() >> 8);
            bytes[i + 8] = char(declared.width() & 0xFF);
            return bytes;
        }
    }
    qFatal("no frame header");
}

QByteArray withLastScanRepeated(const QByteArray& bytes, int times) {
    // Inside a scan's data 0xFF is always followed by 0 or a restart, so the last
    // 0xFF 0xDA starts the last scan; libjpeg ends its files with the end marker.
    const qsizetype last = bytes.lastIndexOf(QByteArrayView("\xFF\xDA"));
    if (last < 0 || !bytes.endsWith(QByteArrayView("\xFF\xD9")))
        qFatal("no scan");
    const QByteArray scan = bytes.sliced(last, bytes.size() - 2 - last);
    return bytes.first(bytes.size() - 2) + scan.repeated(times) + QByteArray("\xFF\xD9");
}

QByteArray png(QSize size, PngShape shape) {
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header += char(shape.depth);
    header += char(shape.colourType);
    header += QByteArray(2, '\0');
    header += char(shape.interlaced ? 1 : 0);
    const int channels = std::array{1, 0, 3, 1, 2, 0, 4}[std::size_t(shape.colourType)];
    const auto rowBytes = [&](qint64 width) { return (width * channels * shape.depth + 7) / 8; };
    // Each row a filter byte and zero samples; interlaced, seven passes of rows.
    qint64 raw = 0;
    if (shape.interlaced) {
        constexpr std::array<std::array<int, 4>, 7> passes{{{0, 0, 8, 8},
                                                            {4, 0, 8, 8},
                                                            {0, 4, 4, 8},
                                                            {2, 0, 4, 4},
                                                            {0, 2, 2, 4},
                                                            {1, 0, 2, 2},
                                                            {0, 1, 1, 2}}};
        for (const auto& [x, y, dx, dy] : passes) {
            const qint64 width = size.width() > x ? (size.width() - x + dx - 1) / dx : 0;
            const qint64 height = size.height() > y ? (size.height() - y + dy - 1) / dy : 0;
            if (width > 0)
                raw += (1 + rowBytes(width)) * height;
        }
    } else {
        raw = (1 + rowBytes(size.width())) * size.height();
    }
    QByteArray bytes("\x89PNG\r\n\x1A\n");
    if (!shape.headerFirst)
        bytes += chunk("tEXt", QByteArray("Comment\0first", 13));
    bytes += chunk("IHDR", header);
    if (shape.colourType == 3)
        bytes += chunk("PLTE", QByteArray("\xFF\x00\x00\x00\x00\xFF", 6));
    if (shape.transparentColour)
        bytes += chunk("tRNS", shape.colourType == 3 ? QByteArray(1, '\0')
                                                     : QByteArray(shape.colourType == 0 ? 2 : 6, '\0'));
    if (shape.stored && !shape.interlaced)
        bytes += chunk("IDAT", storedRows(size.height(), 1 + rowBytes(size.width())));
    else
        bytes += chunk("IDAT", deflatedZeros(raw + shape.dataPastRows));
    bytes += chunk("IEND", {});
    return bytes;
}

QByteArray withCompressedText(const QByteArray& png, const QByteArray& text) {
    const QByteArray deflated = qCompress(text, 9).mid(4); // without Qt's length in front
    const qsizetype imageData = png.indexOf("IDAT") - 4;
    const qsizetype end = png.lastIndexOf("IEND") - 4;
    QByteArray bytes =
        png.left(end) + chunk("iTXt", QByteArray("After\0\1\0\0\0", 10) + deflated) + png.mid(end);
    bytes.insert(imageData, chunk("zTXt", QByteArray("Before\0\0", 8) + deflated));
    return bytes;
}

QByteArray lzw(const QList<Run>& runs, int codeBits) {
    // Colours of `codeBits` bits: the clear code 2^codeBits, the end code and the
    // table's first code after it. After a clear code the first code is the colour
    // itself; each one after names the newest string, the one before it and one more
    // of the colour, so a run of n needs about the square root of 2n codes; a full
    // table repeats its longest string (with codes of twelve bits the table is full
    // from the start).
    const int clear = 1 << codeBits;
    const int end = clear + 1;
    const int first = clear + 2;
    constexpr int tableSize = 4096;
    CodeWriter writer;
    int codeSize = codeBits + 1;
    for (const Run& run : runs) {
        writer.write(clear, codeSize);
        codeSize = codeBits + 1;
        int next = first;
        int nextSizeAt = 2 * clear;
        writer.write(run.colour, codeSize);
        qint64 left = run.length - 1;
        int longest = 1; // the longest string of the colour in the table
        while (left > 0) {
            // The newest string is of length longest + 1 when the table can grow.
            const bool grows = next < tableSize;
            const qint64 length = qMin<qint64>(left, grows ? longest + 1 : longest);
            writer.write(length == 1 ? run.colour : first + int(length) - 2, codeSize);
            left -= length;
            if (grows) {
                ++next;
                longest = qMax(longest, next - first + 1);
                if (next >= nextSizeAt && nextSizeAt < tableSize) {
                    nextSizeAt *= 2;
                    ++codeSize;
                }
            }
        }
    }
    writer.write(end, codeSize);
    const QByteArray codes = writer.finished();
    QByteArray data(1, char(codeBits));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        data += char(block.size());
        data += block;
    }
    return data + '\0';
}

QByteArray gif(QSize screen, QRect frame, const QByteArray& imageData, GifShape shape) {
    QByteArray bytes("GIF89a");
    bytes += littleEndian16(screen.width()) + littleEndian16(screen.height());
    bytes += QByteArray("\x81\x00\x00", 3); // a global palette of four colours
    bytes += QByteArray("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF", 12);
    if (shape.transparent || shape.restoresPrevious) {
        const char flags = char((shape.restoresPrevious ? 3 << 2 : 0) | (shape.transparent ? 1 : 0));
        bytes += QByteArray("\x21\xF9\x04", 3) + flags + QByteArray("\x00\x00\x02\x00", 4);
    }
    bytes += ',';
    bytes += littleEndian16(frame.x()) + littleEndian16(frame.y());
    bytes += littleEndian16(frame.width()) + littleEndian16(frame.height());
    bytes += '\0';
    return bytes + imageData + ';';
}

QList<Run> halves(QSize size) {
    QList<Run> runs;
    for (int y = 0; y < size.height(); ++y)
        runs << Run{0, size.width() / 2} << Run{1, size.width() - size.width() / 2};
    return runs;
}

QByteArray gifHalves(QSize size) {
    return gif(size, QRect(QPoint(), size), lzw(halves(size)));
}

QByteArray iconHolding(const QByteArray& image, QSize says) {
    QByteArray bytes("\x00\x00\x01\x00\x01\x00", 6);
    bytes += char(says.width() & 0xFF);
    bytes += char(says.height() & 0xFF);
    bytes += QByteArray("\x00\x00\x01\x00\x20\x00", 6); // no palette; one plane of 32 bits
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(image.size()), size.data());
    QByteArray offset(4, '\0');
    qToLittleEndian(quint32(6 + 16), offset.data());
    return bytes + size + offset + image;
}

QByteArray svgDrawing(const QByteArray& jpeg, int count) {
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                     " width=\"100\" height=\"100\">";
    for (int i = 0; i < count; ++i)
        svg += "<image x=\"0\" y=\"0\" width=\"100\" height=\"100\" xlink:href=\"data:image/jpeg;base64," +
               jpeg.toBase64() + "\"/>";
    return svg + "</svg>";
}

} // namespace PhotoFixtures
