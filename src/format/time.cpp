/*
 * Converts between times and text, and tracks how a picture has been turned or mirrored. Durations
 * are formatted from and parsed back into counts of 10,000,000 per second, while calendar dates
 * start from seconds since 1970 and come out in local time. The orientation part works on a
 * caller-owned record of four corner numbers: ReflectRotateDate permutes it in place, and
 * GetReflectStatus recognises the result from its top two cells.
 */
#include <GlobalFunc.h>
#include <stdlib.h>
#include <time.h>

namespace {

constexpr const WCHAR* kMonthNames[] = {TEXT("Jan"), TEXT("Feb"), TEXT("Mar"), TEXT("Apr"),
                                        TEXT("May"), TEXT("Jun"), TEXT("Jul"), TEXT("Aug"),
                                        TEXT("Sep"), TEXT("Oct"), TEXT("Nov"), TEXT("Dec")};

constexpr ULONGLONG kUnitsPerSecond = 10000000;

// Cells after each operation, as indices into the record before it (top-left, top-right,
// bottom-left, bottom-right).
constexpr int kReflections[4][4] = {
    {1, 3, 0, 2}, // 1: turn 90 degrees counter-clockwise
    {2, 0, 3, 1}, // 2: turn 90 degrees clockwise
    {1, 0, 3, 2}, // 3: mirror left to right
    {2, 3, 0, 1}, // 4: flip top to bottom
};

// The top two corners are enough to tell the eight orientations apart. The codes fit corners
// numbered clockwise from the top left, so an upright record is {1, 2, 4, 3} in cell order.
struct Orientation {
    int topLeft;
    int topRight;
    int code;
};

constexpr Orientation kOrientations[] = {
    {1, 2, 0},  // upright
    {2, 3, 1},  // turned 90 degrees counter-clockwise
    {4, 1, 2},  // turned 90 degrees clockwise
    {2, 1, 3},  // mirrored left to right
    {4, 3, 4},  // flipped top to bottom
    {1, 4, 5},  // mirrored across the top-left to bottom-right diagonal
    {3, 2, 9},  // mirrored across the top-right to bottom-left diagonal
    {3, 4, 10}, // turned 180 degrees
};

} // namespace

CString CGlobalFunc::SetLongTimeToString(LONG time, int style) {
    __time64_t wide = time;
    // Before 1970 the conversion fails and every field reads 0, the month name empty.
    const struct tm* local = _localtime64(&wide);
    int day = local != nullptr ? local->tm_mday : 0;
    int month = local != nullptr ? local->tm_mon + 1 : 0;
    int year = local != nullptr ? local->tm_year + 1900 : 0;
    const WCHAR* monthName = local != nullptr ? kMonthNames[local->tm_mon] : TEXT("");
    CString text;
    // For 5 March 2009 the styles give "5. Mar. 2009", "3/5/2009" and "3-2009-5". Another style
    // gives an empty text.
    switch (style) {
    case 0:
        text.Format(TEXT("%d. %s. %d"), day, monthName, year);
        break;
    case 1:
        text.Format(TEXT("%d/%d/%d"), month, day, year);
        break;
    case 2:
        text.Format(TEXT("%d-%d-%d"), month, year, day); // month, year, day
        break;
    default:
        break;
    }
    return text;
}

// Fractions of a second are dropped, and hours appear, unpadded, only when they are not zero. With
// ":" as separator, 3661 seconds read "1:01:01", 65 read "01:05" and 9 read "00:09".
void CGlobalFunc::SetLongTimeToString(CString& text, CString separator, ULONGLONG duration) {
    ULONGLONG seconds = duration / kUnitsPerSecond;
    ULONGLONG hours = seconds / 3600;
    int minutes = static_cast<int>(seconds % 3600 / 60);
    int rest = static_cast<int>(seconds % 60);
    if (hours != 0)
        text.Format(TEXT("%llu%s%02d%s%02d"), hours, separator.GetString(), minutes,
                    separator.GetString(), rest);
    else if (minutes != 0)
        text.Format(TEXT("%02d%s%02d"), minutes, separator.GetString(), rest);
    else
        text.Format(TEXT("00%s%02d"), separator.GetString(), rest);
}

ULONGLONG CGlobalFunc::SetStringToLongTime(CString text, CString separator) {
    if (!separator.IsEmpty())
        text.Replace(separator, TEXT(""));
    text.Trim(TEXT(' '));
    CString hours, minutes, seconds;
    int length = text.GetLength();
    // Once the separators are gone, the length alone decides which digits are hours, minutes and
    // seconds. Five is the one odd length accepted, for a single-digit hour: "1:02:03" becomes
    // "10203", which is 3723 seconds.
    if (length % 2 != 0 && length != 5)
        return 0;
    switch (length) {
    case 0:
        break;
    case 2:
        seconds = text;
        break;
    case 4:
        minutes = text.Mid(0, 2);
        seconds = text.Mid(2, 2);
        break;
    case 5:
        hours = text.Mid(0, 1);
        minutes = text.Mid(1, 2);
        seconds = text.Mid(3, 2);
        break;
    case 6:
        hours = text.Mid(0, 2);
        minutes = text.Mid(2, 2);
        seconds = text.Mid(4, 2);
        break;
    default:
        // Even lengths of 8 and more keep only their last two digits, as seconds.
        seconds = text.Right(2);
        break;
    }
    LONG total = (_wtol(hours) * 60 + _wtol(minutes)) * 60 + _wtol(seconds);
    // The total is widened before it is multiplied, because 215 seconds already exceed a 32-bit
    // LONG in these units.
    return static_cast<ULONGLONG>(static_cast<LONGLONG>(total) * LONGLONG(kUnitsPerSecond));
}

// Reads the number in front of the first question mark, ignoring exclamation marks: "!12!34?"
// gives 1234. Without a question mark the result is 0, the same as for a stored zero.
LONG CGlobalFunc::get_time_value_in_clsid(CString text) {
    int mark = text.Find(TEXT('?'));
    if (mark < 0)
        return 0;
    CString number = text.Left(mark);
    number.Remove(TEXT('!'));
    return _wtol(number);
}

void CGlobalFunc::ReflectRotateDate(int* record, int operation) {
    if (record == nullptr || operation < 1 || operation > 4)
        return;
    const int* order = kReflections[operation - 1];
    // The copy is needed because cells are overwritten while later ones still read from the old
    // arrangement. Operation 1 turns {1, 2, 4, 3} into {2, 3, 1, 4}, which GetReflectStatus
    // reports as 1; applied again it gives {3, 4, 2, 1}, reported as 10.
    int before[4] = {record[0], record[1], record[2], record[3]};
    for (int cell = 0; cell < 4; ++cell)
        record[cell] = before[order[cell]];
}

int CGlobalFunc::GetReflectStatus(int* record) {
    if (record == nullptr)
        return 0;
    for (const Orientation& orientation : kOrientations)
        if (record[0] == orientation.topLeft && record[1] == orientation.topRight)
            return orientation.code;
    // An unrecognised pair gives the same 0 as an upright record, and so does a null record.
    return 0;
}
