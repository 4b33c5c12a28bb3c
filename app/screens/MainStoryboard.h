#pragma once
// The application's storyboard "Main", built in code: every screen is a scene registered under its
// identifier, with the views, outlets and actions its controller expects, and the segues between the
// scenes. The initial scene is a navigation controller whose root is the exercise list.
//
// Scenes (identifiers):
//   "Navigation"                          the initial navigation controller
//   "MainTableViewController"             the exercise list
//   "TrainingViewController"              the workout screen
//   "Tips"                                the tips host (TipsPageViewController)
//   "TipsPageViewController"              the page view controller embedded in the host
//   "Tips1PageViewContentController", "Tips234PageViewContentController", "Tips5PageViewContentController"
//   "InitTestViewController"              the initial test
//   "CongratulationsViewController", "StatisticsTableViewController", "SettingsViewController",
//   "RemindersViewController"             the screens after the workout and of the list's row buttons
//
// Segues: the list's "init", "tips", "training", "statistics", "settings", "reminders"; the workout's
// "congratulations" and "tips"; the tips host's "training"; the last tips page's "init"; the settings'
// "reminders".
//
// Main thread only.

#include <memory>

class UIStoryboard;

namespace MainStoryboard {

inline constexpr const char* Name = "Main";

// Registers the storyboard (replacing the scenes of an earlier registration) and answers it.
std::shared_ptr<UIStoryboard> registerStoryboard();

}  // namespace MainStoryboard
