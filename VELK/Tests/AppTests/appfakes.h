#pragma once

#include "appwindow.h"
#include "console.h"
#include "desktopshell.h"
#include "mixpanelclient.h"
#include "statusitem.h"

#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

// Stand-ins for the desktop that write what is asked of them into the console
// capture, between the application's own lines, so a test sees one sequence.
namespace AppFakes {

inline void note(const QString& entry) {
    printLine(QStringLiteral("· ") + entry);
}

class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(bool hasButton) : m_hasButton(hasButton) {}

    [[nodiscard]] bool hasButton() const override { return m_hasButton; }
    void setImage(const QImage& image) override {
        this->image = image;
        ++imageUpdates;
    }
    void setTitle(const QString& title) override { this->title = title; }
    void setToolTip(const QString& toolTip) override { this->toolTip = toolTip; }
    void setLength(qreal length) override { this->length = length; }

    void click() { Q_EMIT clicked(); }

    QImage image;
    int imageUpdates = 0;
    QString title;
    QString toolTip;
    qreal length = 0;

private:
    bool m_hasButton;
};

class FakeWindow final : public AppWindow {
public:
    void setTitle(const QString& title) override { note(QStringLiteral("window title ") + title); }
    void center() override { note(QStringLiteral("window centred")); }
    void setReleasedWhenClosed(bool released) override {
        note(released ? QStringLiteral("window released when closed")
                      : QStringLiteral("window kept when closed"));
    }
    void setContentView(AppModel*) override {
        ++contentViews;
        note(QStringLiteral("window content"));
    }
    void makeKeyAndOrderFront() override { note(QStringLiteral("window to front")); }

    // The user closes the window.
    void close() { Q_EMIT closed(); }

    int contentViews = 0;
};

class FakeShell final : public DesktopShell {
public:
    explicit FakeShell(bool trayAvailable = true) : m_trayAvailable(trayAvailable) {}

    void setApplicationMenu(QMenu* menu) override { applicationMenu = menu; }
    std::unique_ptr<StatusItem> makeStatusItem() override {
        note(QStringLiteral("status item made"));
        auto item = std::make_unique<FakeStatusItem>(m_trayAvailable);
        statusItem = item.get();
        return item;
    }
    std::unique_ptr<Popover> makePopover(QSize contentSize, AppModel* model) override {
        note(QStringLiteral("popover %1x%2").arg(contentSize.width()).arg(contentSize.height()));
        popoverModel = model;
        return std::make_unique<Popover>();
    }
    std::unique_ptr<AppWindow> makeWindow(QRect rect, WindowStyle style) override {
        note(QStringLiteral("window %1,%2 %3x%4%5%6%7%8")
                 .arg(rect.x())
                 .arg(rect.y())
                 .arg(rect.width())
                 .arg(rect.height())
                 .arg(style.titled ? " titled" : "", style.closable ? " closable" : "",
                      style.miniaturizable ? " miniaturizable" : "", style.resizable ? " resizable" : ""));
        auto window = std::make_unique<FakeWindow>();
        this->window = window.get();
        return window;
    }
    void activateIgnoringOtherApps() override { note(QStringLiteral("activate")); }
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override {
        lookedUp.append(bundleIdentifier);
        return installedApplication;
    }
    QImage iconForFile(const QString& path) override {
        QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::blue);
        icon.setText(QStringLiteral("file"), path);
        return icon;
    }
    QImage systemSymbolImage(const QString& symbolName, const QString& accessibilityDescription) override {
        QImage symbol(24, 24, QImage::Format_ARGB32_Premultiplied);
        symbol.fill(Qt::black);
        symbol.setText(QStringLiteral("symbol"), symbolName);
        symbol.setText(QStringLiteral("description"), accessibilityDescription);
        return symbol;
    }

    QPointer<QMenu> applicationMenu;
    QPointer<FakeStatusItem> statusItem;
    QPointer<FakeWindow> window;
    AppModel* popoverModel = nullptr;
    std::optional<QString> installedApplication;
    QStringList lookedUp;

private:
    bool m_trayAvailable;
};

// An analytics client that writes every call into the capture.
inline MixpanelClient recordingMixpanel() {
    MixpanelClient client;
    client.initialize = [] { note(QStringLiteral("mixpanel initialize")); };
    client.track = [](const QString& event, const std::optional<Analytics::Properties>& properties) {
        note(QStringLiteral("mixpanel track ") + event +
             (properties ? QStringLiteral(" ") +
                               QString::fromUtf8(QJsonDocument(*properties).toJson(QJsonDocument::Compact))
                         : QStringLiteral(" (no properties)")));
    };
    client.time = [](const QString& event) { note(QStringLiteral("mixpanel time ") + event); };
    return client;
}

} // namespace AppFakes
