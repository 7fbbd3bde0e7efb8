// GetNextFileName in a folder holding a(1).txt to a(10000).txt, against plain existence tests
// of the same 10,000 names in the same run: each candidate must cost one direct lookup, never
// a read of the folder.
#include <benchmark/benchmark.h>
#include <io.h>
#include <random>
#include <shellapi.h>
#include <vector>
#include <GlobalFunc.h>
#include "paired.h"

namespace {

constexpr int kTaken = 10000;

// The folder, made once for the whole run and removed at its end.
class NumberedFolder {
public:
    NumberedFolder() {
        WCHAR temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder.Format(TEXT("%sgf-bench-names-%08x"), temp, std::random_device()());
        CreateDirectoryW(m_folder, nullptr);
        for (int n = 1; n <= kTaken; ++n) {
            CString name;
            name.Format(TEXT("%s\\a(%d).txt"), m_folder.GetString(), n);
            m_names.push_back(name);
            CloseHandle(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        }
    }
    ~NumberedFolder() {
        std::vector<WCHAR> from(m_folder.GetString(), m_folder.GetString() + m_folder.GetLength());
        from.resize(from.size() + 2, 0);
        SHFILEOPSTRUCTW operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.data();
        operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
        SHFileOperationW(&operation);
    }
    const CString& Folder() const { return m_folder; }
    const std::vector<CString>& Names() const { return m_names; }

private:
    CString m_folder;
    std::vector<CString> m_names;
};

const NumberedFolder& Folder() {
    static NumberedFolder folder;
    return folder;
}

void BM_GetNextFileName(benchmark::State& state) {
    const std::vector<CString>& names = Folder().Names();
    CString wanted = Folder().Folder() + TEXT("\\a.txt");
    bench::Paired(
        state,
        [&] {
            int found = 0;
            for (const CString& name : names)
                found += _waccess(name, 0) == 0;
            benchmark::DoNotOptimize(found);
        },
        [&] {
            CString next = CGlobalFunc::GetNextFileName(wanted);
            benchmark::DoNotOptimize(next.GetString());
        });
}
PAIRED_BENCHMARK(BM_GetNextFileName);

} // namespace
