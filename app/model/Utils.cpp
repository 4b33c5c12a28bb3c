/*
 * Utilities shared by the screens. Progress resets and stored workouts are handed on to Global and
 * RecordJournal. Rep totals come from set texts and from the bundle's "Sets" list, and localized
 * texts can take plural forms. An App Store link is built from info-dictionary keys, with colours
 * per exercise or from hex text, label measuring, and styling of bars, cells and buttons with
 * colours, gradient images and named images. Each lookup of a bundle list goes through bundleList
 * again at every call, and integer sums run in 64 bits, then clamp to the int32 range.
 */
#include "app/model/Utils.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/model/Consts.h"
#include "app/model/Global.h"
#include "app/model/RecordJournal.h"
#include "app/model/Reminder.h"
#include "app/model/TrainingRecord.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/CGShading.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "widgets/IconButton.h"
#include "widgets/UIColor+Palette.h"

namespace {

// Totals are summed in 64 bits and clamped here, so a sum past the int32 range stops at its limit
// instead of wrapping: 3000000000 becomes 2147483647.
int32_t clampedToInt32(int64_t total)
{
    return int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A bundle property list of the given kind; nothing when it is missing or of another kind.
std::optional<Value> bundleList(std::string_view name, bool wantArray)
{
    const std::string path = NSBundle::mainBundle()->pathForResource(name, "plist");
    // An empty path is taken as a missing resource, and then no file is read.
    std::optional<Value> list = path.empty() ? std::nullopt : PropertyList::fromFile(path);
    // A list of the wrong kind counts as missing, so callers fall back to an empty array or
    // dictionary.
    if (!list || (wantArray ? !list->isArray() : !list->isDictionary())) return std::nullopt;
    return list;
}

// A text of the bundle's information property list; empty when absent.
std::string infoText(std::string_view key)
{
    const std::optional<Value> value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    // An absent key gives an empty text, which then appears as an empty piece in the App Store
    // link.
    return value ? value->stringValue() : std::string();
}

// A 1-point separator line across the cell at y.
void addSeparator(UIView& cell, CGFloat y)
{
    // Starts 15 points in and runs to the cell's right edge, 1 point high.
    auto separator = std::make_shared<UIView>(CGRectMake(15, y, cell.frame().size.width - 15, 1));
    separator->setBackgroundColor(Palette::black25PercentColor());
    cell.addSubview(separator);
}

// A two-stop gradient from the hexadecimal colour `from` to `to`.
CGGradientRef twoColorGradient(std::string_view from, std::string_view to)
{
    return CGGradientCreateWithColors(CGColorSpaceCreateDeviceRGB(),
                                      {Utils::colorFromHexString(from)->CGColor(), Utils::colorFromHexString(to)->CGColor()},
                                      nullptr);
}

// An opaque image of `size` points at the screen's scale, painted by `paint` into its (y-down) context.
std::shared_ptr<UIImage> paintedImage(CGSize size, const std::function<void(const CGContextRef&)>& paint)
{
    // The negated test also turns away NaN sizes; a zero or negative size gives nullptr without
    // opening a context.
    if (!(size.width > 0 && size.height > 0)) return nullptr;
    // Opaque, with scale 0, which UIKit takes as the main screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, true, 0);
    std::shared_ptr<UIImage> image;
    // Without a context the painter is not run and the image stays null.
    if (CGContextRef context = UIGraphicsGetCurrentContext()) {
        paint(context);
        image = UIGraphicsGetImageFromCurrentImageContext();
    }
    // Reached on both paths, so every begin above is matched by an end.
    UIGraphicsEndImageContext();
    return image;
}

// The exercise's images of one kind ("button", "power") on the button's states. The image names know
// four states; "border" has no state of the button's own and is left out.
void setButtonImages(UIButton& button, int32_t training, std::string (*imageName)(int32_t, int32_t))
{
    // Pressed images go on the highlighted state; the disabled state keeps whatever the button
    // had.
    button.setImage(UIImage::imageNamed(imageName(training, Consts::ButtonStateNormal)), UIControlStateNormal);
    button.setImage(UIImage::imageNamed(imageName(training, Consts::ButtonStatePressed)), UIControlStateHighlighted);
    button.setImage(UIImage::imageNamed(imageName(training, Consts::ButtonStateSelected)), UIControlStateSelected);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Progress and records

void Utils::resetToDay(int32_t day, int32_t training)
{
    Global& global = Global::instance();
    // Held to the end of the method, so the three changes below are made while one batch exists.
    Global::Batch batch;
    // Restarts the exercise at the start of that day: first set, no pending repeat.
    global.setDay(day, training);
    global.setSet(0, training);
    global.setNeedRepeatWorkout(false, training);
}

void Utils::createTrainingRecord(int32_t training, int32_t day, const std::function<void()>& moveOn)
{
    RecordJournal::storeWorkout(training, day, moveOn);
}

int32_t Utils::totalRepsForSets(std::string_view sets)
{
    int64_t total = 0;
    // Pieces are split only on comma plus space; each is trimmed and empty ones skipped, so "10,
    // 8, , 6" sums to 24.
    for (const std::string& piece : NSString::componentsSeparatedByString(sets, ", ")) {
        const std::string trimmed = NSString::trimWhitespace(piece);
        if (!trimmed.empty()) total += NSString::intValue(trimmed);
    }
    return clampedToInt32(total);
}

NSDate Utils::dateFromReminder(const Reminder& reminder)
{
    const auto calendar = NSCalendar::currentCalendar();
    const NSDate now = Clock::now();
    // The weekday is needed to move from today to the reminder's day within the same week.
    const NSDateComponents today =
        calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitWeekday, now);
    // The reminder's weekday counts from 0 = Sunday, the calendar's from 1 = Sunday. The day carries
    // over into the next or previous month, and the hour and minute are those of that day, whatever
    // daylight-saving change lies in between.
    NSDateComponents target;
    target.setYear(today.year());
    target.setMonth(today.month());
    // With today a Wednesday (weekday 4), a Friday reminder (5) gives day + 2, a Monday reminder
    // (1) gives day − 2. The result stays in today's Sunday-to-Saturday week and can lie in the
    // past.
    target.setDay(today.day() + (reminder.dayOFWeek() + 1 - today.weekday()));
    target.setHour(reminder.hour());
    target.setMinute(reminder.minute());
    target.setSecond(0);
    // When the calendar cannot build the date, the current moment is returned.
    return calendar->dateFromComponents(target).value_or(now);
}

void Utils::setTimeReminder(Reminder& reminder, NSDate date)
{
    // Only the hour and minute are copied; the reminder's weekday is left as it is.
    const NSDateComponents time = NSCalendar::currentCalendar()->components(NSCalendarUnitHour | NSCalendarUnitMinute, date);
    reminder.setHour(int32_t(time.hour()));
    reminder.setMinute(int32_t(time.minute()));
}

Value Utils::setsArray()
{
    // A missing or malformed list gives an empty array, so every lookup in it answers 0.
    return bundleList("Sets", true).value_or(Value::array());
}

int32_t Utils::oldTotalRepsForTraining(int32_t training, int32_t day, int32_t column)
{
    const Value sets = setsArray();
    // Any exercise or day index outside the list gives 0 rather than failing.
    if (training < 0 || size_t(training) >= sets.count()) return 0;
    const Value& days = sets.at(size_t(training));
    if (day < 0 || size_t(day) >= days.count()) return 0;
    // An entry that is not a text also counts as 0.
    const std::string* entry = days.at(size_t(day)).asString();
    if (!entry) return 0;

    // "<label>:<column>;<column>;...", the label unread.
    const std::vector<std::string> pieces = NSString::componentsSeparatedByString(*entry, ":");
    if (pieces.size() < 2) return 0;
    const std::vector<std::string> columns = NSString::componentsSeparatedByString(pieces[1], ";");
    // The column picks one of the semicolon-separated parts after the colon; a missing part gives
    // 0.
    if (column < 0 || size_t(column) >= columns.size()) return 0;

    int64_t total = 0;
    // With "8x2,10,12+" the total is 2·8 + 10 + 12 = 38.
    for (const std::string& item : NSString::componentsSeparatedByString(columns[size_t(column)], ",")) {
        // "8x2" stands for two sets of 8; "12+" for a last set of at least 12.
        if (NSString::contains(item, "x2"))
            total += 2 * int64_t(NSString::intValue(NSString::replaceOccurrences(item, "x2", "")));
        else
            total += NSString::intValue(NSString::replaceOccurrences(item, "+", ""));
    }
    return clampedToInt32(total);
}

Value Utils::initTestsArray()
{
    // Same empty-array fallback as the sets list.
    return bundleList("InitTests", true).value_or(Value::array());
}

// ---------------------------------------------------------------------------------------------------
// Texts

Value Utils::localizableDict()
{
    // A missing list gives an empty dictionary, so localizedEntry finds no name.
    return bundleList("Localizable", false).value_or(Value::dictionary());
}

std::optional<std::string> Utils::localizedEntry(const std::string& name, int64_t index)
{
    const Value dict = localizableDict();
    const Value* list = dict.get(name);
    // A missing name, a value that is not an array, or an index outside it gives nothing.
    if (!list || !list->isArray() || index < 0 || uint64_t(index) >= list->count()) return std::nullopt;
    const std::string* key = list->at(size_t(index)).asString();
    if (!key) return std::nullopt;
    // The list holds keys; the answer is the key's localized text.
    return NSLocalizedString(*key);
}

std::string Utils::stringWeekNDay(int32_t day)
{
    // Days count from 0 in threes: day 4 is week 2, day 2 of it.
    const int32_t week = day / 3 + 1;
    const int32_t dayInWeek = day % 3 + 1;
    const std::string weekWord = NSLocalizedString("week");
    const std::string dayWord = NSLocalizedString("day");
    const std::string language = localeLanguageString();
    // The Korean and Chinese forms put the number before the localized word, and the Chinese form
    // adds a fixed prefix before each part. Other languages put the word first, as "<week word> 2
    // · <day word> 2".
    if (language == "ko") {
        return NSString::format("%@ \u00B7 %@", NSString::format("%d %@", week, weekWord),
                                NSString::format("%d %@", dayInWeek, dayWord));
    }
    if (language == "zh-Hans" || language == "zh-Hant") {
        return NSString::format("\u7B2C %@ \u7B2C %@", NSString::format("%d %@", week, weekWord),
                                NSString::format("%d %@", dayInWeek, dayWord));
    }
    return NSString::format("%@ \u00B7 %@", NSString::format("%@ %d", weekWord, week),
                            NSString::format("%@ %d", dayWord, dayInWeek));
}

std::string Utils::stringWordForNumber(int64_t n, const std::string& digit1, const std::string& digit234,
                                       const std::string& digitAll)
{
    // Negative counts always take the general form.
    if (n < 0) return digitAll;
    const int64_t last = n % 10;
    const int64_t lastTwo = n % 100;
    // 1, 21 and 101 take digit1, but 11 does not. 2, 3, 4 and 22 take digit234, while 12–14 and
    // 112 fall to digitAll, as do 5–9 and 0.
    if (last == 1 && lastTwo != 11) return digit1;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return digit234;
    return digitAll;
}

std::string Utils::stringForReps(int64_t n)
{
    // When "reps" localizes to a text equal to "reps" ignoring case, the English singular or
    // plural is used; otherwise the three localized forms decide.
    if (NSString::lowercaseString(NSLocalizedString("reps")) == "reps") return n == 1 ? "Rep" : "Reps";
    return stringWordForNumber(n, NSLocalizedString("reps_1"), NSLocalizedString("reps_234"), NSLocalizedString("reps_all"));
}

std::string Utils::localizedStringForNumber(const std::string& key, int64_t n)
{
    const std::string language = localeLanguageString();
    // Russian picks among three suffixes by the number's ending; other languages use "_1" for
    // exactly 1 and "_all" otherwise, e.g. key "day" with 3 in Russian looks up "day_234".
    const std::string suffix = language == "ru" ? stringWordForNumber(n, "_1", "_234", "_all") : n == 1 ? "_1" : "_all";
    constexpr const char* kMissing = "\x01";
    // The sentinel default tells an absent suffixed form from a present one, and only then does
    // the plain key's translation stand in.
    const std::string form = NSBundle::mainBundle()->localizedStringForKey(key + suffix, kMissing);
    return form != kMissing ? form : NSLocalizedString(key);
}

std::string Utils::localeLanguageString()
{
    return NSLocale::preferredLanguages().front();
}

std::string Utils::localeCountryString()
{
    // The country code is lowercased for use in the link's path.
    return NSString::lowercaseString(NSLocale::currentLocale().countryCode());
}

std::string Utils::appStoreLocaleURLString()
{
    // Host, country, name and ID fill the link in that order; a missing info key leaves its piece
    // empty.
    return NSString::format("https://%@/%@/app/%@/id%@?mt=8", infoText("AppStoreHost"), localeCountryString(),
                            infoText("AppStoreName"), infoText("AppStoreID"));
}

std::optional<NSURL> Utils::appStoreLocaleURL()
{
    // Nothing when the built text is not accepted as a URL.
    return NSURL::URLWithString(appStoreLocaleURLString());
}

// ---------------------------------------------------------------------------------------------------
// Colours

std::shared_ptr<UIColor> Utils::colorForTraining(int32_t training)
{
    // Exercise 0 and every index outside 1–4 get sky blue.
    switch (training) {
    case 1: return Palette::iOS7yellowGradientEndColor();
    case 2: return Palette::iOS7violetGradientStartColor();
    case 3: return Palette::grassColor();
    case 4: return Palette::iOS7redColor();
    default: return Palette::skyeBlueColor();
    }
}

std::shared_ptr<UIColor> Utils::colorFromHexString(std::string_view text)
{
    std::string hex = NSString::uppercaseString(NSString::trimWhitespaceAndNewlines(text));
    // Uppercasing first lets "0x" and "0X" both be removed; "#" is not removed, so "#FF0000" has
    // seven characters and turns gray.
    if (hex.size() >= 6 && hex.starts_with("0X")) hex.erase(0, 2);
    // Anything but exactly six hex digits gives gray.
    const bool valid = hex.size() == 6
        && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!valid) return UIColor::grayColor();
    // Each pair of digits is divided by 255: "FF8000" gives 1.0, about 0.502 and 0.
    auto component = [&](size_t at) { return CGFloat(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0; };
    return UIColor::colorWithRed(component(0), component(2), component(4), 1.0);
}

// ---------------------------------------------------------------------------------------------------
// Measuring and styling

CGSize Utils::realSizeForLabel(const UILabel& label, const std::string& text)
{
    NSTextAttributes attributes;
    // A label that makes its font smaller to fit shows the text in that font.
    attributes.font = label.fontFittingWidth(label.bounds().size.width);
    // Systems below 7.0 are measured with the line-break mode as well.
    if (Global::osVersion() < 7.0f) {
        // The older systems measured with the label's line-break mode.
        auto style = std::make_shared<NSParagraphStyle>();
        style->lineBreakMode = label.lineBreakMode();
        attributes.paragraphStyle = style;
    }
    // The width is the label's and the height unbounded, so the answer is the wrapped text's full
    // height.
    const CGSize bounds = CGSizeMake(label.bounds().size.width, FLT_MAX);
    return NSStringDrawing::boundingRectWithSize(text, bounds, NSStringDrawingUsesLineFragmentOrigin, attributes).size;
}

CGSize Utils::realSizeForButton(const UIButton& button, const std::string& text)
{
    // Measured in the title label's font and width.
    return realSizeForLabel(*button.titleLabel(), text);
}

void Utils::setBGColor(UIView& view)
{
    view.setBackgroundColor(Palette::charcoalColor());
}

void Utils::setNavBarColor(UINavigationBar& bar, int32_t training)
{
    bar.setTintColor(UIColor::whiteColor());
    NSTextAttributes title;
    title.foregroundColor = UIColor::whiteColor();
    bar.setTitleTextAttributes(title);
    const std::shared_ptr<UIColor> color = colorForTraining(training);
    // From 7.0 the bar colour is the bar tint, faded in over 0.3 s; older systems only have the
    // tint colour.
    if (Global::osVersion() >= 7.0f)
        UIView::animateWithDuration(0.3, [&bar, color] { bar.setBarTintColor(color); });
    else
        bar.setTintColor(color);
    // Set in both cases, so the bar shows the exercise colour without see-through.
    bar.setTranslucent(false);
}

void Utils::setToolbarColor(UIToolbar& toolbar, int32_t training)
{
    if (Global::osVersion() >= 7.0f) toolbar.setBarTintColor(colorForTraining(training));
    else toolbar.setTintColor(colorForTraining(training));
}

void Utils::setColorForButton(IconButton& button, int32_t training)
{
    button.setColor(colorForTraining(training));
}

void Utils::addSeparatorViewToCell(UIView& cell, CGFloat height)
{
    // The line straddles the bottom edge: height 44 puts it at y 43.5.
    addSeparator(cell, height - 0.5);
}

void Utils::addSeparatorViewToCellTop(UIView& cell, CGFloat height)
{
    // The height is not used; at −0.5 the line straddles the top edge.
    addSeparator(cell, -0.5);
}

// ---------------------------------------------------------------------------------------------------
// The older image-based styling

std::shared_ptr<UIImage> Utils::makeRadialGradientWithSize(CGSize size)
{
    // A soft light on the screens' charcoal background, reaching the background colour at the corners.
    return paintedImage(size, [size](const CGContextRef& context) {
        const CGPoint centre = CGPointMake(size.width / 2, size.height / 2);
        // Half the diagonal, so the gradient ends at the corners: 320×480 gives about 288.4.
        const CGFloat radius = std::hypot(size.width, size.height) / 2;
        CGContextDrawRadialGradient(context, twoColorGradient("444444", "222222"), centre, 0, centre, radius,
                                    kCGGradientDrawsAfterEndLocation);
    });
}

std::shared_ptr<UIImage> Utils::makeGradientFromColorA(std::string_view colorA, std::string_view colorB)
{
    // A bar's height and one point wide: a bar stretches the strip across its whole width.
    const CGSize size = CGSizeMake(1, 44);
    // Made before painting and captured by reference, which holds because paintedImage runs the
    // painter before returning.
    const CGGradientRef gradient = twoColorGradient(colorA, colorB);
    return paintedImage(size, [&](const CGContextRef& context) {
        // colorA at the top and colorB at the bottom; the flags extend both end colours past the
        // gradient's ends.
        CGContextDrawLinearGradient(context, gradient, CGPointMake(0, 0), CGPointMake(0, size.height),
                                    kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    });
}

void Utils::setImageForButton(UIButton& button, int32_t training)
{
    // Normal, pressed and selected images of the exercise's "button" kind.
    setButtonImages(button, training, &Consts::buttonImageName);
}

void Utils::setImageForPowerButton(UIButton& button, int32_t training)
{
    // The same three states with the "power" kind.
    setButtonImages(button, training, &Consts::powerImageName);
}

void Utils::setImageForTableViewItem(UITableViewCell& item, int32_t side, int32_t training, bool high)
{
    // The item images come as selected looks only, in a normal and a tall ("_high") height.
    const std::string name = Consts::tableViewItemImageName(side, training, high ? "_high" : "");
    // Only the selected background is replaced; the item's normal background is not touched.
    item.setSelectedBackgroundView(std::make_shared<UIImageView>(UIImage::imageNamed(name)));
}
