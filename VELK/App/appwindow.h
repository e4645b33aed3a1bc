#pragma once

#include <QObject>
#include <QString>

class AppModel;

// The main window as the application delegate drives it.
class AppWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setTitle(const QString& title) = 0;
    // Moves the window to the middle of its screen.
    virtual void center() = 0;
    // false: closing only hides the window, which keeps its content for the next showing.
    virtual void setReleasedWhenClosed(bool released) = 0;
    // Hosts a new ContentView on the model as the window's content.
    virtual void setContentView(AppModel* model) = 0;
    // Shows the window in front of the others and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;

Q_SIGNALS:
    // The user closed the window (which may only have hidden it).
    void closed();
};

// A panel attached to the tray item, hosting a ContentView of its own.
class Popover : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
