// Helpers of the Linux platform's own tests: host files, environment variables and folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes of a host file, empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
// Writes a host file, replacing one that exists.
void WriteHostFile(const std::string& path, std::string_view content);

// Sets an environment variable (unsets it for a null value) for the life of the object, and
// then gives it back its earlier value or absence.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// A fresh host folder, /tmp/gf-<tag>-XXXXXX unless another parent is given, removed with its
// content at the end. A folder that could not be made fails the test and has an empty path.
class HostTempFolder {
public:
    explicit HostTempFolder(std::string_view tag = "test", std::string_view parent = "/tmp");
    ~HostTempFolder();
    HostTempFolder(const HostTempFolder&) = delete;
    HostTempFolder& operator=(const HostTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};
