#pragma once
// Utils: class operations shared by the model and the screens: lookups in the bundle's property lists,
// the week-and-day label of a day index, plural words, locale facts, the store page address, resetting
// an exercise to a day, storing the current workout (through RecordJournal, which keeps the days the
// database cannot take), the weekly reminder date, the exercise colours and the styling of bars,
// buttons and cells with them.
//
// Main thread. Bundle files are read again on every call; nothing is cached.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class IconButton;
class Reminder;
class UIButton;
class UIColor;
class UIImage;
class UILabel;
class UINavigationBar;
class UITableViewCell;
class UIToolbar;
class UIView;

class Utils {
public:
    Utils() = delete;

    // --- Progress and records ---

    // Back to the start of `day`: Global's day, set 0, no repeat; one write.
    static void resetToDay(int32_t day, int32_t training);
    // Stores the workout done so far as a training record dated now, empties the done-sets text and
    // moves the progress on with `moveOn`, as one stored change; an empty text stores nothing. What
    // happens when the database cannot take it: RecordJournal::storeWorkout.
    static void createTrainingRecord(int32_t training, int32_t day, const std::function<void()>& moveOn = {});
    // Sum of a done-sets text: "10, 12, 8" gives 30; empty pieces are skipped; "" gives 0.
    static int32_t totalRepsForSets(std::string_view sets);
    // The next occurrence of the reminder's weekday at its hour and minute (seconds 0), counted from
    // today in the current calendar: between six days before and six days after today. Whole calendar
    // days, so the wall-clock time holds across a daylight-saving change.
    static NSDate dateFromReminder(const Reminder& reminder);
    // Sets the reminder's hour and minute from the date, in the current calendar.
    static void setTimeReminder(Reminder& reminder, NSDate date);

    // The older programme table, the bundle property list "Sets": by exercise, by day, a text
    // "<label>:<column>;<column>;..." whose columns list set items joined by ",". An empty array when
    // the resource is missing or not an array.
    static Value setsArray();
    // Total repetitions of one day of the older programme: item "8x2" counts 16, "12+" counts 12.
    // An entry that is missing, has no ":" or lacks the column counts 0.
    static int32_t oldTotalRepsForTraining(int32_t training, int32_t day, int32_t column);
    // The bundle array "InitTests"; an empty array when missing.
    static Value initTestsArray();

    // --- Texts ---

    // The bundle dictionary "Localizable" (arrays of localized-string keys: "TrainingTitle",
    // "TrainingLabel", "FinalTestMessage" by exercise, "DayOFWeek" from Sunday); an empty dictionary
    // when missing.
    static Value localizableDict();
    // The localized text whose key is entry `index` of the array `name` of localizableDict; empty when
    // the array has no such entry.
    static std::optional<std::string> localizedEntry(const std::string& name, int64_t index);
    // "Week 1 · Day 1" for day 0: week day / 3 + 1, day day % 3 + 1, in the word order of the first
    // preferred language.
    static std::string stringWeekNDay(int32_t day);
    // The plural word of n: digit1 for 1, 21, 31...; digit234 for 2-4, 22-24... (not 12-14); digitAll
    // otherwise, negative numbers included.
    static std::string stringWordForNumber(int64_t n, const std::string& digit1, const std::string& digit234,
                                           const std::string& digitAll);
    // "Rep" / "Reps" where the language has no plural forms of its own, else its plural word of n.
    static std::string stringForReps(int64_t n);
    // The localized text of `key` in the form for the number n: the key with "_1", "_234" or "_all"
    // appended, chosen by stringWordForNumber in Russian and by n == 1 ("_1") or not ("_all") in other
    // languages; the text of `key` itself when the bundle lacks that form.
    static std::string localizedStringForNumber(const std::string& key, int64_t n);
    // The first preferred language ("en", "zh-Hans"...).
    static std::string localeLanguageString();
    // The current locale's country code, lower-cased.
    static std::string localeCountryString();
    // The application's page in the store for localeCountryString:
    // "https://<host>/<country>/app/<name>/id<number>?mt=8", the host, name and number from the bundle's
    // information ("AppStoreHost", "AppStoreName", "AppStoreID").
    static std::string appStoreLocaleURLString();
    static std::optional<NSURL> appStoreLocaleURL();

    // --- Colours ---

    // The exercise colour: sky blue, yellow, violet, grass, red; sky blue for any other index.
    static std::shared_ptr<UIColor> colorForTraining(int32_t training);
    // "RRGGBB" (blanks and line ends trimmed, any case, an optional leading "0X" when at least six
    // characters long) as an opaque colour; anything else gives the platform's gray.
    static std::shared_ptr<UIColor> colorFromHexString(std::string_view text);

    // --- Measuring and styling ---

    // The size of the text in the label's font, wrapped at the label's width, of unbounded height. A
    // label that adjusts its font size to fit its width is measured in the font it draws its own text in.
    static CGSize realSizeForLabel(const UILabel& label, const std::string& text);
    // The same for the button's title label.
    static CGSize realSizeForButton(const UIButton& button, const std::string& text);
    // The screens' charcoal background.
    static void setBGColor(UIView& view);
    // White items and title; the exercise colour as the bar's tint (faded in over 0.3 s on 7.0 and
    // later); opaque.
    static void setNavBarColor(UINavigationBar& bar, int32_t training);
    // The exercise colour as the bar's tint (7.0 and later) or item tint (before).
    static void setToolbarColor(UIToolbar& toolbar, int32_t training);
    static void setColorForButton(IconButton& button, int32_t training);
    // A 1-point line in 25 % black across the cell's bottom (y height - 0.5) or top (y -0.5), from x 15 to
    // the cell's right edge.
    static void addSeparatorViewToCell(UIView& cell, CGFloat height);
    static void addSeparatorViewToCellTop(UIView& cell, CGFloat height);

    // --- The older image-based styling (the screens now draw with colours instead) ---

    // A radial gradient of `size` points at the main screen's scale: a lighter charcoal ("444444") at
    // the centre fading to the screens' charcoal ("222222") at the corners. Null for an empty size.
    static std::shared_ptr<UIImage> makeRadialGradientWithSize(CGSize size);
    // A vertical gradient strip, 1 × 44 points (a bar's height, stretched across by whoever shows
    // it): colour A at the top, colour B at the bottom, each "RRGGBB" as colorFromHexString reads it.
    static std::shared_ptr<UIImage> makeGradientFromColorA(std::string_view colorA, std::string_view colorB);
    // The exercise's "button_<colour>_<state>" images as the button's images: normal "normal",
    // highlighted "pressed", selected "selected". A missing bundle image leaves that state without one.
    static void setImageForButton(UIButton& button, int32_t training);
    // The same with the "power_<colour>_<state>" images.
    static void setImageForPowerButton(UIButton& button, int32_t training);
    // The item's selected background: "table_view_item_<side>_<colour>_selected", with "_high" after
    // it for a tall item. `side` is a Consts::Side.
    static void setImageForTableViewItem(UITableViewCell& item, int32_t side, int32_t training, bool high);
};
