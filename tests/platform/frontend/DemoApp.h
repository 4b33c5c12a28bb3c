#pragma once
// A small application for the front-end tests, made of the stand-in's views only: the storyboard "Main"
// (the bundle's main storyboard) with a navigation controller over the home screen, a pushed details
// screen, a presented sheet and a screen of wheels, and a delegate that notes what reaches it.
//
//   Home     "Taps: N" label and "Count" button (N kept in the standard defaults under "demo_taps"),
//            "Ticks: N" label and "Start timer" button (a 1 s repeating timer), a "Name" text field,
//            buttons "Details" (push), "Sheet" (modal), "Wheels" and "Rows" (push), "Swiped: none" label
//            showing the last swipe left or right
//   Rows     a table of twelve rows "Row N off" / "Row N on", each with a switch; a swipe deletes one
//   Details  title "Details", label "Detail text", button "Done" (pops)
//   Sheet    label "Sheet text", button "Close" (dismisses)
//   Wheels   (no back button) a two-wheel picker ("A0".."A9", "B0".."B19") noting "Picked: C R", and a time picker
//            noting "Time: HH:MM"

#include <memory>
#include <string>
#include <vector>

#include "platform/frontend/ApplicationHost.h"

namespace DemoApp {

// What the delegate heard, in order: "launch", "background", "foreground", "terminate",
// "url <url> from <source>", "action <id>". Cleared by makeDelegate's first launch of a test.
std::vector<std::string>& journal();

// Registers the storyboard and answers a new delegate (as the application's main does).
ApplicationHost::MakeDelegate makeDelegate();

}  // namespace DemoApp
