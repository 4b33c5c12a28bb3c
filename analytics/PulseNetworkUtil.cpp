/*
 * Holds the agent's reachability picture, last network error and endpoint URLs in one
 * mutex-guarded, process-wide object. initNetworkReachability registers for reachability
 * notifications, starts a watcher on the data endpoint's host and seeds the status from the
 * internet-connection target. After that, updateNetworkStatus applies changes from that host
 * watcher only and reposts them as the agent's own notification. Endpoint URLs are built lazily,
 * in https form, from hosts read once from the bundle's "Pulse" info dictionary. The URL setters
 * overwrite the built strings until setSecureTransportEnabled or a reset causes a rebuild.
 */
#include "analytics/PulseNetworkUtil.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "analytics/PulseReachability.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"

namespace {

// A non-empty value of this environment variable replaces the data endpoint URL.
constexpr const char* kDataURLVariable = "TREVANOLIX_PULSE_DATA_URL";
// An error in this domain makes isNetworkLikelyNotReachable answer true.
constexpr const char* kNetworkErrorDomain = "kCFErrorDomainCFNetwork";

// The hosts of the endpoints, from the bundle's information list.
struct Hosts {
    std::string data, ad, adLog, appCloud, appCloudStaging;
};

Hosts configuredHosts()
{
    // Each built-in host stays in use when its info key is missing, is not a string, or is empty.
    Hosts hosts{"data.pulse-collector.example", "ads.pulse-collector.example", "adlog.pulse-collector.example",
                "cloud.pulse-collector.example", "cloud-staging.pulse-collector.example"};
    auto info = NSBundle::mainBundle()->objectForInfoDictionaryKey("Pulse");
    // A missing "Pulse" entry, or one that is not a dictionary, keeps every default host.
    if (!info || !info->asDictionary()) return hosts;
    auto take = [&](const char* key, std::string& into) {
        if (const Value* value = info->get(key); value && value->asString() && !value->asString()->empty()) into = *value->asString();
    };
    take("DataHost", hosts.data);
    take("AdHost", hosts.ad);
    take("AdLogHost", hosts.adLog);
    take("AppCloudHost", hosts.appCloud);
    take("AppCloudStagingHost", hosts.appCloudStaging);
    return hosts;
}

std::string dataURL(const Hosts& hosts, const char* scheme)
{
    // The override is returned unchanged for either scheme, so the http and https data URLs are
    // the same string.
    if (const char* override = std::getenv(kDataURLVariable); override && *override) return override;
    return std::string(scheme) + "://" + hosts.data + "/aas.do";
}

struct NetworkState {
    std::mutex mutex;
    bool notReachable = false;
    int32_t status = PulseNetworkStatusNone;
    bool initialized = false;
    std::shared_ptr<PulseReachability> hostReachability;
    std::optional<NSError> lastError;
    // Cached after the first read; reset drops it so the info dictionary is read again.
    std::optional<Hosts> hosts;
    std::string serverURL, adServerURL, adLogServerURL;
    bool urlsSet = false;
    bool appCloudProduction = true;

    void reset()
    {
        // Declared before the lock so the dropped reachability object is destroyed after the mutex
        // is released, outside the lock.
        std::shared_ptr<PulseReachability> dropped;
        std::lock_guard lock(mutex);
        notReachable = false;
        status = PulseNetworkStatusNone;
        initialized = false;
        dropped = std::move(hostReachability);
        lastError.reset();
        hosts.reset();
        // Marks the URLs for rebuilding, so the next URL access builds the https forms again and
        // any URLs set by the setters are lost.
        urlsSet = false;
        appCloudProduction = true;
    }

    // Locked by the caller.
    const Hosts& hostsLocked()
    {
        if (!hosts) hosts = configuredHosts();
        return *hosts;
    }

    // Rebuilds all three URLs at once, which discards any custom URLs set by the setters.
    void setFormsLocked(bool secure)
    {
        const Hosts& h = hostsLocked();
        const char* scheme = secure ? "https" : "http";
        serverURL = dataURL(h, scheme);
        adServerURL = std::string(scheme) + "://" + h.ad + "/v11/getAds.do";
        adLogServerURL = std::string(scheme) + "://" + h.adLog + "/postAdLog.do";
        urlsSet = true;
    }

    void ensureURLsLocked()
    {
        // The first URL access, with no earlier choice, builds the https forms.
        if (!urlsSet) setFormsLocked(true);
    }

    void applyStatusLocked(int32_t reachability)
    {
        switch (reachability) {
        case PulseReachableViaWiFi:
            notReachable = false;
            status = PulseNetworkStatusWiFi;
            break;
        case PulseReachableViaWWAN:
            notReachable = false;
            status = PulseNetworkStatusWWAN;
            break;
        case PulseNotReachable:
            notReachable = true;
            status = PulseNetworkStatusNone;
            break;
        // Any other reachability value leaves both fields as they are.
        default: break;
        }
    }
};

NetworkState& network()
{
    // Same lazily created, never-freed singleton pattern as the limits, with its reset hook
    // registered on first use.
    static NetworkState* made = [] {
        auto* s = new NetworkState;
        Environment::registerReset("PulseNetworkUtil", [s] { s->reset(); });
        return s;
    }();
    return *made;
}

}  // namespace

