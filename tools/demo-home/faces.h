#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// Small made-up portraits for the demo address book: a face drawn from a few
// shapes on a coloured disc. Nobody real is pictured.
namespace DemoFaces {

struct Look {
    QColor background;
    QColor skin;
    QColor hair;
    bool longHair = false;
    bool glasses = false;
};

// A square PNG of `size` pixels.
[[nodiscard]] QByteArray portrait(const Look& look, int size = 128);

// A JPEG of `size` pixels as a phone camera exports one: the face on a grainy
// background, so that it is as dear to decode and about as large as a real photo.
// `seed` varies the grain.
[[nodiscard]] QByteArray photo(const Look& look, QSize size, quint32 seed);

} // namespace DemoFaces
