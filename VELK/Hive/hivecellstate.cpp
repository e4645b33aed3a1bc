/*
 * Keeps a bubble's fisheye scale and honeycomb shift current by listening to every change that can
 * move its slot on screen. That means geometry signals of the slot item and of each ancestor,
 * reparenting, window changes and window resizes, plus the view state's column count and group
 * list. watch rebuilds the item connections and looks up the view state again, and watchViewState
 * rebuilds that state's connections. update recomputes scale and shift through HiveView, and
 * updateLook picks the shared look for the group's kind and message count. Stored connections are
 * disconnected before they are replaced.
 */
#include "hivecellstate.h"

#include "hiveview.h"
#include "hiveviewmodel.h"

#include <QQuickWindow>

namespace {

// Disconnecting and clearing together keeps the list from growing with stale connections each time
// watch or watchViewState runs.
void disconnectAll(QList<QMetaObject::Connection>& connections) {
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    connections.clear();
}

// The view state of the nearest ancestor that holds one.
HiveViewState* viewStateAround(QQuickItem* item) {
    // The walk starts at the item itself, so a view state that is a direct child of the slot is
    // found before any ancestor's.
    for (; item; item = item->parentItem()) {
        if (auto* state = item->findChild<HiveViewState*>(QString(), Qt::FindDirectChildrenOnly))
            return state;
    }
    return nullptr;
}

} // namespace

void HiveCellState::setItem(QQuickItem* item) {
    if (item == m_item)
        return;
    m_item = item;
    watch();
    Q_EMIT itemChanged();
    update();
}

void HiveCellState::setGroupId(const QString& groupId) {
    if (groupId == m_groupId)
        return;
    m_groupId = groupId;
    Q_EMIT groupIdChanged();
    update();
    updateLook();
}

void HiveCellState::watch() {
    // The ancestors can change, so all item connections are dropped and made again on each call,
    // including after a parent or window change.
    disconnectAll(m_itemConnections);
    // updateLook runs only when the view state found differs, since the look depends on the view
    // state and the group, not on geometry.
    if (m_viewState != viewStateAround(m_item)) {
        m_viewState = viewStateAround(m_item);
        watchViewState();
        updateLook();
    }
    if (!m_item)
        return;
    // Panning, zooming and scrolling move an ancestor, resizing the window moves
    // the centre: any of them moves the bubble in the fisheye.
    for (QQuickItem* item = m_item; item; item = item->parentItem()) {
        for (auto signal :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
              &QQuickItem::heightChanged, &QQuickItem::scaleChanged, &QQuickItem::rotationChanged})
            m_itemConnections.append(connect(item, signal, this, &HiveCellState::update));
        // A new parent changes the chain of ancestors, so the chain is rewatched before measuring
        // again.
        m_itemConnections.append(connect(item, &QQuickItem::parentChanged, this, [this] {
            watch();
            update();
        }));
    }
    m_itemConnections.append(connect(m_item, &QQuickItem::windowChanged, this, [this] {
        watch();
        update();
    }));
    if (QQuickWindow* window = m_item->window()) {
        m_itemConnections.append(connect(window, &QWindow::widthChanged, this, &HiveCellState::update));
        m_itemConnections.append(connect(window, &QWindow::heightChanged, this, &HiveCellState::update));
    }
}

void HiveCellState::watchViewState() {
    disconnectAll(m_viewStateConnections);
    if (!m_viewState)
        return;
    // The row of a group follows the list and the column count.
    m_viewStateConnections.append(
        connect(m_viewState, &HiveViewState::columnsChanged, this, &HiveCellState::update));
    // A new view model needs its messageGroupsChanged connection, so the view state's connections
    // are rebuilt as well.
    m_viewStateConnections.append(connect(m_viewState, &HiveViewState::viewModelChanged, this, [this] {
        watchViewState();
        update();
        updateLook();
    }));
    if (HiveViewModel* viewModel = m_viewState->viewModel())
        m_viewStateConnections.append(connect(viewModel, &HiveViewModel::messageGroupsChanged, this, [this] {
            update();
            updateLook();
        }));
}

void HiveCellState::update() {
    // Until the item, the view state and its view model all exist, scale and shift keep their last
    // values (1 and 0 at the start).
    if (!m_viewState || !m_viewState->viewModel() || !m_item)
        return;
    const QList<MessageGroup>& groups = m_viewState->viewModel()->messageGroups();
    // An id found among no group counts as index 0 in HiveView::row, so such a bubble gets the
    // first row's shift.
    const QUuid id(m_groupId);
    const QSizeF size = m_item->size();
    const QRectF frame = m_item->mapRectToScene(QRectF(QPointF(), size));
    // The window the bubble is drawn in, whose centre the fisheye is around.
    const QPointF center = HiveView::windowCenter(m_item->window());

    const double scale = HiveView::cellScale(groups, id, frame, size, center);
    // Signals fire only on a real change, because update runs on every geometry signal of every
    // ancestor.
    if (scale != m_scale) {
        m_scale = scale;
        Q_EMIT scaleChanged();
    }
    const double xOffset = HiveView::xOffset(groups, id);
    if (xOffset != m_xOffset) {
        m_xOffset = xOffset;
        Q_EMIT xOffsetChanged();
    }
}

void HiveCellState::updateLook() {
    QQuickItem* look = nullptr;
    if (m_viewState) {
        if (const MessageGroup* group = m_viewState->group(m_groupId); group && group->contact) {
            // A contact whose image is present but null counts as having no photo.
            const bool photo = group->contact->image && !group->contact->image->isNull();
            look = m_viewState->looks()->look(!photo, int(group->messages.size()));
        }
    }
    if (look == m_look)
        return;
    m_look = look;
    Q_EMIT lookChanged();
}

void HiveCellState::openConversation() {
    if (m_viewState)
        m_viewState->openConversation(m_groupId);
}

void HiveCellState::requestMenu() {
    if (m_viewState)
        m_viewState->requestMenu(m_groupId);
}
