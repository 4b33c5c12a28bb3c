#pragma once
// Reminder: the weekly training reminder of one exercise on one weekday.

#include <cstdint>

class Reminder {
public:
    Reminder() = default;
    // enable is taken as an integer: switched on exactly when it is 1.
    Reminder(int32_t dayOfWeek, int32_t hour, int32_t minute, int32_t enable)
        : dayOFWeek_(dayOfWeek), hour_(hour), minute_(minute)
    {
        setEnableAsInteger(enable);
    }

    // Weekday, 0 = Sunday ... 6 = Saturday.
    int32_t dayOFWeek() const { return dayOFWeek_; }
    void setDayOFWeek(int32_t dayOFWeek) { dayOFWeek_ = dayOFWeek; }
    int32_t hour() const { return hour_; }
    void setHour(int32_t hour) { hour_ = hour; }
    int32_t minute() const { return minute_; }
    void setMinute(int32_t minute) { minute_ = minute; }
    bool enable() const { return enable_; }
    void setEnable(bool enable) { enable_ = enable; }
    // Minutes of a one-time postponement; 0 for the weekly reminder. Not stored in the database.
    int32_t minutesNotification() const { return minutesNotification_; }
    void setMinutesNotification(int32_t minutes) { minutesNotification_ = minutes; }

    int32_t isEnableAsInteger() const { return enable_ ? 1 : 0; }
    void setEnableAsInteger(int32_t enable) { enable_ = enable == 1; }

    friend bool operator==(const Reminder&, const Reminder&) = default;

private:
    int32_t dayOFWeek_ { 0 };
    int32_t hour_ { 0 };
    int32_t minute_ { 0 };
    bool enable_ { false };
    int32_t minutesNotification_ { 0 };
};
