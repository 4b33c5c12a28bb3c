/*
 * Runs a private dbus-daemon whose printed address becomes DBUS_SESSION_BUS_ADDRESS until the bus
 * object dies, and a fake notification service on a given bus address. The service builds its
 * connection, object registration and well-known name claim on a fresh GLib context, then hands
 * that context to a GLibLoopThread, so every incoming call is handled on that thread. Notify calls
 * are recorded through NotificationServerAccess under the mutex, which wakes waitForShown on the
 * test thread. The test thread answers as a user through invokeAction and dismiss, which emit
 * signals on the same connection.
 */
#include "tests/support/NotificationServer.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/desktop/GLibLoopThread.h"

// ---------------------------------------------------------------------------------------------------
// The bus

PrivateSessionBus::PrivateSessionBus()
{
    // The pipe carries the daemon's stdout back to the parent, since --print-address=1 writes the
    // bus address to descriptor 1.
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    // In the child, stdout becomes the pipe's write end before exec; _exit(127) reports a failed
    // exec without running the parent's exit handlers in the child.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr);
        _exit(127);
    }
    // The parent closes its write end so the read below sees end of file if the daemon dies
    // without printing; a failed fork leaves nothing to read or reap.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    address_ = line;
    // With no address, the environment stays untouched and the destructor only ends the process.
    if (address_.empty()) return;
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = old;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // The environment is restored only when the constructor changed it: the saved value is put
    // back, or the variable is removed when there was none.
    if (!address_.empty()) {
        if (previous_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // pid_ stays -1 when pipe or fork failed; waitpid reaps the terminated daemon so no zombie is
    // left.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// The notification service

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

}  // namespace

// Friend of NotificationServer, so the static call handler can reach its private state. Listeners
// are notified after the lock is released, and onShown runs outside it, so a callback may call
// shown() without deadlocking on the non-recursive mutex.
struct NotificationServerAccess {
    static void record(NotificationServer& server, NotificationServer::Shown shown)
    {
        {
            std::lock_guard lock(server.mutex_);
            server.shown_.push_back(shown);
        }
        server.changed_.notify_all();
        if (server.onShown) server.onShown(shown);
    }
};

struct NotificationServer::Impl {
    NotificationServer* owner = nullptr;
    GMainContext* context = nullptr;
    std::optional<GLibLoopThread> loop;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
    // Ids start at 1 because a replaces value of 0 in Notify means a new notification.
    uint32_t nextId = 1;

    void emit(const char* signal, GVariant* parameters)
    {
        g_dbus_connection_emit_signal(connection, nullptr, kPath, kName, signal, parameters, nullptr);
        // Flushing makes each signal leave the process before the call returns, so signals emitted
        // one after another reach clients in that order.
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    }

    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        const std::string name = method;
        if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test-notifications", "trx", "1", "1.2"));
        } else if (name == "GetCapabilities") {
            const gchar* caps[] = {"actions", "body", "sound", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "CloseNotification") {
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Close reason 3 is the notification spec's code for a CloseNotification call; the
            // user actions below send 2, dismissed by the user.
            self->emit("NotificationClosed", g_variant_new("(uu)", id, guint32(3)));
            if (self->owner->onCloseRequested) self->owner->onCloseRequested(id);
        } else if (name == "Notify") {
            NotificationServer::Shown shown;
            const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
            guint32 replaces = 0;
            gint32 timeout = 0;
            GVariantIter* actions = nullptr;
            GVariantIter* hints = nullptr;
            // The &s strings borrow from parameters and are copied into Shown at once; the as and
            // a{sv} parts come back as iterators that must be freed.
            g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
            shown.appName = app;
            shown.icon = icon;
            shown.summary = summary;
            shown.body = body;
            const gchar* key = nullptr;
            const gchar* title = nullptr;
            // Actions arrive as a flat key, title, key, title list; a trailing key without a title
            // is dropped, so ["ok","OK","no"] yields one pair.
            while (g_variant_iter_next(actions, "&s", &key) && g_variant_iter_next(actions, "&s", &title))
                shown.actions.emplace_back(key, title);
            g_variant_iter_free(actions);
            const gchar* hint = nullptr;
            GVariant* value = nullptr;
            // Only string and boolean hints are kept, booleans as "true" or "false"; hints of
            // other types are skipped, and every value is unreffed.
            while (g_variant_iter_next(hints, "{&sv}", &hint, &value)) {
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) shown.hints[hint] = g_variant_get_string(value, nullptr);
                else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) shown.hints[hint] = g_variant_get_boolean(value) ? "true" : "false";
                g_variant_unref(value);
            }
            g_variant_iter_free(hints);
            // A non-zero replaces keeps that id and does not advance nextId: new gets 1, replaces
            // 1 gets 1, the next new gets 2.
            shown.id = replaces ? replaces : self->nextId++;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
            NotificationServerAccess::record(*self->owner, shown);
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
        }
    }
};

