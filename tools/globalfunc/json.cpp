/*
 * Builds JSON by appending text: Raw adds each member to m_members with a comma before all but the
 * first, and the braces come only with Text(). JsonText escapes keys and text values alike, while
 * values given to Raw go in unchanged.
 */
#include "json.h"
#include <cmath>

std::string JsonText(const CString& text) {
    std::string quoted = "\"";
    for (char c : Utf8(text)) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and
            // they would be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

JsonObject& JsonObject::Add(const char* key, double value) {
    // JSON has no NaN or infinity. For the rest, 17 digits let the same double be read back.
    if (!std::isfinite(value))
        return Raw(key, "null");
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    return Raw(key, number);
}

JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
    if (!m_members.empty())
        m_members += ",";
    m_members += JsonText(CString(key)) + ":" + json;
    return *this;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string array = "[";
    for (size_t i = 0; i < items.size(); ++i)
        array += (i == 0 ? "" : ",") + items[i];
    return array + "]";
}
