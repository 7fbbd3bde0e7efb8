// The 256 ternary raster operations. Each row is a postfix formula over D (target), S (source)
// and P (pattern) with the operators n (not), a (and), o (or) and x (xor); the row number is the
// operation's truth table, bits 16-23 of its raster-operation code (P = 0xF0, S = 0xCC,
// D = 0xAA). The formulas are the shortest ones over these operators.
#include <algorithm>
#include <array>
#include <cstring>
#include "gdi.h"

namespace gdi {

namespace {

constexpr const char* kRop3[256] = {
    "0",          // 0x00 BLACKNESS
    "DSPoon",     // 0x01
    "DSPona",     // 0x02
    "SPon",       // 0x03
    "SDPona",     // 0x04
    "DPon",       // 0x05
    "PnDSxa",     // 0x06
    "PDSaon",     // 0x07
    "DSPnaa",     // 0x08
    "PDSxon",     // 0x09
    "DPna",       // 0x0A
    "PSDnaon",    // 0x0B
    "SPna",       // 0x0C
    "PDSnaon",    // 0x0D
    "PnDSoa",     // 0x0E
    "Pn",         // 0x0F
    "PDSona",     // 0x10
    "DSon",       // 0x11 NOTSRCERASE
    "SnDPxa",     // 0x12
    "SDPaon",     // 0x13
    "DnSPxa",     // 0x14
    "DSPaon",     // 0x15
    "DDSaSPxox",  // 0x16
    "DDSxDPxaxn", // 0x17
    "DPxSPxa",    // 0x18
    "DSxDPaon",   // 0x19
    "PDSPaox",    // 0x1A
    "SDSPxaxn",   // 0x1B
    "PSDPaox",    // 0x1C
    "DSDPxaxn",   // 0x1D
    "PDSox",      // 0x1E
    "PDSoan",     // 0x1F
    "DPSnaa",     // 0x20
    "SDPxon",     // 0x21
    "DSna",       // 0x22
    "SPDnaon",    // 0x23
    "DSxSPxa",    // 0x24
    "DSaDPxon",   // 0x25
    "SDSPaox",    // 0x26
    "PDSPxaxn",   // 0x27
    "DSPxa",      // 0x28
    "SPDSPaoxxn", // 0x29
    "DSPana",     // 0x2A
    "DDSxDPxoxn", // 0x2B
    "SPDSoax",    // 0x2C
    "PSDnox",     // 0x2D
    "PSDPxox",    // 0x2E
    "PSDnoan",    // 0x2F
    "PSna",       // 0x30
    "SDPnaon",    // 0x31
    "SnDPoa",     // 0x32
    "Sn",         // 0x33 NOTSRCCOPY
    "SPDSaox",    // 0x34
    "DPDSxaxn",   // 0x35
    "SDPox",      // 0x36
    "SDPoan",     // 0x37
    "PSDPoax",    // 0x38
    "SPDnox",     // 0x39
    "SPDSxox",    // 0x3A
    "SPDnoan",    // 0x3B
    "SPx",        // 0x3C
    "SPDSonox",   // 0x3D
    "SPDSnaox",   // 0x3E
    "SPan",       // 0x3F
    "SPDnaa",     // 0x40
    "DSPxon",     // 0x41
    "DSxDPxa",    // 0x42
    "DSaSPxon",   // 0x43
    "SDna",       // 0x44 SRCERASE
    "DPSnaon",    // 0x45
    "DSDPaox",    // 0x46
    "PSDPxaxn",   // 0x47
    "SDPxa",      // 0x48
    "DPSDPaoxxn", // 0x49
    "DPDSoax",    // 0x4A
    "PDSnox",     // 0x4B
    "SDPana",     // 0x4C
    "DDPxSPxaxn", // 0x4D
    "PDSPxox",    // 0x4E
    "PDSnoan",    // 0x4F
    "PDna",       // 0x50
    "DSPnaon",    // 0x51
    "DPDSaox",    // 0x52
    "SPDSxaxn",   // 0x53
    "DnSPoa",     // 0x54
    "Dn",         // 0x55 DSTINVERT
    "DSPox",      // 0x56
    "DSPoan",     // 0x57
    "PDSPoax",    // 0x58
    "DPSnox",     // 0x59
    "DPx",        // 0x5A PATINVERT
    "DPDSonox",   // 0x5B
    "DPDSxox",    // 0x5C
    "DPSnoan",    // 0x5D
    "DPSDnaox",   // 0x5E
    "DPan",       // 0x5F
    "PDSxa",      // 0x60
    "DSPDSaoxxn", // 0x61
    "DSDPoax",    // 0x62
    "SDPnox",     // 0x63
    "SDSPoax",    // 0x64
    "DSPnox",     // 0x65
    "DSx",        // 0x66 SRCINVERT
    "DSDPonox",   // 0x67
    "DSaPDSoax",  // 0x68
    "DSPxxn",     // 0x69
    "DSPax",      // 0x6A
    "SPDSPoaxxn", // 0x6B
    "SDPax",      // 0x6C
    "DPSDPoaxxn", // 0x6D
    "DSPDnoax",   // 0x6E
    "PnDSxo",     // 0x6F
    "PDSana",     // 0x70
    "DDSxSPxaxn", // 0x71
    "SDSPxox",    // 0x72
    "SDPnoan",    // 0x73
    "DSDPxox",    // 0x74
    "DSPnoan",    // 0x75
    "DSPDnaox",   // 0x76
    "DSan",       // 0x77
    "PDSax",      // 0x78
    "DSPDSoaxxn", // 0x79
    "DPSDnoax",   // 0x7A
    "SnDPxo",     // 0x7B
    "SPDSnoax",   // 0x7C
    "DnSPxo",     // 0x7D
    "DSxDPxo",    // 0x7E
    "DSPaan",     // 0x7F
    "DSPaa",      // 0x80
    "DSxDPxon",   // 0x81
    "DSPxna",     // 0x82
    "SPDSnoaxn",  // 0x83
    "SDPxna",     // 0x84
    "DPSDnoaxn",  // 0x85
    "DSPDSoaxx",  // 0x86
    "PDSaxn",     // 0x87
    "DSa",        // 0x88 SRCAND
    "DSPDnaoxn",  // 0x89
    "DSPnoa",     // 0x8A
    "DSDPxoxn",   // 0x8B
    "SDPnoa",     // 0x8C
    "SDSPxoxn",   // 0x8D
    "DDSxSPxax",  // 0x8E
    "PnDSao",     // 0x8F
    "PDSxna",     // 0x90
    "DSPDnoaxn",  // 0x91
    "DPSDPoaxx",  // 0x92
    "SDPaxn",     // 0x93
    "SPDSPoaxx",  // 0x94
    "DSPaxn",     // 0x95
    "DSPxx",      // 0x96
    "DSaPDSoaxn", // 0x97
    "DSnDPoax",   // 0x98
    "DSxn",       // 0x99
    "DPSnax",     // 0x9A
    "SDSPoaxn",   // 0x9B
    "SPDnax",     // 0x9C
    "DSDPoaxn",   // 0x9D
    "DSPDSaoxx",  // 0x9E
    "PDSxan",     // 0x9F
    "DPa",        // 0xA0
    "DPSDnaoxn",  // 0xA1
    "DPSnoa",     // 0xA2
    "DPDSxoxn",   // 0xA3
    "DPnDSoax",   // 0xA4
    "DPxn",       // 0xA5
    "DSPnax",     // 0xA6
    "PDSPoaxn",   // 0xA7
    "DSPoa",      // 0xA8
    "DSPoxn",     // 0xA9
    "D",          // 0xAA
    "DSPono",     // 0xAB
    "SPDSxax",    // 0xAC
    "DPDSaoxn",   // 0xAD
    "DSPnao",     // 0xAE
    "DPno",       // 0xAF
    "PDSnoa",     // 0xB0
    "PDSPxoxn",   // 0xB1
    "DDPxSPxax",  // 0xB2
    "SnDPao",     // 0xB3
    "PSDnax",     // 0xB4
    "DPDSoaxn",   // 0xB5
    "DPSDPaoxx",  // 0xB6
    "SDPxan",     // 0xB7
    "PSDPxax",    // 0xB8
    "DSDPaoxn",   // 0xB9
    "DPSnao",     // 0xBA
    "DSno",       // 0xBB MERGEPAINT
    "DSaSPxo",    // 0xBC
    "DSxDPxan",   // 0xBD
    "DSPxo",      // 0xBE
    "DSPano",     // 0xBF
    "SPa",        // 0xC0 MERGECOPY
    "SPDSnaoxn",  // 0xC1
    "SPnDSoax",   // 0xC2
    "SPxn",       // 0xC3
    "SPDnoa",     // 0xC4
    "SPDSxoxn",   // 0xC5
    "SDPnax",     // 0xC6
    "PSDPoaxn",   // 0xC7
    "SDPoa",      // 0xC8
    "SDPoxn",     // 0xC9
    "DPDSxax",    // 0xCA
    "SPDSaoxn",   // 0xCB
    "S",          // 0xCC SRCCOPY
    "SDPono",     // 0xCD
    "SDPnao",     // 0xCE
    "SPno",       // 0xCF
    "PSDnoa",     // 0xD0
    "PSDPxoxn",   // 0xD1
    "PDSnax",     // 0xD2
    "SPDSoaxn",   // 0xD3
    "DDSxDPxox",  // 0xD4
    "DnSPao",     // 0xD5
    "SPDSPaoxx",  // 0xD6
    "DSPxan",     // 0xD7
    "PDSPxax",    // 0xD8
    "SDSPaoxn",   // 0xD9
    "DSaDPxo",    // 0xDA
    "DSxSPxan",   // 0xDB
    "SPDnao",     // 0xDC
    "SDno",       // 0xDD
    "SDPxo",      // 0xDE
    "SDPano",     // 0xDF
    "PDSoa",      // 0xE0
    "PDSoxn",     // 0xE1
    "DSDPxax",    // 0xE2
    "PSDPaoxn",   // 0xE3
    "SDSPxax",    // 0xE4
    "PDSPaoxn",   // 0xE5
    "DSxDPao",    // 0xE6
    "DPxSPxan",   // 0xE7
    "DDSxDPxax",  // 0xE8
    "DDSaSPxoxn", // 0xE9
    "DSPao",      // 0xEA
    "DSPxno",     // 0xEB
    "SDPao",      // 0xEC
    "SDPxno",     // 0xED
    "DSo",        // 0xEE SRCPAINT
    "DSPnoo",     // 0xEF
    "P",          // 0xF0 PATCOPY
    "PDSono",     // 0xF1
    "PDSnao",     // 0xF2
    "PSno",       // 0xF3
    "PSDnao",     // 0xF4
    "PDno",       // 0xF5
    "PDSxo",      // 0xF6
    "PDSano",     // 0xF7
    "PDSao",      // 0xF8
    "PDSxno",     // 0xF9
    "DPo",        // 0xFA
    "DPSnoo",     // 0xFB PATPAINT
    "SPo",        // 0xFC
    "SPDnoo",     // 0xFD
    "DSPoo",      // 0xFE
    "1",          // 0xFF WHITENESS
};

// A formula compiled into steps over rows of bytes. A step's operands are the three inputs or
// temporaries; the last step writes the target, so that a formula reads each input in place.
enum Operand : uint8_t { kD, kS, kP, kFirstTemporary };
constexpr int kTemporaries = 4;

enum class Op : uint8_t { Not, And, Or, Xor, Copy, Zero, One };

struct Step {
    Op op;
    uint8_t out, a, b;
};

struct Program {
    Step steps[12] = {};
    int count = 0;
};

constexpr Program Compile(const char* formula) {
    Program program;
    uint8_t stack[8] = {};
    int top = 0;
    bool busy[kTemporaries] = {};
    auto isTemporary = [](uint8_t operand) { return operand >= kFirstTemporary; };
    auto take = [&] {
        for (int t = 0; t < kTemporaries; ++t)
            if (!busy[t]) {
                busy[t] = true;
                return static_cast<uint8_t>(kFirstTemporary + t);
            }
        throw "formula too deep";
    };
    auto release = [&](uint8_t operand) {
        if (isTemporary(operand))
            busy[operand - kFirstTemporary] = false;
    };
    for (const char* c = formula; *c; ++c) {
        switch (*c) {
        case 'D':
            stack[top++] = kD;
            break;
        case 'S':
            stack[top++] = kS;
            break;
        case 'P':
            stack[top++] = kP;
            break;
        case '0':
        case '1':
            program.steps[program.count++] = Step{*c == '0' ? Op::Zero : Op::One, kD, kD, kD};
            return program;
        case 'n': {
            uint8_t a = stack[top - 1];
            uint8_t out = isTemporary(a) ? a : take();
            program.steps[program.count++] = Step{Op::Not, out, a, a};
            stack[top - 1] = out;
            break;
        }
        default: {
            uint8_t b = stack[--top], a = stack[--top];
            uint8_t out = isTemporary(a) ? a : isTemporary(b) ? b : take();
            if (out == a)
                release(b);
            Op op = *c == 'a' ? Op::And : *c == 'o' ? Op::Or : Op::Xor;
            program.steps[program.count++] = Step{op, out, a, b};
            stack[top++] = out;
            break;
        }
        }
    }
    if (program.count == 0)
        program.steps[program.count++] = Step{Op::Copy, kD, stack[0], stack[0]};
    else
        program.steps[program.count - 1].out = kD;
    return program;
}

// The truth table a program computes, for checking the table against its row numbers.
constexpr uint8_t TruthTable(const Program& program) {
    uint8_t values[kFirstTemporary + kTemporaries] = {0xAA, 0xCC, 0xF0};
    for (int i = 0; i < program.count; ++i) {
        const Step& step = program.steps[i];
        uint8_t a = values[step.a], b = values[step.b], out = 0;
        switch (step.op) {
        case Op::Not:
            out = static_cast<uint8_t>(~a);
            break;
        case Op::And:
            out = a & b;
            break;
        case Op::Or:
            out = a | b;
            break;
        case Op::Xor:
            out = a ^ b;
            break;
        case Op::Copy:
            out = a;
            break;
        case Op::Zero:
            out = 0;
            break;
        case Op::One:
            out = 0xFF;
            break;
        }
        values[step.out] = out;
    }
    return values[kD];
}

constexpr bool Reads(const Program& program, uint8_t operand) {
    for (int i = 0; i < program.count; ++i)
        if (program.steps[i].op != Op::Zero && program.steps[i].op != Op::One &&
            (program.steps[i].a == operand || program.steps[i].b == operand))
            return true;
    return false;
}

constexpr bool UsesSource(uint8_t index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}

constexpr bool UsesPattern(uint8_t index) {
    return ((index >> 4) & 0x0F) != (index & 0x0F);
}

constexpr std::array<Program, 256> kPrograms = [] {
    std::array<Program, 256> programs{};
    for (int i = 0; i < 256; ++i)
        programs[static_cast<size_t>(i)] = Compile(kRop3[i]);
    return programs;
}();

// Every row computes its own number, and reads the source and the pattern only when they
// matter: the caller passes null for the inputs an operation does not use.
constexpr bool Consistent() {
    for (int i = 0; i < 256; ++i) {
        const Program& program = kPrograms[static_cast<size_t>(i)];
        uint8_t index = static_cast<uint8_t>(i);
        if (TruthTable(program) != index || (Reads(program, kS) && !UsesSource(index)) ||
            (Reads(program, kP) && !UsesPattern(index)))
            return false;
    }
    return true;
}
static_assert(Consistent());

void Run(const Program& program, uint8_t* target, const uint8_t* source, const uint8_t* pattern,
         size_t bytes) {
    constexpr size_t kChunk = 512;
    uint8_t temporaries[kTemporaries][kChunk];
    for (size_t begin = 0; begin < bytes; begin += kChunk) {
        const size_t n = std::min(kChunk, bytes - begin);
        uint8_t* rows[kFirstTemporary + kTemporaries] = {
            target + begin, const_cast<uint8_t*>(source ? source + begin : nullptr),
            const_cast<uint8_t*>(pattern ? pattern + begin : nullptr)};
        for (int t = 0; t < kTemporaries; ++t)
            rows[kFirstTemporary + t] = temporaries[t];
        for (int k = 0; k < program.count; ++k) {
            const Step& step = program.steps[k];
            uint8_t* out = rows[step.out];
            const uint8_t* a = rows[step.a];
            const uint8_t* b = rows[step.b];
            switch (step.op) {
            case Op::Not:
                for (size_t i = 0; i < n; ++i)
                    out[i] = static_cast<uint8_t>(~a[i]);
                break;
            case Op::And:
                for (size_t i = 0; i < n; ++i)
                    out[i] = a[i] & b[i];
                break;
            case Op::Or:
                for (size_t i = 0; i < n; ++i)
                    out[i] = a[i] | b[i];
                break;
            case Op::Xor:
                for (size_t i = 0; i < n; ++i)
                    out[i] = a[i] ^ b[i];
                break;
            case Op::Copy:
                memmove(out, a, n);
                break;
            case Op::Zero:
                memset(out, 0, n);
                break;
            case Op::One:
                memset(out, 0xFF, n);
                break;
            }
        }
    }
}

// The operations the drawing functions use most, each as one pass the compiler vectorises.
template <class Op>
void WithSource(uint8_t* __restrict d, const uint8_t* __restrict s, size_t bytes, Op op) {
    for (size_t i = 0; i < bytes; ++i)
        d[i] = static_cast<uint8_t>(op(d[i], s[i]));
}

template <class Op>
void WithPattern(uint8_t* __restrict d, const uint8_t* __restrict p, size_t bytes, Op op) {
    for (size_t i = 0; i < bytes; ++i)
        d[i] = static_cast<uint8_t>(op(d[i], p[i]));
}

} // namespace

bool Rop3UsesSource(uint8_t index) {
    return UsesSource(index);
}

bool Rop3UsesPattern(uint8_t index) {
    return UsesPattern(index);
}

bool Rop3UsesTarget(uint8_t index) {
    return ((index >> 1) & 0x55) != (index & 0x55);
}

void ApplyRop3(uint8_t index, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t bytes) {
    using B = unsigned;
    switch (index) {
    case 0xAA:
        return;
    case 0xCC:
        memmove(d, s, bytes);
        return;
    case 0xF0:
        memmove(d, p, bytes);
        return;
    case 0x55:
        for (size_t i = 0; i < bytes; ++i)
            d[i] = static_cast<uint8_t>(~d[i]);
        return;
    case 0x33:
        return WithSource(d, s, bytes, [](B, B sv) { return ~sv; });
    case 0x88:
        return WithSource(d, s, bytes, [](B dv, B sv) { return dv & sv; });
    case 0xEE:
        return WithSource(d, s, bytes, [](B dv, B sv) { return dv | sv; });
    case 0x66:
        return WithSource(d, s, bytes, [](B dv, B sv) { return dv ^ sv; });
    case 0x22:
        return WithSource(d, s, bytes, [](B dv, B sv) { return dv & ~sv; });
    case 0x44:
        return WithSource(d, s, bytes, [](B dv, B sv) { return sv & ~dv; });
    case 0x11:
        return WithSource(d, s, bytes, [](B dv, B sv) { return ~(dv | sv); });
    case 0xBB:
        return WithSource(d, s, bytes, [](B dv, B sv) { return dv | ~sv; });
    case 0x5A:
        return WithPattern(d, p, bytes, [](B dv, B pv) { return dv ^ pv; });
    default:
        return Run(kPrograms[index], d, s, p, bytes);
    }
}

} // namespace gdi