NotificationServer::NotificationServer(const std::string& address) : impl_(std::make_unique<Impl>())
{
    impl_->owner = this;
    impl_->context = g_main_context_new();
    // The connection binds its callbacks to the thread-default context at creation, so the context
    // is pushed first and popped before the loop thread takes it over.
    g_main_context_push_thread_default(impl_->context);
    impl_->connection = g_dbus_connection_new_for_address_sync(
        address.c_str(), GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (impl_->connection) {
        g_dbus_connection_set_exit_on_close(impl_->connection, FALSE);
        impl_->node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        // The vtable is static because the registration keeps pointing at it; the Impl pointer
        // stays valid because Impl lives on the heap for the server's lifetime.
        static const GDBusInterfaceVTable vtable = {Impl::onCall, nullptr, nullptr, {}};
        impl_->registration = g_dbus_connection_register_object(impl_->connection, kPath, impl_->node->interfaces[0], &vtable,
                                                                impl_.get(), nullptr, nullptr);
        // RequestName flag 4 asks not to be queued, and reply 1 means primary owner, so ready_ is
        // false whenever another owner holds the name or the call fails within 5000 ms.
        GVariant* reply = g_dbus_connection_call_sync(impl_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, guint32(4)),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
            ready_ = result == 1;   // the primary owner
        }
    }
    g_main_context_pop_thread_default(impl_->context);
    impl_->loop.emplace(impl_->context, "notify service");
}

NotificationServer::~NotificationServer()
{
    if (impl_->connection && impl_->registration) g_dbus_connection_unregister_object(impl_->connection, impl_->registration);
    if (impl_->connection) g_dbus_connection_close_sync(impl_->connection, nullptr, nullptr);
    // Stopping the loop thread comes before freeing the node, connection and context it may still
    // be using.
    impl_->loop.reset();
    if (impl_->node) g_dbus_node_info_unref(impl_->node);
    if (impl_->connection) g_object_unref(impl_->connection);
    g_main_context_unref(impl_->context);
}

std::vector<NotificationServer::Shown> NotificationServer::shown() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

::testing::AssertionResult NotificationServer::waitForShown(size_t count, std::chrono::seconds bound) const
{
    std::unique_lock lock(mutex_);
    // The predicate covers notifications recorded before this call and spurious wakeups.
    if (changed_.wait_for(lock, bound, [&] { return shown_.size() >= count; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still waiting for notification " << count << " to be shown after " << bound.count()
                                         << " s (" << shown_.size() << " shown)";
}

void NotificationServer::invokeAction(uint32_t id, const std::string& key)
{
    // Without a connection the call silently does nothing.
    if (!impl_->connection) return;
    impl_->emit("ActionInvoked", g_variant_new("(us)", id, key.c_str()));
    impl_->emit("NotificationClosed", g_variant_new("(uu)", id, guint32(2)));
}

void NotificationServer::dismiss(uint32_t id)
{
    if (!impl_->connection) return;
    impl_->emit("NotificationClosed", g_variant_new("(uu)", id, guint32(2)));
}
