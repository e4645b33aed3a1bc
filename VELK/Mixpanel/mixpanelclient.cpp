/*
 * Builds the live analytics client as three closures over the Mixpanel main instance, with the
 * project token read from configuration.
 */
#include "mixpanelclient.h"

const Defaults::Key<QString>& MixpanelClient::projectTokenSetting() {
    static const Defaults::Key<QString> key(QStringLiteral("analyticsProjectToken"), QString(),
                                            Defaults::Domain::configuration);
    return key;
}

MixpanelClient MixpanelClient::live() {
    MixpanelClient client;
    // The token is read when initialize runs, not when live() builds the client.
    client.initialize = [] { Analytics::Mixpanel::initialize(Defaults::get(projectTokenSetting()), 1.0); };
    // Before initialize there is no client to record with; the event is let go.
    client.track = [](const QString& event, const std::optional<Analytics::Properties>& properties) {
        if (auto* instance = Analytics::Mixpanel::mainInstance())
            instance->track(event, properties);
        if (auto* instance = Analytics::Mixpanel::mainInstance())
            instance->flush();
    };
    // Like track, a timing started before initialize has no instance and is dropped.
    client.time = [](const QString& event) {
        if (auto* instance = Analytics::Mixpanel::mainInstance())
            instance->time(event);
    };
    return client;
}
