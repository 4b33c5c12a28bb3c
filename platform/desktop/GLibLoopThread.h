#pragma once
// GLibLoopThread: a thread of its own that runs a loop of one GLib main context (where a bus
// connection's signals and calls are dispatched) until the object goes. Used by the notifier and by the
// tests' notification service.
//
// The loop is quit through a source of its own context, so that the quit reaches it whenever it comes:
// g_main_loop_quit before the thread has entered g_main_loop_run would be lost (a run starts the loop
// afresh) and the join would never return. Destroy it on any thread but its own.

#include <glib.h>
#include <pthread.h>

#include <string>
#include <thread>

class GLibLoopThread {
public:
    // Starts running `context` (referenced for the object's life) on a thread named `name` (15 bytes
    // at most are kept). Throws std::system_error when no thread can be started.
    GLibLoopThread(GMainContext* context, const std::string& name)
        : context_(g_main_context_ref(context)), loop_(g_main_loop_new(context, FALSE))
    {
        try {
            thread_ = std::thread([context = context_, loop = loop_, name = name.substr(0, 15)] {
                pthread_setname_np(pthread_self(), name.c_str());
                g_main_context_push_thread_default(context);
                g_main_loop_run(loop);
                g_main_context_pop_thread_default(context);
            });
        } catch (...) {
            g_main_loop_unref(loop_);
            g_main_context_unref(context_);
            throw;
        }
    }

    ~GLibLoopThread()
    {
        GSource* quit = g_idle_source_new();
        g_source_set_priority(quit, G_PRIORITY_HIGH);
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    GLibLoopThread(const GLibLoopThread&) = delete;
    GLibLoopThread& operator=(const GLibLoopThread&) = delete;

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};
