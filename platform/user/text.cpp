// DrawTextW: lines, prefixes, alignment and measuring of text in a rectangle.
#include <algorithm>
#include <string>
#include <vector>
#include "gdi.h"

namespace {

using Line = std::u16string;

// Without DT_NOPREFIX an ampersand marks the next character and a doubled one stands for itself.
std::u16string WithoutPrefixes(std::u16string_view text) {
    // "&File && more" becomes "File & more"; a lone ampersand at the end is dropped.
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 == text.size())
                break;
            ++i;
        }
        out.push_back(text[i]);
    }
    return out;
}

// A carriage return and a line feed in either order end one line; a break at the very end
// starts no further line.
std::vector<Line> SplitLines(std::u16string_view text) {
    // Starting with one line makes an empty text one empty line rather than none.
    std::vector<Line> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            lines.back().push_back(c);
            continue;
        }
        // Only two different characters pair up, so "\r\n" is one break while "\n\n" is two and
        // leaves an empty line between.
        if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') &&
            text[i + 1] != c)
            ++i;
        lines.emplace_back();
    }
    // Removes a single line: "a\n" gives one line, but "a\n\n" keeps its empty second one.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

LONG WidthOf(gdi::Dc& dc, const Line& line) {
    return gdi::MeasureText(dc, line.data(), static_cast<int>(line.size())).cx;
}

// Greedy breaking at spaces; a word wider than the rectangle keeps a line of its own.
std::vector<Line> WrapLines(gdi::Dc& dc, const std::vector<Line>& lines, LONG width) {
    std::vector<Line> out;
    for (const Line& line : lines) {
        Line current;
        size_t i = 0;
        // The bound includes line.size() so that an empty line still passes through once and is
        // kept. Spaces at the start of a line are lost, because an empty current is replaced by
        // the next word without a space.
        while (i <= line.size()) {
            size_t end = line.find(u' ', i);
            if (end == Line::npos)
                end = line.size();
            Line word = line.substr(i, end - i);
            Line candidate = current.empty() ? word : current + u" " + word;
            // With 10 units to a character and a width of 70, "one two three" breaks after "one
            // two": exactly 70 still fits, and the space at the break is dropped.
            if (!current.empty() && WidthOf(dc, candidate) > width) {
                out.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            i = end + 1;
        }
        out.push_back(current);
    }
    return out;
}

} // namespace

using namespace gdi;

int WINAPI DrawTextW(HDC dcHandle, LPCWSTR text, int length, LPRECT rect, UINT format) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    if (rect == nullptr || (text == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int lineHeight = LineHeight(*dc, (format & DT_EXTERNALLEADING) != 0);
    // A terminated empty text measures nothing; an empty one of length 0 is one empty line.
    if (length < 0) {
        // A negative length means the text is terminated; it cannot be null here, as null passes
        // the check above only with length 0.
        length = static_cast<int>(std::char_traits<char16_t>::length(text));
        if (length == 0) {
            if (format & DT_CALCRECT) {
                rect->right = rect->left;
                rect->bottom = rect->top;
            }
            return lineHeight;
        }
    }
    std::u16string_view view(text, static_cast<size_t>(length));
    // Prefixes go before splitting and measuring, so that widths count only the characters drawn.
    std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(view) : WithoutPrefixes(view);
    std::vector<Line> lines =
        (format & DT_SINGLELINE) ? std::vector<Line>{shown} : SplitLines(shown);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        lines = WrapLines(*dc, lines, rect->right - rect->left);
    int height = lineHeight * static_cast<int>(lines.size());
    // Measuring draws nothing and moves only right and bottom. With DT_WORDBREAK the incoming
    // width has already set the breaks, and the result may be narrower, or wider when one word
    // does not fit.
    if (format & DT_CALCRECT) {
        LONG width = 0;
        for (const Line& line : lines)
            width = std::max(width, WidthOf(*dc, line));
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    int top = rect->top;
    // Vertical alignment applies to a single line only: height 20 in a rectangle from 0 to 100
    // starts at 40 when centred.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    POINT a = EdgeToDevice(*dc, rect->left, rect->top),
          b = EdgeToDevice(*dc, rect->right, rect->bottom);
    // The corners are sorted because the mapping to device coordinates may flip an axis.
    RECT clip = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Each line is aligned by its own width. One wider than the rectangle overhangs when
        // centred: 120 in 100 starts 10 left of it, and is clipped unless DT_NOCLIP is set.
        LONG width = WidthOf(*dc, line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        DrawTextRun(*dc, x, top + lineHeight * static_cast<int>(i), line.data(),
                    static_cast<int>(line.size()), (format & DT_NOCLIP) ? nullptr : &clip);
    }
    return height;
}
