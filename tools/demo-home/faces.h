#pragma once

#include <QByteArray>
#include <QColor>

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

} // namespace DemoFaces
