// The few pieces of JSON the commands write: objects built member by member, arrays of what
// was built, texts escaped as RFC 8259 asks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>
#include "console.h"

std::string JsonText(const CString& text);

class JsonObject {
public:
    JsonObject& Add(const char* key, const CString& value) { return Raw(key, JsonText(value)); }
    JsonObject& Add(const char* key, const WCHAR* value) { return Add(key, CString(value)); }
    JsonObject& Add(const char* key, const char* value) { return Add(key, CString(value)); }
    JsonObject& Add(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
    JsonObject& Add(const char* key, long long value) { return Raw(key, std::to_string(value)); }
    JsonObject& Add(const char* key, unsigned long long value) {
        return Raw(key, std::to_string(value));
    }
    JsonObject& Add(const char* key, int value) { return Raw(key, std::to_string(value)); }
    JsonObject& Add(const char* key, double value);
    JsonObject& Add(const char* key, const JsonObject& value) { return Raw(key, value.Text()); }
    // A member whose value is JSON already.
    JsonObject& Raw(const char* key, const std::string& json);
    std::string Text() const { return "{" + m_members + "}"; }

private:
    std::string m_members;
};

std::string JsonArray(const std::vector<std::string>& items);
