/*
 * Backs two QML items: ContactCellState turns a name and an optional QImage into initials or a
 * photo address, and BadgeState turns a count into text and gradient colours. The photo address
 * comes from HiveImages, which serves a picture only while some holder counts on it. setImage
 * takes a hold on the new photo and drops the old one, and the destructor drops the last, so each
 * hold is paired with one release.
 */
#include "contactcellstate.h"

#include "contactcell.h"
#include "hiveimages.h"
#include "theme.h"

#include <QCoreApplication>
#include <QQmlEngine>

ContactCellState::~ContactCellState() {
    HiveImages::releasePhoto(m_heldPhoto);
}

void ContactCellState::classBegin() {
    HiveImages::install(qmlEngine(this));
}

void ContactCellState::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

// Unlike setName there is no equality check here, so every call holds again, releases, and emits
// imageChanged.
void ContactCellState::setImage(const QVariant& image) {
    m_image = image;
    const QImage photo = this->photo();
    // Held before the old one is let go: the same photo again keeps its picture.
    const QUrl source = HiveImages::holdPhoto(photo);
    HiveImages::releasePhoto(m_heldPhoto);
    m_heldPhoto = photo;
    m_photoSource = source;
    Q_EMIT imageChanged();
}

bool ContactCellState::showsPhoto() const {
    // A QImage that converts but is null still counts as no photo, so initials show.
    return m_image.canConvert<QImage>() && !m_image.value<QImage>().isNull();
}

QImage ContactCellState::photo() const {
    return showsPhoto() ? m_image.value<QImage>() : QImage();
}

QString ContactCellState::initials() const {
    return ContactCell::initials(m_name);
}

void BadgeState::setValue(int value) {
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

QString BadgeState::text(qint64 value) {
    // A translation may move the number within the text; it cannot change its form.
    QString format = QCoreApplication::translate("Badge", "%lld");
    return format.replace(QStringLiteral("%lld"), QString::number(value));
}

QColor BadgeState::gradientTop() {
    return Theme::red().lighter(115);
}

QColor BadgeState::gradientBottom() {
    return Theme::red();
}
