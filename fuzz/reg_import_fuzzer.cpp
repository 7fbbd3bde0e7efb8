// reg import on arbitrary files: the reader takes whatever it is given without fault, what it
// reads goes into a registry, and each value it reads, written back in the format, reads back
// as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>
#include "keys.h"
#include "regfile.h"
#include "registry.h"

namespace {

// A registry of the fuzzer's own, started afresh now and then so that it stays small.
void UseOwnRegistry() {
    static std::string prefix;
    static int runs = 0;
    if (prefix.empty()) {
        prefix = (std::filesystem::temp_directory_path() / "gf-fuzz-reg-XXXXXX").string();
        if (mkdtemp(prefix.data()) == nullptr)
            std::abort();
        setenv("GLOBALFUNC_PREFIX", prefix.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(prefix); });
    }
    if (++runs % 1000 == 0) {
        platform::CloseRegistry();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(prefix + "/registry.db" + suffix);
    }
}

bool HasLineBreak(const std::u16string& text) {
    return text.find_first_of(u"\r\n") != std::u16string::npos;
}

void CheckWrittenBack(const reg::Operation& value) {
    std::u16string text = std::u16string(reg::kHeader) + u"\r\n\r\n" + reg::FormatKey(value.key) +
                          reg::FormatValue(value.name, value.type, value.data);
    std::vector<reg::Operation> again;
    std::string error;
    if (!reg::Parse(reg::ToFileBytes(text), again, error) || again.size() != 2 ||
        again[0].kind != reg::Operation::CreateKey || again[0].key != value.key ||
        again[1].kind != reg::Operation::SetValue || again[1].name != value.name ||
        again[1].type != value.type || again[1].data != value.data)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseOwnRegistry();
    std::vector<reg::Operation> operations;
    std::string error;
    if (!reg::Parse(std::string(reinterpret_cast<const char*>(data), size), operations, error))
        return 0;
    for (size_t i = 0; i < operations.size() && i < 64; ++i) {
        const reg::Operation& operation = operations[i];
        reg::Apply(operation);
        if (operation.kind == reg::Operation::SetValue && !HasLineBreak(operation.name))
            CheckWrittenBack(operation);
    }
    return 0;
}
