#pragma once

#include "appwindow.h"
#include "statusitem.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class AppModel;
class QMenu;

// What the application delegate asks of the desktop: a tray item, windows, the
// application's activation and the look-up of other applications and their icons.
// The application uses the desktop's own (QtDesktopShell); tests record the calls.
class DesktopShell {
public:
    struct WindowStyle {
        bool titled = true;
        bool closable = true;
        bool miniaturizable = true;
        bool resizable = false;
    };

    virtual ~DesktopShell() = default;

    // The application menu, which this desktop offers on the tray item, or in the
    // window where the tray item has no button.
    virtual void setApplicationMenu(QMenu* menu) = 0;

    // A new item in the tray, as wide as it is high.
    virtual std::unique_ptr<StatusItem> makeStatusItem() = 0;
    // A popover of `contentSize` that closes when the user clicks elsewhere,
    // hosting a new ContentView on the model, built when the popover first shows.
    virtual std::unique_ptr<Popover> makePopover(QSize contentSize, AppModel* model) = 0;
    // A window whose content takes `contentRect`; empty until given a content view.
    virtual std::unique_ptr<AppWindow> makeWindow(QRect contentRect, WindowStyle style) = 0;
    // Brings the application forward, even when another application is in front.
    virtual void activateIgnoringOtherApps() = 0;

    // Where the application known by this identifier is installed, when it is.
    virtual std::optional<QString> urlForApplication(const QString& bundleIdentifier) = 0;
    // The icon the desktop shows for the file at `path`.
    virtual QImage iconForFile(const QString& path) = 0;
    // The drawing of a system symbol, with a description for assistive technology.
    virtual QImage systemSymbolImage(const QString& symbolName, const QString& accessibilityDescription) = 0;
};
