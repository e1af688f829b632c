// Every native test starts from an empty fake machine and ends with every
// key closed and every block of memory given back.
#pragma once

#include <gtest/gtest.h>

#include "tests/native/fake_platform.h"

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    void TearDown() override {
        EXPECT_EQ(fake::open_keys(), 0) << "a key was left open";
        EXPECT_EQ(fake::live_allocations(), 0) << "memory was not released";
        fake::reset();
    }
};

inline vtl::Window window(std::intptr_t value) { return reinterpret_cast<vtl::Window>(value); }
