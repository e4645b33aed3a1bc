#pragma once

#include "appwindow.h"

#include <QPointer>
#include <QQuickView>

#include <memory>

class QQmlEngine;

// A Qt Quick window whose close button, unless it releases the window, only hides
// it: the content stays as it was for the next showing.
class ContentWindow : public QQuickView {
    Q_OBJECT
public:
    ContentWindow(QQmlEngine* engine, QWindow* parent = nullptr);

    void setReleasedWhenClosed(bool released) { m_releasedWhenClosed = released; }
    [[nodiscard]] bool isReleasedWhenClosed() const { return m_releasedWhenClosed; }

    // Loads ContentView on the model as the window's content; false when it failed to load.
    bool loadContentView(AppModel* model);
    // Loads ContentView on the model just before the window first shows, not earlier.
    void loadContentViewWhenShown(AppModel* model);

Q_SIGNALS:
    // The user closed the window; it is gone or hidden by now.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_releasedWhenClosed = true;
    bool m_contentPending = false;
    QPointer<AppModel> m_pendingModel;
};

// The main window.
class QuickAppWindow final : public AppWindow {
    Q_OBJECT
public:
    QuickAppWindow(QQmlEngine* engine, QRect contentRect, bool resizable);
    ~QuickAppWindow() override;

    void setTitle(const QString& title) override;
    void center() override;
    void setReleasedWhenClosed(bool released) override;
    void setContentView(AppModel* model) override;
    void makeKeyAndOrderFront() override;

    [[nodiscard]] ContentWindow* view() const { return m_view.get(); }

private:
    std::unique_ptr<ContentWindow> m_view;
};

// The popover: a popup window of its own size. Its ContentView is built the first
// time it shows: that content holds view models of its own, which fetch and store
// the groups like the window's, and a popover that never shows must hold none.
class QuickPopover final : public Popover {
    Q_OBJECT
public:
    QuickPopover(QQmlEngine* engine, QSize contentSize, AppModel* model);
    ~QuickPopover() override;

    [[nodiscard]] ContentWindow* view() const { return m_view.get(); }

private:
    std::unique_ptr<ContentWindow> m_view;
};
