#pragma once
// A small remote key/value settings client: in-app defaults from a property-list resource,
// values fetched from a service when one is configured, activated on request. Without a
// reachable service a fetch fails quietly and the defaults stay in force.
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <mutex>

namespace platform {

enum class RemoteConfigFetchStatus { success, failure };

struct RemoteConfigSettings {
    double minimumFetchInterval = 12 * 3600;  // seconds between fetches that reach the service
};

class RemoteConfig {
public:
    // The client's one-time application-level configuration.
    static void configure();
    static bool isConfigured();
    static RemoteConfig& remoteConfig();

    RemoteConfigSettings configSettings;

    // The service to fetch from (an https URL returning a JSON object); none by default.
    QString endpoint;

    // Loads defaults from the bundle's NAME.plist; returns false when it is missing or unreadable.
    bool setDefaultsFromPlist(const QString& name);
    // The active value for a key: fetched and activated, else the default, else invalid.
    QVariant configValue(const QString& key) const;

    using Completion = std::function<void(RemoteConfigFetchStatus, QString error)>;
    // Fetches and activates in one call. Completes on a worker thread; never blocks the caller.
    void fetchAndActivate(Completion completion);

    // Reads an XML property list of one dictionary of strings, numbers and booleans.
    static std::map<QString, QVariant> parsePlist(const QByteArray& xml, QString* error = nullptr);

private:
    mutable std::mutex mutex_;
    std::map<QString, QVariant> defaults_;
    std::map<QString, QVariant> active_;
};

// The keyboard-avoidance switch: one global flag that text inputs consult.
class KeyboardAvoidance {
public:
    static KeyboardAvoidance& shared();
    bool enable = false;
};

}  // namespace platform
