#pragma once

#include "messagesviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// MessagesFetchPeriodView's texts and its slider's two-way binding to the
// model's number of days.
class MessagesFetchPeriodViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(MessagesViewModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY daysChanged)
    Q_PROPERTY(QString daysText READ daysText NOTIFY daysChanged)

public:
    static constexpr double minimumDays = 1;
    static constexpr double maximumDays = 14;

    explicit MessagesFetchPeriodViewState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] MessagesViewModel* model() const { return m_model; }
    void setModel(MessagesViewModel* model);

    [[nodiscard]] static QString title();
    [[nodiscard]] double sliderValue() const;
    [[nodiscard]] QString daysText() const;
    // "1 day ago", "3 days ago".
    [[nodiscard]] static QString daysAgoText(qint64 days);

    // The slider moved: its value without the fraction becomes the model's days.
    Q_INVOKABLE void setSliderValue(double value);

Q_SIGNALS:
    void modelChanged();
    void daysChanged();

private:
    QPointer<MessagesViewModel> m_model;
    QMetaObject::Connection m_connection;
};
