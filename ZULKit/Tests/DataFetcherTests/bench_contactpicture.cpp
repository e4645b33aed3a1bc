// What decoding a card photo costs at the size the hive draws it (side 200), for
// ordinary photos and for the worst of each kind the decoder still accepts: a JPEG
// keeping the most blocks whole or reading the most in all its scans, a PNG or GIF of
// the most pixels in the forms that take the longest per pixel, a PNG whose image
// data goes on past its rows as far as it may. Each of those is built from a few
// bytes, as a hostile card would carry it.
// Run: bench_contactpicture --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "contactpicture.h"
#include "photofixtures.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio> // jpeglib.h needs FILE declared first
#include <vector>

#include <jpeglib.h>

using namespace PhotoFixtures;

namespace {

constexpr int side = 200;

// A JPEG of one flat grey written by libjpeg: a few hundred bytes for any size.
QByteArray flatJpeg(QSize size, int components, bool progressive, bool arithmetic, int sampling = 2) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    if (components == 3) {
        info.comp_info[0].h_samp_factor = sampling;
        info.comp_info[0].v_samp_factor = sampling;
    }
    if (progressive)
        jpeg_simple_progression(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(size.width()) * std::size_t(components), 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(length));
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

void decodes(benchmark::State& state, const QByteArray& photo) {
    for (auto _ : state) {
        const std::optional<QImage> picture = ContactPicture::decode(photo, side);
        if (!picture)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(picture);
    }
    state.counters["kB"] = double(photo.size()) / 1000;
}

// 4096 x 4096 in flat progressive YCbCr (2.1 million blocks in ten scans), its last
// scan, the luminance's final refinement (0.26 million blocks), repeated up to the
// most blocks allowed: the scans without end, cut short.
QByteArray repeatedRefinements(bool arithmetic) {
    return withLastScanRepeated(flatJpeg(QSize(4096, 4096), 3, true, arithmetic), 22);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QList<std::pair<const char*, QByteArray>> photos = {
        {"camera JPEG 4032x3024", encoded(QSize(4032, 3024), "JPEG")},
        {"camera JPEG 4032x3024 progressive", encoded(QSize(4032, 3024), "JPEG", true)},
        {"PNG 2000x2000", encoded(QSize(2000, 2000), "PNG")},
        {"GIF 1000x1000", gifHalves(QSize(1000, 1000))},
        // The most blocks kept whole, the most read in all scans, and both, in the
        // forms that cost the most per block.
        {"JPEG 6688x6688 flat progressive", flatJpeg(QSize(6688, 6688), 3, true, false)},
        {"JPEG 6688x6688 flat progressive arithmetic", flatJpeg(QSize(6688, 6688), 3, true, true)},
        {"JPEG 4096x4096 flat progressive CMYK arithmetic", flatJpeg(QSize(4096, 4096), 4, true, true)},
        {"JPEG 4096x4096 flat progressive CMYK arithmetic, 26 scans",
         withLastScanRepeated(flatJpeg(QSize(4096, 4096), 4, true, true), 8)},
        {"JPEG 4096x4096 32 scans", repeatedRefinements(false)},
        {"JPEG 4096x4096 32 scans arithmetic", repeatedRefinements(true)},
        {"JPEG 16384x16384 flat baseline", flatJpeg(QSize(16384, 16384), 3, false, false)},
        // The most pixels allowed, and the most bytes of them at full size, in the
        // forms that cost the most per pixel.
        {"PNG 4096x4096 8-bit", png(QSize(4096, 4096), {})},
        {"PNG 4096x4096 8-bit, a quarter more past its rows",
         png(QSize(4096, 4096), {.dataPastRows = 4096 * (1 + 3 * 4096) / 4})},
        {"PNG 4096x4096 palette", png(QSize(4096, 4096), {.colourType = 3})},
        {"PNG 3547x3547 16-bit", png(QSize(3547, 3547), {.depth = 16})},
        {"PNG 2896x2896 16-bit grey", png(QSize(2896, 2896), {.depth = 16, .colourType = 0})},
        {"PNG 2508x2508 16-bit with alpha", png(QSize(2508, 2508), {.depth = 16, .colourType = 6})},
        // Strips, of which only the centred part is kept: a PNG of the most pixels,
        // a JPEG as wide as JPEG goes.
        {"PNG 167772x100", png(QSize(167772, 100), {})},
        {"JPEG 65500x100", encoded(QSize(65500, 100), "JPEG")},
        {"GIF 25599x100", gifHalves(QSize(25599, 100))},
        {"GIF 3547x3547 transparent",
         gif(QSize(3547, 3547), QRect(0, 0, 3547, 3547), lzw({{0, 3547 * 3547}}), {.transparent = true})},
        {"GIF 2896x2896 transparent, restoring",
         gif(QSize(2896, 2896), QRect(0, 0, 2896, 2896), lzw({{0, 2896 * 2896}}),
             {.transparent = true, .restoresPrevious = true})},
    };
    for (const auto& [name, photo] : photos)
        benchmark::RegisterBenchmark(name, decodes, photo)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
