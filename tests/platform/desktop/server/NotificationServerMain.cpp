// The notification service of the desktop end-to-end test, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names:
//
//   test_notification_server RECORD [KEY | -]
//
// Writes one line to RECORD for each notification shown: the application name, the body and the
// buttons ("key=title" joined by ","), separated by tabs. With KEY, chooses that button of each
// notification that offers it, as a user would. With "-", the notifications wait for the user: each
// line KEY on the standard input chooses that button of every notification shown so far and not yet
// answered, and a line "closed ID" is printed when a program takes notification ID off the screen (as
// it does when it handles a click). Prints "ready" once it owns the service's name; runs until SIGTERM.

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <thread>
#include <iostream>
#include <string>

#include "tests/support/NotificationServer.h"

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::cerr << "usage: test_notification_server RECORD [KEY]\n";
        return 2;
    }
    const std::string record = argv[1];
    const std::string answer = argc > 2 ? argv[2] : "";
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) {
        std::cerr << "test_notification_server: no DBUS_SESSION_BUS_ADDRESS\n";
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    NotificationServer server(address);
    if (!server.ready()) {
        std::cerr << "test_notification_server: cannot own the service's name\n";
        return 1;
    }
    server.onShown = [&](const NotificationServer::Shown& shown) {
        std::string buttons;
        bool offered = false;
        for (const auto& [key, title] : shown.actions) {
            buttons += (buttons.empty() ? "" : ",") + key + "=" + title;
            offered = offered || key == answer;
        }
        std::ofstream(record, std::ios::app) << shown.appName << "\t" << shown.body << "\t" << buttons << "\n";
        if (offered) server.invokeAction(shown.id, answer);
    };
    if (answer == "-") {
        server.onCloseRequested = [](uint32_t id) { std::cout << "closed " << id << std::endl; };
        // Answered notifications are not answered again.
        std::thread([&server] {
            std::set<uint32_t> answered;
            for (std::string key; std::getline(std::cin, key);) {
                for (const auto& shown : server.shown()) {
                    bool offered = false;
                    for (const auto& action : shown.actions) offered = offered || action.first == key;
                    if (offered && answered.insert(shown.id).second) server.invokeAction(shown.id, key);
                }
            }
        }).detach();
    }
    std::cout << "ready" << std::endl;
    int signal = 0;
    sigwait(&signals, &signal);
    return 0;
}
