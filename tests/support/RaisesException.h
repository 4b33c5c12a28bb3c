#pragma once
// An assertion for code that must raise: whether calling `call` raises an NSException of the given name
// and reason. Use as EXPECT_TRUE(raisesException([&] { ... }, NSRangeException, "...")).

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"

template <class Call>
::testing::AssertionResult raisesException(Call&& call, const std::string& name, const std::string& reason)
{
    try {
        call();
    } catch (const NSException& e) {
        if (e.name() == name && e.reason() == reason) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << e.name() << " \"" << e.reason() << "\", not " << name
                                             << " \"" << reason << "\"";
    }
    return ::testing::AssertionFailure() << "raised nothing, not " << name << " \"" << reason << "\"";
}
