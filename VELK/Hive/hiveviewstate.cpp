/*
 * Connects the hive's view model to the QML view. A changed list of group ids regrids the columns
 * and rebuilds every bubble. Pan and zoom only change which slots near the visible area get
 * bubbles. A drag's translation is added to the offset saved when the last drag ended. Pinch and
 * wheel set a temporary scale that magnifyEnded folds into the final one. Showing the view, or
 * setting a view model while shown, starts a fetch, and the bubble menu keeps a copy of its group
 * for dismissal.
 */
#include "hiveviewstate.h"

#include "console.h"
#include "hiveviewmodel.h"
#include "numbertext.h"
#include "tasks.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

namespace {

// How much one notch of the wheel zooms with Ctrl held: the magnification of a
// short pinch.
constexpr double kWheelNotchMagnification = 0.1;
// Qt reports wheel angles in eighths of a degree; a usual 15-degree notch is 120.
constexpr double kWheelNotch = 120;

QString text(double value) {
    return QString::fromStdString(numberText(value));
}

} // namespace

HiveViewState::HiveViewState(QObject* parent)
    : QObject(parent), m_gridItems(HiveView::gridItems(HiveView::columns())),
      m_cells(new HiveCellsModel(this)), m_looks(new BubbleLooks(this)) {}

QString HiveViewState::ghostTitle() {
    return QCoreApplication::translate("HiveView", "GHOST");
}

// The old model's signal is cut before the swap, so its later lists no longer regrid this view;
// the id snapshot is what the next change is compared against.
void HiveViewState::setViewModel(HiveViewModel* viewModel) {
    if (viewModel == m_viewModel)
        return;
    disconnect(m_messageGroupsConnection);
    m_viewModel = viewModel;
    m_groupIds.clear();
    if (m_viewModel) {
        for (const MessageGroup& group : m_viewModel->messageGroups())
            m_groupIds.append(group.id);
        // Not the current list: the view starts with the columns it was given.
        m_messageGroupsConnection = connect(m_viewModel, &HiveViewModel::messageGroupsChanged, this,
                                            &HiveViewState::messageGroupsChanged);
    }
    Q_EMIT viewModelChanged();
    rebuildCells();
    if (m_shown)
        fetchMessageGroups();
}

void HiveViewState::messageGroupsChanged() {
    QList<QUuid> ids;
    for (const MessageGroup& group : m_viewModel->messageGroups())
        ids.append(group.id);
    // Groups are equal by id, so an equal list (the same empty one, say) is no change.
    if (ids == m_groupIds)
        return;
    m_groupIds = std::move(ids);
    // The shared column count is set from the new count, so every grid takes it.
    updateGridItems(m_groupIds.size());
}

void HiveViewState::updateGridItems(qsizetype count) {
    m_gridItems = HiveView::updateGridItems(count);
    Q_EMIT columnsChanged();
    // Slot positions depend on the column count, so every bubble is placed again.
    rebuildCells();
}

QRectF HiveViewState::gridAreaInView() const {
    return HiveView::gridAreaInView(m_areaSize, gridAreaSize(), m_contentOffset, gridScale(), m_gridSize);
}

QList<qsizetype> HiveViewState::slotsNear() const {
    return HiveView::slotsNear(gridAreaInView(), nearMargin, columns(), m_cells->groups().size());
}

void HiveViewState::rebuildCells() {
    QList<MessageGroup> slotted;
    if (m_viewModel) {
        // A group without a contact has no bubble and takes no slot.
        for (const MessageGroup& group : m_viewModel->messageGroups())
            if (group.contact)
                slotted.append(group);
    }
    // The grid size is stored before the slots are picked, because gridAreaInView reads
    // m_gridSize.
    const QSizeF size = HiveView::gridSize(columns(), slotted.size());
    if (size != m_gridSize) {
        m_gridSize = size;
        Q_EMIT gridSizeChanged();
    }
    const QList<qsizetype> built =
        HiveView::slotsNear(gridAreaInView(), nearMargin, columns(), slotted.size());
    m_cells->reset(std::move(slotted), columns(), built);
}

// While held, moves leave the bubbles as they are; magnifyEnded calls this once after releasing
// the hold.
void HiveViewState::updateCells() {
    if (!m_cellsHeld)
        m_cells->show(slotsNear());
}

void HiveViewState::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (m_shown && m_viewModel)
        fetchMessageGroups();
}

void HiveViewState::fetchMessageGroups() {
    // Callers make sure a view model is set; only the fetcher pointer is captured, not this.
    MessageGroupsFetcher* fetcher = m_viewModel->messageGroupsFetcher();
    // Started from the event loop once the view is built; not at all when the view
    // is gone by then.
    startTask(this, [fetcher] { return fetcher->fetchMessageGroups(); });
}