const void* PulseNetworkUtil::notificationObject()
{
    // Only the address of this static is used: it gives a unique, process-wide object pointer, and
    // its value is never read.
    static const char tag = 0;
    return &tag;
}

void PulseNetworkUtil::initNetworkReachability()
{
    NetworkState& s = network();
    std::string host;
    {
        std::lock_guard lock(s.mutex);
        // Later calls return here once the setup below has marked the state initialized.
        if (s.initialized) return;
        s.ensureURLsLocked();
        auto url = NSURL::URLWithString(s.serverURL);
        // A data URL that cannot be parsed leaves the host empty.
        host = url ? url->host() : std::string();
    }
    // Registered outside the lock; the callback takes the lock itself inside updateNetworkStatus.
    NSNotificationCenter::defaultCenter()->addObserver(
        notificationObject(), [](const NSNotification& notification) { updateNetworkStatus(notification); },
        PulseReachabilityChangedNotification, nullptr);
    auto hostReachability = PulseReachability::pulseReachabilityWithHostName(host);
    // A watcher that cannot start is only logged; the initial status is still taken below.
    if (hostReachability && !hostReachability->pulseStartNotifier()) PulseUtil::log(2, "Pulse: network changes cannot be watched");
    auto internet = PulseReachability::pulseReachabilityForInternetConnection();
    // Without an internet-connection target the network starts as not reachable.
    const int32_t initial = internet ? internet->pulseCurrentReachabilityStatus() : PulseNotReachable;
    PulseUtil::log(2, "initial network status [%d] ========= ", initial);

    // Published under the lock at the end; until then readers see the default of reachable with
    // status 0.
    std::lock_guard lock(s.mutex);
    s.hostReachability = std::move(hostReachability);
    s.applyStatusLocked(initial);
    s.initialized = true;
}

void PulseNetworkUtil::updateNetworkStatus(const NSNotification& notification)
{
    NetworkState& s = network();
    {
        std::lock_guard lock(s.mutex);
        // Only targets this process keeps alive post; the host target is the one the agent watches.
        const auto* target = static_cast<const PulseReachability*>(notification.object());
        // Notifications from any other target, including the internet-connection target, are
        // ignored.
        if (!target || target != s.hostReachability.get()) return;
        const int32_t current = target->pulseCurrentReachabilityStatus();
        PulseUtil::log(2, "updated network status [%d] ======== ", current);
        s.applyStatusLocked(current);
    }
    // Posted after the lock is released, so observers can call the getters without blocking on the
    // non-recursive mutex.
    NSNotificationCenter::defaultCenter()->postNotificationName(PulseNetworkStatusChangedNotification, notificationObject());
}

bool PulseNetworkUtil::isNetworkReachable()
{
    std::lock_guard lock(network().mutex);
    // True until a NotReachable status has been applied.
    return !network().notReachable;
}

int32_t PulseNetworkUtil::networkStatus()
{
    std::lock_guard lock(network().mutex);
    return network().status;
}

void PulseNetworkUtil::setLastNetworkOperationError(std::optional<NSError> error)
{
    std::lock_guard lock(network().mutex);
    network().lastError = std::move(error);
}

std::optional<NSError> PulseNetworkUtil::lastNetworkOperationError()
{
    std::lock_guard lock(network().mutex);
    return network().lastError;
}

void PulseNetworkUtil::setNetworkLikelyNotReachable()
{
    // Records an error in the network domain, so isNetworkLikelyNotReachable answers true until
    // another error or nullopt replaces it.
    setLastNetworkOperationError(NSError::errorWithDomain(kNetworkErrorDomain, 1));
}

bool PulseNetworkUtil::isNetworkLikelyNotReachable()
{
    std::lock_guard lock(network().mutex);
    if (network().notReachable) return true;
    // Only the error domain is compared, not its code.
    return network().lastError && network().lastError->domain == kNetworkErrorDomain;
}

std::string PulseNetworkUtil::serverURL()
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    return network().serverURL;
}

// The URLs are ensured before the overwrite, so a later ensure does not rebuild them and replace
// the custom value.
void PulseNetworkUtil::setServerURL(const std::string& url)
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    network().serverURL = url;
}

std::string PulseNetworkUtil::adServerUrl()
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    return network().adServerURL;
}

void PulseNetworkUtil::setAdServerUrl(const std::string& url)
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    network().adServerURL = url;
}

std::string PulseNetworkUtil::adLogServerUrl()
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    return network().adLogServerURL;
}

void PulseNetworkUtil::setAdLogServerUrl(const std::string& url)
{
    std::lock_guard lock(network().mutex);
    network().ensureURLsLocked();
    network().adLogServerURL = url;
}

// Rebuilds every endpoint in the chosen scheme, discarding URLs set earlier through the setters.
void PulseNetworkUtil::setSecureTransportEnabled(bool enabled)
{
    std::lock_guard lock(network().mutex);
    network().setFormsLocked(enabled);
}

std::string PulseNetworkUtil::appCloudServerUrl()
{
    std::lock_guard lock(network().mutex);
    const Hosts& hosts = network().hostsLocked();
    return "https://" + (network().appCloudProduction ? hosts.appCloud : hosts.appCloudStaging) + "/";
}

void PulseNetworkUtil::setAppCloudServerToStaging(bool staging)
{
    std::lock_guard lock(network().mutex);
    // Stored inverted, so the default of true means production.
    network().appCloudProduction = !staging;
}
