// A fixture whose test gets a prefix of its own, and so a registry of its own, removed after.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include "registry.h"

class OwnPrefixTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gf-prefix-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* previous = getenv("GLOBALFUNC_PREFIX");
        m_previous = previous != nullptr ? previous : "";
        setenv("GLOBALFUNC_PREFIX", m_root.c_str(), 1);
        platform::CloseRegistry();
    }
    void TearDown() override {
        platform::CloseRegistry();
        if (m_previous.empty())
            unsetenv("GLOBALFUNC_PREFIX");
        else
            setenv("GLOBALFUNC_PREFIX", m_previous.c_str(), 1);
        std::filesystem::remove_all(m_root);
    }

    std::string m_root;

private:
    std::string m_previous;
};