void HiveViewState::setAreaSize(QSizeF size) {
    if (size == m_areaSize)
        return;
    m_areaSize = size;
    Q_EMIT areaSizeChanged();
    updateCells();
}

void HiveViewState::setDragging(bool dragging) {
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    Q_EMIT draggingChanged();
    if (!m_dragging)
        dragEnded();
}

void HiveViewState::setPinching(bool pinching) {
    if (pinching == m_pinching)
        return;
    m_pinching = pinching;
    Q_EMIT pinchingChanged();
    if (!m_pinching)
        magnifyEnded();
}

// Reports that arrive after the handler went inactive are dropped, so they cannot move the offset
// saved by dragEnded.
void HiveViewState::dragUpdated(QVector2D translation) {
    if (m_dragging)
        dragChanged(translation.toPointF());
}

void HiveViewState::pinchUpdated(double activeScale) {
    if (m_pinching)
        magnifyChanged(activeScale);
}

void HiveViewState::wheelZoomed(QPoint angleDelta) {
    if (angleDelta.y() == 0)
        return;
    // One notch up (120) gives 1.1, a current scale of 0.1, and then a final scale raised by 0.1;
    // two notches down (-240) give 0.8, which lowers it by 0.2.
    magnifyChanged(1 + kWheelNotchMagnification * angleDelta.y() / kWheelNotch);
    magnifyEnded();
}

void HiveViewState::dragChanged(QPointF translation) {
    // The translation counts from the drag's start: buffer (10, 0) plus (5, 5) puts the content at
    // (15, 5).
    setContentOffset(m_offsetBuffer + translation);
}

void HiveViewState::dragEnded() {
    m_offsetBuffer = m_contentOffset;
}

void HiveViewState::magnifyChanged(double magnification) {
    printLine(QStringLiteral("Magnify gesture detected: ") + text(magnification));
    // The pinch's part is limited to between -0.5 and 1: magnification 0.3 gives -0.5, and 2.5
    // gives 1.
    double scale = magnification - 1;
    if (scale <= -0.5)
        scale = -0.5;
    if (scale > 1.0)
        scale = 1.0;
    setCurrentScale(scale);
}

void HiveViewState::magnifyEnded() {
    {
        // Between the two steps the zoom counts the pinch twice; the bubbles follow only the end.
        const QScopedValueRollback hold(m_cellsHeld, true);
        printLine(QStringLiteral("Magnify gesture ended"));
        // A final scale of 0.3 with a pinch of -0.5 would be -0.2, so it is raised to 0.1.
        setFinalScale(std::max(HiveView::minimumScale, m_finalScale + m_currentScale));
        printLine(QStringLiteral("Final scale updated to: ") + text(m_finalScale));
        setCurrentScale(0);
        printLine(QStringLiteral("Current scale reset to 0"));
    }
    updateCells();
}

// Not compared with the old offset: each call emits and updates the bubbles.
void HiveViewState::setContentOffset(QPointF offset) {
    m_contentOffset = offset;
    Q_EMIT contentOffsetChanged();
    updateCells();
}

void HiveViewState::setCurrentScale(double scale) {
    m_currentScale = scale;
    Q_EMIT currentScaleChanged();
    // gridScale is the sum of both scales, so a change to either one changes it.
    Q_EMIT gridScaleChanged();
    updateCells();
}

void HiveViewState::setFinalScale(double scale) {
    m_finalScale = scale;
    Q_EMIT finalScaleChanged();
    Q_EMIT gridScaleChanged();
    updateCells();
}

// Returns a pointer into the view model's current list; it must be used before that list is
// replaced.
const MessageGroup* HiveViewState::group(const QString& groupId) const {
    if (!m_viewModel)
        return nullptr;
    const QUuid id(groupId);
    for (const MessageGroup& group : m_viewModel->messageGroups()) {
        if (group.id == id)
            return &group;
    }
    return nullptr;
}

void HiveViewState::openConversation(const QString& groupId) {
    const MessageGroup* found = group(groupId);
    // A group without a contact has no number to open.
    if (!found || !found->contact)
        return;
    m_viewModel->messagesFetcher().openConversation(found->contact->phoneNumber);
}

void HiveViewState::requestMenu(const QString& groupId) {
    const MessageGroup* found = group(groupId);
    if (!found)
        return;
    m_menuGroup = *found;
    Q_EMIT menuRequested();
}

void HiveViewState::ghostMenuGroup() {
    if (!m_menuGroup || !m_viewModel)
        return;
    // Taken out first: dismissing may publish a new list before it returns, and
    // the group is dismissed once.
    const MessageGroup dismissed = std::move(*m_menuGroup);
    m_menuGroup.reset();
    m_viewModel->dismiss(dismissed);
}
