#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// ContactCell's texts and choices: the photo when the contact has one, the
// initials otherwise.
class ContactCellState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // A QImage, or nothing.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool showsPhoto READ showsPhoto NOTIFY imageChanged)
    Q_PROPERTY(bool showsInitials READ showsInitials NOTIFY imageChanged)
    // The picture to draw (a QImage), or nothing.
    Q_PROPERTY(QVariant photo READ photoValue NOTIFY imageChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY nameChanged)

public:
    explicit ContactCellState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const QString& name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QVariant image() const { return m_image; }
    void setImage(const QVariant& image);

    [[nodiscard]] bool showsPhoto() const;
    [[nodiscard]] bool showsInitials() const { return !showsPhoto(); }
    [[nodiscard]] QImage photo() const;
    [[nodiscard]] QVariant photoValue() const { return showsPhoto() ? m_image : QVariant(); }
    [[nodiscard]] QString initials() const;

Q_SIGNALS:
    void nameChanged();
    void imageChanged();

private:
    QString m_name;
    QVariant m_image;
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
