#pragma once

#include "fulldiskaccessstatus.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <chrono>
#include <functional>

// The kit's Full Disk Access service: the probe's answer, the settings pane where
// the grant is given, and a stream that watches for the grant. A value record of
// three operations; none can fail.
class FullDiskAccessAuthorizer {
public:
    using StatusOperation = std::function<QCoro::Task<FullDiskAccessStatus>()>;
    using RequestOperation = std::function<QCoro::Task<void>()>;
    using ObserveOperation = std::function<QCoro::AsyncGenerator<FullDiskAccessStatus>()>;
    using Probe = std::function<FullDiskAccessStatus()>;

    // The settings pane where the grant is given.
    static constexpr const char* privacySettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

    // Inert operations: the status is `notDetermined`, a request does nothing and
    // the stream ends at once.
    FullDiskAccessAuthorizer();
    FullDiskAccessAuthorizer(StatusOperation authorizationStatus, RequestOperation requestAuthorization,
                             ObserveOperation observeAuthorizationStatus);

    // The probe's answer, found on the thread pool.
    [[nodiscard]] QCoro::Task<FullDiskAccessStatus> authorizationStatus() const;
    // Opens the privacy settings pane and returns without waiting for the user.
    [[nodiscard]] QCoro::Task<void> requestAuthorization() const;
    // The probe's answer once per poll interval, repeated values included, until
    // the first `authorized`, which ends the stream. Each call starts a poller of
    // its own that buffers every answer until it is read; dropping the stream
    // stops its poller. The poller's timer runs on the calling thread's event
    // loop, which also delivers the elements.
    [[nodiscard]] QCoro::AsyncGenerator<FullDiskAccessStatus> observeAuthorizationStatus() const;

    // The one live instance, built on first use; replaceable.
    [[nodiscard]] static FullDiskAccessAuthorizer live();
    static void setLive(FullDiskAccessAuthorizer authorizer);

    // The live operations over a given probe and poll interval (tests shorten the
    // interval and script the probe).
    [[nodiscard]] static FullDiskAccessAuthorizer makeLive(Probe probe,
                                                           std::chrono::milliseconds pollInterval);

    StatusOperation _authorizationStatus;
    RequestOperation _requestAuthorization;
    ObserveOperation _observeAuthorizationStatus;
};

// Registry key: the live instance in every context, so previews and tests get the
// real probe unless they override it.
struct FullDiskAccessAuthorizerKey {
    using Value = FullDiskAccessAuthorizer;
    static constexpr const char* name = "fullDiskAccessAuthorizer";
    static Value liveValue() { return FullDiskAccessAuthorizer::live(); }
    static Value previewValue() { return FullDiskAccessAuthorizer::live(); }
    static Value testValue() { return FullDiskAccessAuthorizer::live(); }
};
