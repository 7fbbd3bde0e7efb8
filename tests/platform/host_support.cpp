/*
 * Reads and writes host files as raw bytes, and makes environment changes and temporary folders
 * that their destructors undo, so a test that leaves early still cleans up.
 */
#include "host_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied before the change, since setenv may invalidate getenv's pointer; an empty optional
    // means unset, which differs from set but empty.
    if (const char* previous = getenv(name))
        m_previous = previous;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_previous)
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

HostTempFolder::HostTempFolder(std::string_view tag, std::string_view parent) {
    std::string pattern = std::string(parent) + "/gf-" + std::string(tag) + "-XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so pattern is the folder's real path
    // afterwards.
    if (mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make " << pattern;
}

HostTempFolder::~HostTempFolder() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}
