#pragma once

#include "dependencies.h"
#include "messagegroupsfetcher.h"
#include "mixpanelclient.h"

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>

#include "hiveviewmodel.h"
#include "messagestabs.h"
#include "messagesviewmodel.h"

class AppModel;

// ContentView's own state and behaviour: the gate on the two grants, the selected
// tab, the tabs' own view models, and what happens when the main content is shown,
// when a window of the application gains or loses the keyboard, and when the
// list's number of days changes.
class ContentViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The shared AppModel.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    // Whether the window hosting the view is on screen (Window.visibility).
    Q_PROPERTY(
        int windowVisibility READ windowVisibility WRITE setWindowVisibility NOTIFY windowVisibilityChanged)

    Q_PROPERTY(bool hasRequiredPermissions READ hasRequiredPermissions NOTIFY permissionsChanged)
    Q_PROPERTY(bool showsPermissions READ showsPermissions NOTIFY permissionsChanged)
    // What the view builds, as models for Repeaters: this state once when the
    // screen is to exist, nothing otherwise. Neither screen is built before the
    // window has been shown, so a window that never shows builds neither.
    Q_PROPERTY(QVariantList mainContent READ mainContent NOTIFY screensChanged)
    Q_PROPERTY(QVariantList permissionsScreen READ permissionsScreen NOTIFY screensChanged)

    Q_PROPERTY(ViewType selectedView READ selectedView NOTIFY selectedViewChanged)
    Q_PROPERTY(bool showsHive READ showsHive NOTIFY selectedViewChanged)
    Q_PROPERTY(bool showsMessages READ showsMessages NOTIFY selectedViewChanged)
    // The chosen tab's view is built once it is chosen (Repeater models as above),
    // from the event loop: of several choices made in a row (clicks that queued up
    // while the window was busy) only the last one's tab is built.
    Q_PROPERTY(QVariantList hiveTab READ hiveTab NOTIFY tabsChanged)
    // The built views of the "Messages" tab: the one shown and those retiring.
    Q_PROPERTY(MessagesTabs* messagesTabs READ messagesTabs CONSTANT)
    Q_PROPERTY(QString hiveTitle READ hiveTitle CONSTANT)
    Q_PROPERTY(QString messagesTitle READ messagesTitle CONSTANT)

    // The tabs' own view models.
    Q_PROPERTY(HiveViewModel* hiveViewModel READ hiveViewModel CONSTANT)
    Q_PROPERTY(MessagesViewModel* messagesViewModel READ messagesViewModel CONSTANT)

    // The background's gradient, top leading to bottom trailing.
    Q_PROPERTY(QColor gradientStart READ gradientStart CONSTANT)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd CONSTANT)

public:
    enum class ViewType { hive, messages };
    Q_ENUM(ViewType)

    explicit ContentViewState(QObject* parent = nullptr);
    ~ContentViewState() override;

    [[nodiscard]] QObject* model() const;
    void setModel(QObject* model);
    [[nodiscard]] int windowVisibility() const { return m_windowVisibility; }
    void setWindowVisibility(int visibility);

    // Full Disk Access and Contacts both authorized.
    [[nodiscard]] bool hasRequiredPermissions() const;
    [[nodiscard]] bool showsPermissions() const { return !hasRequiredPermissions(); }

    [[nodiscard]] ViewType selectedView() const { return m_selectedView; }
    [[nodiscard]] bool showsHive() const { return m_selectedView == ViewType::hive; }
    [[nodiscard]] bool showsMessages() const { return m_selectedView == ViewType::messages; }
    [[nodiscard]] QVariantList mainContent() { return onlyIf(m_screen == Screen::mainContent); }
    [[nodiscard]] QVariantList permissionsScreen() { return onlyIf(m_screen == Screen::permissions); }
    [[nodiscard]] QVariantList hiveTab() { return onlyIf(m_builtView == ViewType::hive); }
    [[nodiscard]] MessagesTabs* messagesTabs() const { return m_messagesTabs; }
    [[nodiscard]] static QString title(ViewType view);
    [[nodiscard]] static QString hiveTitle() { return title(ViewType::hive); }
    [[nodiscard]] static QString messagesTitle() { return title(ViewType::messages); }
    [[nodiscard]] static QColor gradientStart();
    [[nodiscard]] static QColor gradientEnd();

    [[nodiscard]] MessagesViewModel* messagesViewModel() const { return m_messagesViewModel.get(); }
    [[nodiscard]] HiveViewModel* hiveViewModel() const { return m_hiveViewModel.get(); }

    // The segmented picker chose a tab; choosing the shown one changes nothing.
    void selectView(ViewType view);
    Q_INVOKABLE void selectHive() { selectView(ViewType::hive); }
    Q_INVOKABLE void selectMessages() { selectView(ViewType::messages); }
    // Builds the chosen tab's view now, when another tab's is built.
    void buildSelectedTab();

    // A window of the application gained or lost the keyboard.
    void windowDidBecomeKey();
    void windowDidResignKey();
    // Fetches again when Full Disk Access is authorized.
    void refreshIfAuthorized();

Q_SIGNALS:
    void modelChanged();
    void windowVisibilityChanged();
    void permissionsChanged();
    void screensChanged();
    void selectedViewChanged();
    void tabsChanged();

private:
    enum class Screen { none, permissions, mainContent };

    // This state alone when the condition holds, else nothing.
    [[nodiscard]] QVariantList onlyIf(bool condition) {
        return condition ? QVariantList{QVariant::fromValue<QObject*>(this)} : QVariantList{};
    }
    void update();
    void handleAppear();
    void focusWindowChanged(QWindow* window);
    void daysToFetchChanged();

    QPointer<AppModel> m_appModel;
    int m_windowVisibility = QWindow::Hidden;
    ViewType m_selectedView = ViewType::messages;
    ViewType m_builtView = ViewType::messages;
    MessagesTabs* m_messagesTabs;
    QTimer m_tabBuild;
    std::unique_ptr<HiveViewModel> m_hiveViewModel;
    std::unique_ptr<MessagesViewModel> m_messagesViewModel;
    std::int64_t m_daysToFetch = 0;
    bool m_mainContentShown = false;
    bool m_windowShown = false;
    Screen m_screen = Screen::none;
    QMetaObject::Connection m_focusSubscription;
    // Only compared, never followed: the window may be gone by the next change.
    const QWindow* m_focusWindow = nullptr;
    // A refresh is asked for and waits for its turn of the event loop.
    bool m_refreshAsked = false;
    QList<QMetaObject::Connection> m_modelSubscriptions;
    Dependency<MessageGroupsFetcherDependency> m_messageGroupsFetcher;
    Dependency<MixpanelKey> m_mixpanel;
};
