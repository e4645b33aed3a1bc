#pragma once

#include "bubblelooks.h"
#include "hivecellsmodel.h"
#include "hiveview.h"
#include "hiveviewmodel.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <QVector2D>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

// HiveView's own state: the columns it lays out, the pan and zoom the gestures
// leave, which bubbles exist for the part of the grid in view, the fetch each
// showing starts, and the actions of a bubble.
class HiveViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(HiveViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // Bound to the view's visibility: every showing fetches the groups once.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // Bound to the gesture handlers' activity; the end of each ends the gesture.
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    Q_PROPERTY(bool pinching READ pinching WRITE setPinching NOTIFY pinchingChanged)
    // The size of the tab's area; the grid's area follows it.
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY areaSizeChanged)

    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(QPointF contentOffset READ contentOffset NOTIFY contentOffsetChanged)
    Q_PROPERTY(double currentScale READ currentScale NOTIFY currentScaleChanged)
    Q_PROPERTY(double finalScale READ finalScale NOTIFY finalScaleChanged)
    // The zoom drawn: the pinch in progress on top of the finished ones, never
    // below the smallest.
    Q_PROPERTY(double gridScale READ gridScale NOTIFY gridScaleChanged)
    Q_PROPERTY(QSizeF gridAreaSize READ gridAreaSize NOTIFY areaSizeChanged)
    // The size the whole grid takes, every bubble in its slot.
    Q_PROPERTY(QSizeF gridSize READ gridSize NOTIFY gridSizeChanged)
    // The bubbles near the part of the grid in view, the only ones built.
    Q_PROPERTY(HiveCellsModel* cells READ cells CONSTANT)
    // The looks the bubbles share.
    Q_PROPERTY(BubbleLooks* looks READ looks CONSTANT)

    Q_PROPERTY(QString ghostTitle READ ghostTitle CONSTANT)

public:
    // The view starts with as many columns as the grid has now.
    explicit HiveViewState(QObject* parent = nullptr);

    [[nodiscard]] HiveViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(HiveViewModel* viewModel);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    [[nodiscard]] bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    [[nodiscard]] bool pinching() const { return m_pinching; }
    void setPinching(bool pinching);
    [[nodiscard]] QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(QSizeF size);

    [[nodiscard]] const QList<GridItem>& gridItems() const { return m_gridItems; }
    [[nodiscard]] int columns() const { return static_cast<int>(m_gridItems.size()); }
    [[nodiscard]] QPointF contentOffset() const { return m_contentOffset; }
    [[nodiscard]] QPointF offsetBuffer() const { return m_offsetBuffer; }
    [[nodiscard]] double currentScale() const { return m_currentScale; }
    [[nodiscard]] double finalScale() const { return m_finalScale; }
    [[nodiscard]] double gridScale() const {
        return std::max(HiveView::minimumScale, m_currentScale + m_finalScale);
    }
    [[nodiscard]] double contentScale() const { return m_contentScale; }
    [[nodiscard]] QSizeF gridAreaSize() const { return m_areaSize * m_contentScale; }
    [[nodiscard]] QSizeF gridSize() const { return m_gridSize; }
    [[nodiscard]] HiveCellsModel* cells() const { return m_cells; }
    [[nodiscard]] BubbleLooks* looks() const { return m_looks; }
    // The part of the grid in view, in the grid's coordinates.
    [[nodiscard]] QRectF gridAreaInView() const;
    // How far beyond the part in view bubbles are built: one more all round.
    static constexpr double nearMargin = HiveView::cellSize + HiveView::itemSpacing;

    [[nodiscard]] static QString ghostTitle();

    // Regrids for a list of `count` groups.
    void updateGridItems(qsizetype count);

    // The gestures: a drag's translation from where it started, a pinch's
    // magnification since it started.
    void dragChanged(QPointF translation);
    void dragEnded();
    void magnifyChanged(double magnification);
    void magnifyEnded();

    // What the handlers in QML report; they are passed on only while the gesture runs.
    Q_INVOKABLE void dragUpdated(QVector2D translation);
    Q_INVOKABLE void pinchUpdated(double activeScale);
    // Ctrl + wheel zooms as a short pinch per notch (an eighth of a turn).
    Q_INVOKABLE void wheelZoomed(QPoint angleDelta);

    // The group of that id in the current list; none when it is not there.
    [[nodiscard]] const MessageGroup* group(const QString& groupId) const;

    // Opens the group's conversation in the messaging application.
    Q_INVOKABLE void openConversation(const QString& groupId);
    // The context menu is asked for on the group's bubble; its "GHOST" dismisses
    // every message that bubble showed, whatever lists come while the menu is open.
    Q_INVOKABLE void requestMenu(const QString& groupId);
    Q_INVOKABLE void ghostMenuGroup();
    [[nodiscard]] const std::optional<MessageGroup>& menuGroup() const { return m_menuGroup; }

Q_SIGNALS:
    void viewModelChanged();
    void shownChanged();
    void draggingChanged();
    void pinchingChanged();
    void areaSizeChanged();
    void columnsChanged();
    void contentOffsetChanged();
    void currentScaleChanged();
    void finalScaleChanged();
    void gridScaleChanged();
    void gridSizeChanged();
    void menuRequested();

private:
    void messageGroupsChanged();
    void fetchMessageGroups();
    void setContentOffset(QPointF offset);
    void setCurrentScale(double scale);
    void setFinalScale(double scale);
    // A new list or new columns: every bubble anew. A move: only those that come near or leave.
    void rebuildCells();
    void updateCells();
    [[nodiscard]] QList<qsizetype> slotsNear() const;

    QPointer<HiveViewModel> m_viewModel;
    QMetaObject::Connection m_messageGroupsConnection;
    // The groups last seen, by id: the grid regrids when the list changes.
    QList<QUuid> m_groupIds;
    QList<GridItem> m_gridItems;
    bool m_shown = false;
    bool m_dragging = false;
    bool m_pinching = false;
    QSizeF m_areaSize;
    double m_currentScale = 0;
    double m_finalScale = 1;
    QPointF m_offsetBuffer;
    QPointF m_contentOffset;
    double m_contentScale = 1;
    QSizeF m_gridSize{0, 0};
    HiveCellsModel* m_cells;
    BubbleLooks* m_looks;
    bool m_cellsHeld = false;
    // A copy, not an id: every list published makes new ids, and a refresh while
    // the menu is open would leave "GHOST" nothing to find.
    std::optional<MessageGroup> m_menuGroup;
};
