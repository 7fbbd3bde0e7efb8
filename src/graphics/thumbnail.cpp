// Thumbnail geometry: the size, and for the rectangle form the place, of a picture in a frame.
// Each form keeps its own rule and its own mix of integer, single and double arithmetic.
#include <cmath>
#include <GlobalFunc.h>

namespace {

// Truncation towards zero; values no int can hold (and NaN from degenerate sizes) are
// clamped instead of left undefined.
int Trunc(double value) {
    // Comparisons with NaN are false, so without this test it would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Differences of ints taken in 64 bits and clamped as Trunc clamps: extreme sizes and margins
// give a defined result rather than an int overflow.
int Minus(long long a, long long b) {
    const long long value = a - b;
    if (value >= 2147483647)
        return 2147483647;
    if (value <= -2147483647 - 1)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Marks the places where a value is rounded to single precision; whole numbers above 16777216 can
// lose their last digits here.
float Single(double value) {
    return static_cast<float>(value);
}

// 32-bit integer products wrap, as they do in the 32-bit library.
int Mul(int a, int b) {
    // Unsigned multiplication wraps where signed would be undefined: 65536 times 65536 gives 0.
    return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}

// The order of Shape gives the columns of kFits and that of Box its rows, so neither can be
// reordered without the table.
enum class Shape { VeryWide, Wide, Upright, VeryTall };
enum class Box { Landscape, VeryWide, Portrait, VeryTall };
// The first word names the side set to the box; the other side follows in proportion. Variants for
// the same side agree on paper but round differently, and those that square a side wrap once it
// exceeds 46340.
enum class Fit { Width1, Width2, Height1, Height2, Height3 };

// Exactly 2 to 1 still counts as Wide and 1 to 2 as Upright, as does a square.
Shape ShapeOf(float w, float h) {
    if (2 * h < w)
        return Shape::VeryWide;
    if (h < w)
        return Shape::Wide;
    if (h <= 2 * w)
        return Shape::Upright;
    return Shape::VeryTall;
}

// Here the limits fall the other way: a box of exactly 2 to 1 is VeryWide and one of 1 to 2
// VeryTall, while a square is Landscape.
Box BoxOf(float w, float h) {
    if (w >= h)
        return 2 * h > w ? Box::Landscape : Box::VeryWide;
    return 2 * w > h ? Box::Portrait : Box::VeryTall;
}

// Rows: landscape, very wide, portrait, very tall box; columns: the picture's shape.
constexpr Fit kFits[4][4] = {
    {Fit::Width1, Fit::Width2, Fit::Height2, Fit::Height1},
    {Fit::Width1, Fit::Height3, Fit::Height2, Fit::Height1},
    {Fit::Width1, Fit::Width2, Fit::Height2, Fit::Height1},
    {Fit::Width1, Fit::Width2, Fit::Height2, Fit::Width1},
};

} // namespace

// Each array holds a width and then a height. A portrait picture takes the frame's height and
// others its width, enlarging if needed; the remaining side is not limited, so 400 by 300 in 200
// by 100 gives 200 by 150.
void CGlobalFunc::CalcThumbSize(int* source, int* frame, int* result) {
    const int sw = source[0], sh = source[1], fw = frame[0], fh = frame[1];
    if (sw <= 0 || sh <= 0) {
        result[0] = result[1] = 0;
        return;
    }
    if (sw < sh) {
        if (sh == fh) {
            result[0] = sw;
            result[1] = sh;
        } else {
            double factor = static_cast<double>(fh) / sh;
            result[0] = Trunc(factor * sw);
            result[1] = fh;
        }
    } else if (sw == fw) {
        result[0] = sw;
        result[1] = sh;
    } else {
        double factor = static_cast<double>(fw) / sw;
        result[0] = fw;
        result[1] = Trunc(factor * sh);
    }
}

// This form only handles pictures larger than the frame, testing height before width. If the
// picture fits both ways, result is not written and keeps what the caller put there.
void CGlobalFunc::CalcThumbSizeViewMode(int* source, int* frame, int* result) {
    const int sw = source[0], sh = source[1], fw = frame[0], fh = frame[1];
    if (sh > fh) {
        // Reached only with a negative frame height; it keeps the division below from meeting 0.
        if (sh <= 0) {
            result[0] = result[1] = 0;
            return;
        }
        result[0] = Minus(sw, Mul(Minus(sh, fh), fw) / sh);
        result[1] = fh;
    } else if (sw > fw) {
        if (sw <= 0) {
            result[0] = result[1] = 0;
            return;
        }
        result[0] = fw;
        result[1] = Minus(sh, Mul(Minus(sw, fw), fh) / sw);
    }
}

// The second side is derived from the first after truncation, not from the frame: 300 by 200 in
// 100 by 100 gives height 66, then width 300 * 66 / 200 = 99.
CSize CGlobalFunc::CalcDesired(CSize& frame, CSize& picture) {
    const int px = picture.cx, py = picture.cy;
    if (px <= 0 || py <= 0)
        return CSize(0, 0);
    const double frameX = Single(frame.cx), frameY = Single(frame.cy);
    const double frameRatio = frameX / frameY;
    const double pictureRatio = static_cast<double>(px) / py;
    if (pictureRatio >= frameRatio) {
        int h = Trunc(frameX / px * py);
        return CSize(Mul(px, h) / py, h);
    }
    int w = Trunc(frameY / py * px);
    return CSize(w, Mul(py, w) / px);
}

// On entry result is also a request: the value -1, -2, -3, -4 caps the box at half the size of
// limit, so 800 by 600 allows 400 by 300. On return it holds the picture's place.
void CGlobalFunc::CalcThumbSize(CRect picture, CRect cell, CRect limit, CRect& result, int margin) {
    const int pictureWidth = Minus(picture.right, picture.left);
    const int pictureHeight = Minus(picture.bottom, picture.top);
    const int cellWidth = Minus(cell.right, cell.left), cellHeight = Minus(cell.bottom, cell.top);
    // An empty picture gives an empty rectangle at the cell's top left corner and avoids dividing
    // by its sides.
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        result.SetRect(cell.left, cell.top, cell.left, cell.top);
        return;
    }
    const float w1 = Single(pictureWidth), h1 = Single(pictureHeight);
    float w2 = Single(margin > 0 ? Minus(cellWidth, 2LL * margin) : cellWidth);
    float h2 = Single(margin > 0 ? Minus(cellHeight, 2LL * margin) : cellHeight);
    const CRect askForLimit(-1, -2, -3, -4);
    if (result.EqualRect(&askForLimit)) {
        const double halfWidth = Minus(limit.right, limit.left) * 0.5,
                     halfHeight = Minus(limit.bottom, limit.top) * 0.5;
        if (w2 > halfWidth)
            w2 = Single(halfWidth);
        if (h2 > Single(halfHeight))
            h2 = Single(halfHeight);
    }

    float w = 0;
    double h = 0;
    // The table goes by rough shape alone, so the side that follows can still come out larger than
    // the box; the two corrections below deal with that.
    switch (kFits[static_cast<int>(BoxOf(w2, h2))][static_cast<int>(ShapeOf(w1, h1))]) {
    case Fit::Width1:
        w = w2;
        h = (static_cast<double>(w2) / w1) * h1;
        break;
    case Fit::Width2: {
        const int a = Trunc(h1);
        w = w2;
        h = (Mul(a, a) / static_cast<double>(w1)) * (static_cast<double>(w2) / a);
        break;
    }
    case Fit::Height1:
        w = Single((static_cast<double>(h2) / h1) * w1);
        h = h2;
        break;
    case Fit::Height2: {
        const int b = Trunc(w1);
        w = Single((static_cast<double>(h2) / b) * (Mul(b, b) / static_cast<double>(h1)));
        h = h2;
        break;
    }
    case Fit::Height3: {
        const int a = Trunc(h1);
        w = Single(a * (static_cast<double>(h2) / (Mul(a, a) / static_cast<double>(w1))));
        h = h2;
        break;
    }
    }

    // The excess is cut in whole pixels and the other side shrinks in proportion. This goes first
    // because the height test needs the reduced height.
    if (w > w2) {
        const int d = Trunc(static_cast<double>(w) - w2);
        const int e = Trunc(d * h / w);
        h = h - e;
        w = w2;
    }
    // A 400 by 300 picture in a 150 by 100 box arrives as 150 by 112.5: 12 pixels of excess take
    // 12 * 150 / 112.5 = 16 off the width, giving 134 by 100.
    if (h > h2) {
        const int f = Trunc(h - h2);
        const int g = Trunc(Single(f * static_cast<double>(w) / h));
        w = Single(static_cast<double>(w) - g);
        h = h2;
    }
    const double x = cell.left + std::fabs(static_cast<double>(w2) - w) * 0.5 + margin;
    const float yOffset = Single(std::fabs(cellHeight - h) * 0.5 + margin);
    const double y = cell.top + static_cast<double>(yOffset);
    // The size is added before truncation, so both edges are cut separately: a top of 12.5 and a
    // height of 75 give 12 and 87.
    result.SetRect(Trunc(x), Trunc(y), Trunc(x + w), Trunc(Single(y) + h));
}
