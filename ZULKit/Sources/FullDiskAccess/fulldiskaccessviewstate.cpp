/*
 * Supplies the onboarding view's texts and two pieces of view state. Each text getter passes a
 * fixed English key through translate under the "FullDiskAccessView" context, so without a
 * translation the key itself shows. The instructions text is then turned from inline markup into
 * styled text. The state setters emit their notify signal only when the value actually changes, so
 * bindings re-evaluate only on a real difference.
 */
#include "fulldiskaccessviewstate.h"

#include "inlinemarkup.h"

#include <QCoreApplication>

namespace {

// Every text is a translation key that shows as itself when no translation is loaded.
QString localized(const char* key) {
    return QCoreApplication::translate("FullDiskAccessView", key);
}

} // namespace

QString FullDiskAccessViewState::title() {
    return localized("ZUL needs to learn about you");
}

QString FullDiskAccessViewState::subtitle() {
    return localized("To help you become more whole");
}

QString FullDiskAccessViewState::grantButtonTitle() {
    return localized("Grant full disk access");
}

QString FullDiskAccessViewState::informationTitle() {
    return localized("Information");
}

QString FullDiskAccessViewState::detailsHeadline() {
    return localized("To grant full disk access:");
}

QString FullDiskAccessViewState::detailsSteps() {
    // Markup is converted after translation, so translations carry the ** markers and keep the
    // bold step numbers.
    return styledTextFromInlineMarkup(localized(
        "**1**. Open System Preferences.\n**2**. Go to Security & Privacy.\n**3**. Select the Privacy "
        "tab.\n**4**. Click the lock icon to make changes.\n**5**. Add Dravell to the Full Disk Access "
        "list."));
}

void FullDiskAccessViewState::appear() {
    // animated only ever goes from false to true. A second appear emits nothing, which keeps the
    // entrance animations from replaying.
    if (m_animated)
        return;
    m_animated = true;
    Q_EMIT animatedChanged();
}

void FullDiskAccessViewState::toggleDetails() {
    setShowDetails(!m_showDetails);
}

void FullDiskAccessViewState::detailsClosed() {
    setShowDetails(false);
}

void FullDiskAccessViewState::setShowDetails(bool showDetails) {
    // Closing an already closed popover (detailsClosed after a toggle off) emits no signal.
    if (showDetails == m_showDetails)
        return;
    m_showDetails = showDetails;
    Q_EMIT showDetailsChanged();
}
