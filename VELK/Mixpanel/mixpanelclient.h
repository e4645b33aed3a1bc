#pragma once

#include "defaults.h"
#include "dependencies.h"
#include "mixpanel.h"

#include <QString>

#include <functional>
#include <optional>

// The application's usage analytics: every tracked event leaves at once.
struct MixpanelClient {
    // Configures the analytics client with the project token; once, at launch.
    std::function<void()> initialize;
    // Records one event and flushes the queue right away.
    std::function<void(const QString& event, const std::optional<Analytics::Properties>& properties)> track;
    // Starts timing the next event of this name.
    std::function<void(const QString& event)> time;

    // The project token. Empty until configured, and then nothing is sent.
    static const Defaults::Key<QString>& projectTokenSetting();

    static MixpanelClient live();
};

// Previews and tests use the live client too: without a project token it
// records events and sends nothing.
struct MixpanelKey {
    using Value = MixpanelClient;
    static constexpr const char* name = "mixpanel";
    static Value liveValue() { return MixpanelClient::live(); }
};
