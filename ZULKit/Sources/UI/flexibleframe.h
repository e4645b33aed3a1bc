#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A frame that takes whatever size it is given and places each child, at the
// child's own implicit size (never larger than the frame), by `alignment`. The
// frame conveniences (MaxWidthFrame, MaxHeightFrame, MaxSizeFrame) are this frame
// stretched along one or both axes of the layout it is in.
class FlexibleFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit FlexibleFrame(QQuickItem* parent = nullptr);

    [[nodiscard]] Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Where a child of `childSize` goes in a frame of `frameSize`.
    [[nodiscard]] static QRectF placement(QSizeF frameSize, QSizeF childSize, Qt::Alignment alignment);

Q_SIGNALS:
    void alignmentChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
