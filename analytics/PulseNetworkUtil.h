#pragma once
// PulseNetworkUtil: the analytics agent's one picture of the network (reachable or not, over which
// link), the last network error, and the agent's endpoint URLs. Class operations over process-wide
// state, reset by Environment::resetAll().
//
// Network status as reports carry it: 0 none, 2 WiFi, 3 WWAN. Until initNetworkReachability runs the
// network counts as reachable with status 0. After it, each change of the network (announced on the
// thread that started the watch, the main thread) updates the picture and posts
// PulseNetworkStatusChangedNotification with notificationObject() as object, also when nothing changed.
//
// Endpoints: the data endpoint (where reports are POSTed, path "/aas.do"), the ad and ad-log endpoints
// and the app-cloud base URL. Hosts come from the bundle's information list, dictionary "Pulse" (keys
// "DataHost", "AdHost", "AdLogHost", "AppCloudHost", "AppCloudStagingHost"); the environment variable
// TREVANOLIX_PULSE_DATA_URL, when set, is the data endpoint in both forms. They start in their https
// form; setSecureTransportEnabled(false) selects the http forms.
//
// Thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotification.h"

inline constexpr const char* PulseNetworkStatusChangedNotification = "PulseNetworkStatusChangedNotification";

enum PulseNetworkStatus : int32_t {
    PulseNetworkStatusNone = 0,
    PulseNetworkStatusWiFi = 2,
    PulseNetworkStatusWWAN = 3,
};

class PulseNetworkUtil {
public:
    PulseNetworkUtil() = delete;

    // The object of PulseNetworkStatusChangedNotification (it stands for the class).
    static const void* notificationObject();

    // Once per process: observes reachability changes, starts watching the data endpoint's host from the
    // calling thread's run loop, and takes the first status from the internet-connection target.
    static void initNetworkReachability();
    // Applies the status of the notification's target and posts PulseNetworkStatusChangedNotification.
    static void updateNetworkStatus(const NSNotification& notification);

    static bool isNetworkReachable();
    static int32_t networkStatus();

    static void setLastNetworkOperationError(std::optional<NSError> error);
    static std::optional<NSError> lastNetworkOperationError();
    static void setNetworkLikelyNotReachable();
    // YES when not reachable, or when the last error was of the network layer.
    static bool isNetworkLikelyNotReachable();

    static std::string serverURL();
    static void setServerURL(const std::string& url);
    static std::string adServerUrl();
    static void setAdServerUrl(const std::string& url);
    static std::string adLogServerUrl();
    static void setAdLogServerUrl(const std::string& url);
    static void setSecureTransportEnabled(bool enabled);
    static std::string appCloudServerUrl();
    static void setAppCloudServerToStaging(bool staging);
};
