#pragma once
// Saves that fail, for the tests of what the program does about them. Both work for the superuser too,
// whom no permission stops.
//
// - SettingsFolderBlocked: a file stands where the settings' folder (Preferences) was, so every write of
//   the standard defaults fails (ENOTDIR), and their file does not read either. The folder with its
//   files is kept aside and comes back when mended.
// - WritesRefused: every write into a file of this process fails (EFBIG: a file size limit of 0) while
//   files still read and folders still change, as on a disk that has no room left: the settings, the
//   group, the database and the notification list all fail together.

#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/foundation/Environment.h"

class SettingsFolderBlocked {
public:
    SettingsFolderBlocked() : folder_(Environment::defaultsFolder()), aside_(folder_.string() + ".aside")
    {
        std::filesystem::rename(folder_, aside_);
        std::ofstream(folder_) << "not a folder";
    }
    ~SettingsFolderBlocked() { mend(); }
    SettingsFolderBlocked(const SettingsFolderBlocked&) = delete;
    SettingsFolderBlocked& operator=(const SettingsFolderBlocked&) = delete;

    // The folder is back in its place, with the files it held.
    void mend()
    {
        if (mended_) return;
        mended_ = true;
        std::error_code ec;
        std::filesystem::remove(folder_, ec);
        std::filesystem::rename(aside_, folder_, ec);
        EXPECT_FALSE(ec) << "the settings' folder did not come back: " << ec.message();
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path aside_;
    bool mended_ = false;
};

class WritesRefused {
public:
    WritesRefused()
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        // Past the limit a write fails with EFBIG instead of ending the process.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    }
    ~WritesRefused() { end(); }
    WritesRefused(const WritesRefused&) = delete;
    WritesRefused& operator=(const WritesRefused&) = delete;

    // Writes work again.
    void end()
    {
        if (ended_) return;
        ended_ = true;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &previous_), 0);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
    bool ended_ = false;
};
