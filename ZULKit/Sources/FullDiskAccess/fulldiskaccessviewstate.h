#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// FullDiskAccessView's own state and texts: whether the entrance animations have
// been let go, whether the instructions popover is open, and every text shown.
class FullDiskAccessViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool animated READ animated NOTIFY animatedChanged)
    Q_PROPERTY(bool showDetails READ showDetails NOTIFY showDetailsChanged)

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString grantButtonTitle READ grantButtonTitle CONSTANT)
    Q_PROPERTY(QString informationTitle READ informationTitle CONSTANT)
    Q_PROPERTY(QString detailsHeadline READ detailsHeadline CONSTANT)
    // Styled text: the step numbers in bold, one step a line.
    Q_PROPERTY(QString detailsSteps READ detailsSteps CONSTANT)

public:
    explicit FullDiskAccessViewState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool animated() const { return m_animated; }
    [[nodiscard]] bool showDetails() const { return m_showDetails; }

    [[nodiscard]] static QString title();
    [[nodiscard]] static QString subtitle();
    [[nodiscard]] static QString grantButtonTitle();
    [[nodiscard]] static QString informationTitle();
    [[nodiscard]] static QString detailsHeadline();
    [[nodiscard]] static QString detailsSteps();

    // The view is shown: the entrance animations play, once per view.
    Q_INVOKABLE void appear();
    // The information button was pressed.
    Q_INVOKABLE void toggleDetails();
    // The popover closed itself (a press outside it, Escape).
    Q_INVOKABLE void detailsClosed();

Q_SIGNALS:
    void animatedChanged();
    void showDetailsChanged();

private:
    void setShowDetails(bool showDetails);

    bool m_animated = false;
    bool m_showDetails = false;
};
