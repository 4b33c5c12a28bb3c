/*
 * Shows desktop notifications through the session bus's notification service and hands its action
 * and closed signals to the caller's Events. connect() opens a private connection, subscribes to
 * both signals while its own main context is the thread default, checks that the service answers,
 * then starts a loop thread on that context. Only after all of that is bus_ set, so show() and
 * close() do nothing until a connect() succeeds. Both subscriptions get the address of events_, so
 * events_ must stay in place while bus_ lives.
 */
#include "platform/desktop/DesktopNotifier.h"

#include <gio/gio.h>

#include <optional>
#include <system_error>

#include "platform/desktop/GLibLoopThread.h"

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

// Takes ownership of the error and frees it. A null error, or one without a message, gives
// "unknown error".
std::string messageOf(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

// The connection and the thread whose main context receives the service's signals.
struct DesktopNotifier::Bus {
    GMainContext* context = nullptr;
    std::optional<GLibLoopThread> loop;
    GDBusConnection* connection = nullptr;
    guint actionSubscription = 0;
    guint closedSubscription = 0;

    // Signals are unsubscribed and the connection is closed before the loop thread stops. The
    // connection and context are released only after that thread, which runs the context, is gone.
    ~Bus()
    {
        if (connection) {
            if (actionSubscription) g_dbus_connection_signal_unsubscribe(connection, actionSubscription);
            if (closedSubscription) g_dbus_connection_signal_unsubscribe(connection, closedSubscription);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
        }
        loop.reset();
        if (connection) g_object_unref(connection);
        if (context) g_main_context_unref(context);
    }
};

namespace {

void onActionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     gpointer data)
{
    auto* events = static_cast<DesktopNotifier::Events*>(data);
    // A signal whose arguments are not an unsigned id and a string is dropped without calling the
    // handler. "&s" borrows the string from parameters, so key is valid only during this call.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (events->actionInvoked) events->actionInvoked(id, key ? key : "");
}

void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
    auto* events = static_cast<DesktopNotifier::Events*>(data);
    // Only the id reaches the handler; the reason is read to match the signature.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (events->closed) events->closed(id);
}

}  // namespace

DesktopNotifier::DesktopNotifier(Events events) : events_(std::move(events)) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::isConnected() const { return bus_ != nullptr; }

bool DesktopNotifier::connect(std::string& why)
{
    // A second call keeps the existing connection and reports success.
    if (bus_) return true;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        why = "no session bus: " + messageOf(error);
        return false;
    }
    auto bus = std::make_unique<Bus>();
    // A context of its own means the signal handlers run on the loop thread, not on the caller's
    // thread.
    bus->context = g_main_context_new();
    // Signals are dispatched in the main context that is the thread's default when subscribing.
    g_main_context_push_thread_default(bus->context);
    bus->connection = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!bus->connection) {
        // The push must be undone on every path, or the calling thread keeps this context as its
        // default.
        g_main_context_pop_thread_default(bus->context);
        why = "cannot reach the session bus: " + messageOf(error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus->connection, FALSE);
    bus->actionSubscription = g_dbus_connection_signal_subscribe(bus->connection, kService, kService, "ActionInvoked", kPath,
                                                                 nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onActionInvoked, &events_, nullptr);
    bus->closedSubscription = g_dbus_connection_signal_subscribe(bus->connection, kService, kService, "NotificationClosed",
                                                                 kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onClosed, &events_, nullptr);
    g_main_context_pop_thread_default(bus->context);

    // Checks that a notification service really answers. On this failure, or the thread failure
    // below, the local Bus is destroyed, which unsubscribes and closes the connection.
    GVariant* reply = g_dbus_connection_call_sync(bus->connection, kService, kPath, kService, "GetServerInformation", nullptr,
                                                  G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                                  &error);
    if (!reply) {
        why = "no notification service on the session bus: " + messageOf(error);
        return false;
    }
    g_variant_unref(reply);
    try {
        bus->loop.emplace(bus->context, "notifier bus");
    } catch (const std::system_error&) {
        why = "no thread to receive the notification service's answers";
        return false;
    }
    // bus_ is set last, so isConnected() is true only once the loop thread runs.
    bus_ = std::move(bus);
    return true;
}

std::optional<uint32_t> DesktopNotifier::show(const Notification& n, std::string& why)
{
    if (!bus_) {
        why = "not connected";
        return std::nullopt;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The actions array is flat: each action adds its key, then its title.
    for (const auto& [key, title] : n.actions) {
        g_variant_builder_add(&actions, "s", key.c_str());
        g_variant_builder_add(&actions, "s", title.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (n.silent) g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    if (!n.icon.empty()) g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(n.icon.c_str()));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("trevanolix"));
    // A replaces-id of 0 asks for a new notification, and an expiry of -1 leaves the timeout to
    // the server.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", n.appName.c_str(), guint32(0), n.icon.c_str(), n.summary.c_str(),
                                         n.body.c_str(), &actions, &hints, gint32(-1));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_->connection, kService, kPath, kService, "Notify", parameters,
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        why = messageOf(error);
        return std::nullopt;
    }
    guint32 id = 0;
    // This id is the one close() takes and the one the signal handlers report.
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

void DesktopNotifier::close(uint32_t id)
{
    if (!bus_) return;
    // Sent without waiting and without a callback, so a failed close is never reported.
    g_dbus_connection_call(bus_->connection, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}
