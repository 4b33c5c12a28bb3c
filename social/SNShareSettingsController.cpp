/*
 * Shows one switch row for each post setting that already holds a value, and writes each switch
 * change straight into the shared SNPostSettings. The constructor fixes the row keys once. The
 * data-source methods build or reuse a switch cell per row and tag its switch with row +
 * SwitchTagBase, and switchChanged maps that tag back to a key through settingOf. Turning friends
 * only on or off changes which export switches are enabled, which shows on the table reload
 * scheduled 0.3 s after the change.
 */
#include "social/SNShareSettingsController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "social/SNBundle.h"

namespace {

constexpr const char* kSwitchCell = "SwitchCell";
constexpr const char* kFriendsOnly = "FriendsOnly";

}  // namespace

SNShareSettingsController::SNShareSettingsController(std::shared_ptr<SNPostSettings> settings)
    : currentSettings_(std::move(settings))
{
    // A null settings object is replaced by an empty one, so settingOf can always dereference it;
    // with every setting empty the table has no rows.
    if (!currentSettings_) currentSettings_ = std::make_shared<SNPostSettings>();
    // Rows follow this fixed order and keep only settings that hold a value, e.g. settings with
    // friendsOnly and exportFacebook set give the rows {FriendsOnly, ExportFacebook}.
    for (const char* key : {kFriendsOnly, "ExportTwitter", "ExportFacebook", "ExportInstagram", "ExportLivejournal"})
        if (settingOf(key)->has_value()) rows_.push_back(key);
}

// Keys other than the first four fall through to exportLivejournal.
std::optional<int64_t>* SNShareSettingsController::settingOf(const std::string& key)
{
    SNPostSettings& s = *currentSettings_;
    if (key == kFriendsOnly) return &s.friendsOnly;
    if (key == "ExportTwitter") return &s.exportTwitter;
    if (key == "ExportFacebook") return &s.exportFacebook;
    if (key == "ExportInstagram") return &s.exportInstagram;
    return &s.exportLivejournal;
}

int64_t SNShareSettingsController::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    return int64_t(rows_.size());
}

std::shared_ptr<UITableViewCell> SNShareSettingsController::tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    // Every row shares one reuse identifier, so a dequeued cell already carries its switch and
    // target; only the per-row state below is set again.
    auto cell = tableView->dequeueReusableCellWithIdentifier(kSwitchCell);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kSwitchCell);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        auto control = std::make_shared<UISwitch>();
        const auto blue = UIColor::colorWithRed(85 / 255.0f, 133 / 255.0f, 188 / 255.0f, 1);
        control->setTintColor(blue);
        control->setOnTintColor(blue);
        // The target holds the controller weakly, so a switch kept in a reused cell does not keep
        // the controller alive, and a press after the controller is gone does nothing.
        std::weak_ptr<SNShareSettingsController> weak = std::static_pointer_cast<SNShareSettingsController>(sharedController());
        control->addTarget([weak](UIControl* sender) {
            auto self = weak.lock();
            if (auto* s = dynamic_cast<UISwitch*>(sender); self && s) self->switchChanged(*s);
        }, UIControlEventValueChanged);
        cell->setAccessoryView(control);
    }
    // at throws if the table asks for a row past rows_.
    const std::string& key = rows_.at(size_t(indexPath.row));
    cell->textLabel()->setText(SNBundle::localizedString(key));
    auto* control = static_cast<UISwitch*>(cell->accessoryView().get());
    // A setting with no value reads as off.
    control->setOn(settingOf(key)->value_or(0) != 0);
    // Export switches are disabled while friends only is on; the friends only switch itself stays
    // enabled.
    control->setEnabled(key == kFriendsOnly || currentSettings_->friendsOnly.value_or(0) == 0);
    // The tag is how switchChanged finds the row: row 2 gets tag 102.
    control->setTag(indexPath.row + SwitchTagBase);
    return cell;
}

void SNShareSettingsController::switchChanged(UISwitch& control)
{
    // A tag outside the row range is ignored, e.g. tag 50 gives row -50.
    const int64_t row = control.tag() - SwitchTagBase;
    if (row < 0 || size_t(row) >= rows_.size()) return;
    const std::string& key = rows_[size_t(row)];
    *settingOf(key) = control.isOn() ? 1 : 0;
    // Only the friends only switch changes how other rows look, so only it reloads the table.
    if (key != kFriendsOnly) return;
    std::weak_ptr<SNShareSettingsController> weak = std::static_pointer_cast<SNShareSettingsController>(sharedController());
    // The reload waits 0.3 s and holds the controller weakly; if the controller is gone by then,
    // nothing happens.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(0.3 * NSEC_PER_SEC)), dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) self->tableView()->reloadData();
    });
}
