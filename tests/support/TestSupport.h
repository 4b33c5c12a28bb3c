#pragma once
// The fixture every test of the system uses: a fresh temporary data folder, the bundle from the source
// tree's resources/, and every shared instance reset, so that each case starts as a new process would.

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/ValuePrinter.h"

class TrxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dataFolder() const { return dataFolder_; }

private:
    std::filesystem::path dataFolder_;
};
