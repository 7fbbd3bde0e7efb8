// The one splitter of path text, for host paths ('/') and Windows paths ('\\') alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of `path` between separators with "." and ".." resolved: a ".." takes back the
// part before it and is dropped at the top. `trim` may shorten each remaining part (Windows
// drops trailing dots and spaces of names); parts that are or become empty are dropped.
template <typename Char, typename Trim>
std::vector<std::basic_string_view<Char>> ResolvedParts(std::basic_string_view<Char> path,
                                                        Char separator, Trim trim) {
    std::vector<std::basic_string_view<Char>> parts;
    for (size_t i = 0; i <= path.size();) {
        size_t end = std::min(path.find(separator, i), path.size());
        std::basic_string_view<Char> part = path.substr(i, end - i);
        i = end + 1;
        if (part.size() == 2 && part[0] == Char('.') && part[1] == Char('.')) {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        if (part.size() == 1 && part[0] == Char('.'))
            continue;
        part = trim(part);
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

template <typename Char>
std::vector<std::basic_string_view<Char>> ResolvedParts(std::basic_string_view<Char> path,
                                                        Char separator) {
    return ResolvedParts(path, separator, [](std::basic_string_view<Char> part) { return part; });
}

// `parts` each after `separator`, appended to `out`.
template <typename Char>
void AppendParts(std::basic_string<Char>& out,
                 const std::vector<std::basic_string_view<Char>>& parts, Char separator) {
    for (std::basic_string_view<Char> part : parts) {
        out += separator;
        out += part;
    }
}

} // namespace platform
