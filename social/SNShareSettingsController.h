#pragma once
// SNShareSettingsController: the share dialog's screen of post choices: one switch row per choice the
// dialog offers (friends only, then exports to other networks). The settings object is the dialog's
// own, so a change applies at once. Export switches are enabled only while friends only is off.
//
// Main thread only. Make it with std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewController.h"
#include "social/SNPostSettings.h"

class SNShareSettingsController : public UITableViewController {
public:
    // The tag of a row's switch is its row + this.
    static constexpr int64_t SwitchTagBase = 100;

    explicit SNShareSettingsController(std::shared_ptr<SNPostSettings> settings);

    const std::shared_ptr<SNPostSettings>& currentSettings() const { return currentSettings_; }
    // The keys of the rows ("FriendsOnly", "ExportTwitter"...), for the choices offered, in order.
    const std::vector<std::string>& rows() const { return rows_; }
    // Stores the switch's state in its row's setting; friends only reloads the rows 0.3 s later.
    void switchChanged(UISwitch& control);
    int64_t preferredStatusBarStyle() const override { return 1; }

    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::optional<int64_t>* settingOf(const std::string& key);

    std::shared_ptr<SNPostSettings> currentSettings_;
    std::vector<std::string> rows_;
};
