#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One entry of a list of choices that a view repeats (a reply option, a style
// segment): its text, whether it is the chosen one, and what choosing or
// pointing at it does, decided by the owner of the list.
class ChoiceItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ChoiceItem is made by the view state that lists it")

    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)

public:
    struct Actions {
        std::function<void(int index)> choose;
        std::function<void(bool hovered, int index)> hover;
    };

    ChoiceItem(QString text, int index, Actions actions, QObject* parent = nullptr);

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected);

    Q_INVOKABLE void choose();
    Q_INVOKABLE void hover(bool hovered);

Q_SIGNALS:
    void selectedChanged();

private:
    QString m_text;
    int m_index;
    bool m_selected = false;
    Actions m_actions;
};
