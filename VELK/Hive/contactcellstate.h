#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// ContactCell's texts and choices: the photo when the contact has one, the
// initials otherwise; and the address of the photo's shared picture.
class ContactCellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // A QImage, or nothing.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool showsPhoto READ showsPhoto NOTIFY imageChanged)
    Q_PROPERTY(bool showsInitials READ showsInitials NOTIFY imageChanged)
    // The photo cut to the circle; empty without a photo.
    Q_PROPERTY(QUrl photoSource READ photoSource NOTIFY imageChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY nameChanged)

public:
    explicit ContactCellState(QObject* parent = nullptr) : QObject(parent) {}
    ~ContactCellState() override;

    [[nodiscard]] const QString& name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QVariant image() const { return m_image; }
    void setImage(const QVariant& image);

    [[nodiscard]] bool showsPhoto() const;
    [[nodiscard]] bool showsInitials() const { return !showsPhoto(); }
    [[nodiscard]] QImage photo() const;
    [[nodiscard]] QUrl photoSource() const { return m_photoSource; }
    [[nodiscard]] QString initials() const;

    // The pictures are served by the engine the bubble is made in.
    void classBegin() override;
    void componentComplete() override {}

Q_SIGNALS:
    void nameChanged();
    void imageChanged();

private:
    QString m_name;
    QVariant m_image;
    // The photo held for its address, while the bubble shows it.
    QImage m_heldPhoto;
    QUrl m_photoSource;
};

// Badge's text: the count as a decimal number.
class BadgeState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
    // The red's gradient: a touch lighter at the top.
    Q_PROPERTY(QColor gradientTop READ gradientTop CONSTANT)
    Q_PROPERTY(QColor gradientBottom READ gradientBottom CONSTANT)

public:
    explicit BadgeState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] int value() const { return m_value; }
    void setValue(int value);
    [[nodiscard]] QString text() const { return text(m_value); }
    [[nodiscard]] static QString text(qint64 value);
    [[nodiscard]] static QColor gradientTop();
    [[nodiscard]] static QColor gradientBottom();

Q_SIGNALS:
    void valueChanged();

private:
    int m_value = 0;
};
