// A fixture whose test gets a prefix of its own, and so a registry of its own, removed after.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include "host_support.h"
#include "registry.h"

class OwnPrefixTest : public testing::Test {
protected:
    void SetUp() override { platform::CloseRegistry(); }
    void TearDown() override { platform::CloseRegistry(); }

    HostTempFolder m_folder{"prefix"};
    const std::string m_root = m_folder.Path();

private:
    ScopedEnv m_prefix{"GLOBALFUNC_PREFIX", m_root};
};
