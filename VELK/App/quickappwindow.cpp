/*
 * Hosts ContentView in Qt Quick windows built on the shell's shared QML engine. ContentWindow
 * loads the view with the model as an initial property, either at once or on its first show. On
 * close it either closes or only hides, and emits closed either way. QuickAppWindow wraps one as
 * the main window, with a fixed size unless it is resizable. QuickPopover wraps one as a popup
 * whose content waits for its first show.
 */
#include "quickappwindow.h"

#include "appmodel.h"
#include "qtdesktopshell.h"
#include "theme.h"

#include <QCloseEvent>
#include <QQmlEngine>
#include <QScreen>

ContentWindow::ContentWindow(QQmlEngine* engine, QWindow* parent) : QQuickView(engine, parent) {
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(Theme::windowBackground());
}

bool ContentWindow::loadContentView(AppModel* model) {
    // Set before setSource so the root object has its model from the moment it is created.
    setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(model))}});
    setSource(QtDesktopShell::contentViewURL);
    return status() == QQuickView::Ready;
}

void ContentWindow::loadContentViewWhenShown(AppModel* model) {
    m_pendingModel = model;
    m_contentPending = true;
}

void ContentWindow::showEvent(QShowEvent* event) {
    if (m_contentPending) {
        m_contentPending = false;
        // Loads only once, since the flag is cleared first; if the model was destroyed in the
        // meantime, the window stays empty.
        if (m_pendingModel)
            loadContentView(m_pendingModel);
    }
    QQuickView::showEvent(event);
}

void ContentWindow::closeEvent(QCloseEvent* event) {
    if (m_releasedWhenClosed) {
        QQuickView::closeEvent(event);
    } else {
        event->ignore();
        hide();
    }
    Q_EMIT closed();
}

QuickAppWindow::QuickAppWindow(QQmlEngine* engine, QRect contentRect, bool resizable)
    : m_view(std::make_unique<ContentWindow>(engine)) {
    m_view->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    connect(m_view.get(), &ContentWindow::closed, this, &AppWindow::closed);
    m_view->setGeometry(contentRect);
    if (!resizable) {
        // Setting equal minimum and maximum sizes keeps the user from resizing the window.
        m_view->setMinimumSize(contentRect.size());
        m_view->setMaximumSize(contentRect.size());
    }
}

QuickAppWindow::~QuickAppWindow() = default;

void QuickAppWindow::setTitle(const QString& title) {
    m_view->setTitle(title);
}

void QuickAppWindow::center() {
    const QScreen* screen = m_view->screen();
    if (!screen)
        return;
    QRect frame = m_view->geometry();
    // Example: an available area of 1920 by 1040 at the origin and a 400 by 300 window put the
    // window's top left at (760, 370).
    frame.moveCenter(screen->availableGeometry().center());
    m_view->setPosition(frame.topLeft());
}

void QuickAppWindow::setReleasedWhenClosed(bool released) {
    m_view->setReleasedWhenClosed(released);
}

void QuickAppWindow::setContentView(AppModel* model) {
    m_view->loadContentView(model);
}

void QuickAppWindow::makeKeyAndOrderFront() {
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

QuickPopover::QuickPopover(QQmlEngine* engine, QSize contentSize, AppModel* model)
    : m_view(std::make_unique<ContentWindow>(engine)) {
    // Transient: a popup closes as soon as the user clicks elsewhere.
    m_view->setFlags(Qt::Popup);
    m_view->resize(contentSize);
    m_view->loadContentViewWhenShown(model);
}

QuickPopover::~QuickPopover() = default;
