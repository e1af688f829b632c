// Every native test starts from an empty fake machine and ends with every
// key closed and every block of memory given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

// Exactly one box was shown: this text, this owner, the product caption, OK.
inline void expect_one_box(const std::string& text, vtl::Window owner) {
    ASSERT_EQ(fake::boxes().size(), 1u);
    const fake::Box& box = fake::boxes()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.caption, "Tavrosen Vantelio");
    EXPECT_EQ(box.type, vtl::kMbOk);
}
