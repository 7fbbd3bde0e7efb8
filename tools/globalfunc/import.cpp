// globalfunc import: the files of a handset dump or memory card into the user's library, each
// where the library's functions say it belongs and under a name that works. Nothing is ever
// overwritten or left half-copied under a final name: each copy is made under a temporary name
// beside its destination and renamed, without replacing, once its size is checked. A file
// whose content the folder already holds (by size, then hash) is skipped, so that a second
// import of the same card copies nothing and an interrupted one finishes.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <objbase.h>
#include <shlobj.h>
#include "commands.h"
#include "console.h"
#include "content.h"
#include "json.h"
#include "progress.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int signal) {
    g_interrupted = 1;
    // A second Ctrl+C ends the program at once; the next run cleans up after it.
    std::signal(signal, SIG_DFL);
}

struct Category {
    int code;            // what FindMediaType answers
    const char* key;     // in the JSON report
    const WCHAR* label;  // in the table
    const WCHAR* folder; // under --into FOLDER; handset content also under Documents
};

constexpr Category kCategories[] = {
    {300, "pictures", TEXT("pictures"), TEXT("Pictures")},
    {301, "videos", TEXT("videos"), TEXT("Videos")},
    {302, "sounds", TEXT("sounds"), TEXT("Music")},
    {303, "handset", TEXT("handset"), TEXT("Handset")},
};
constexpr int kCategoryCount = static_cast<int>(std::size(kCategories));
constexpr int kSounds = 2;
constexpr int kHandset = 3;
// Characters of a name whose ANSI form overflows the library's buffer (a double-byte page).
constexpr int kShortName = 100;

int CategoryOf(int mediaType) {
    for (int i = 0; i < kCategoryCount; ++i)
        if (kCategories[i].code == mediaType)
            return i;
    return -1;
}

// Copies in progress lie in this folder inside the destination folder, on the same volume,
// so that the rename is all it takes to place them, and away from the destination's many
// names, so that making and removing them does not search those. What a killed run left there
// the next one removes; a run removes the folder when done.
constexpr WCHAR kWorkFolder[] = TEXT(".globalfunc-import");

ULONGLONG SizeOf(const WIN32_FIND_DATAW& data) {
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Exists(const CString& path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The work folder of a destination folder, emptied and removed (when only its own files are
// in it).
void RemoveWorkFolder(const CString& folder) {
    CString work = folder + kWorkFolder + TEXT("\\");
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(work + TEXT("*"), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(work + data.cFileName);
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    RemoveDirectoryW(folder + kWorkFolder);
}

enum class Action { Copied, Duplicate, Failed, LeftAlone, Link };

struct Outcome {
    CString source;
    int category = -1; // index into kCategories
    Action action = Action::Failed;
    // Copied: the new file; a duplicate: the file already there; failed: where it was going.
    CString destination;
    bool renamed = false;
    ULONGLONG size = 0;
    DWORD error = 0;
};

// An outcome without a category: a link, or a source that could not be read.
Outcome Uncategorised(const CString& source, Action action, DWORD error = 0) {
    Outcome outcome;
    outcome.source = source;
    outcome.action = action;
    outcome.error = error;
    return outcome;
}

struct SourceFile {
    CString path;
    ULONGLONG size;
};

// Files before folders, each in name order, so that a run and its dry run agree and the same
// file of two that collide always gets the number. Links are reported, never followed.
void Walk(const CString& folder, std::vector<SourceFile>& files, std::vector<Outcome>& others) {
    // A drive's root is the one folder whose path ends with a separator.
    CString prefix = folder.Right(1) == TEXT("\\") ? folder : folder + TEXT("\\");
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(prefix + TEXT("*"), &data);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) // an empty folder
            others.push_back(Uncategorised(folder, Action::Failed, error));
        return;
    }
    std::vector<SourceFile> found;
    std::vector<CString> folders;
    do {
        CString name = data.cFileName;
        if (name == TEXT(".") || name == TEXT(".."))
            continue;
        CString path = prefix + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            others.push_back(Uncategorised(path, Action::Link));
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(path);
        else
            found.push_back({path, SizeOf(data)});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(found.begin(), found.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    std::sort(folders.begin(), folders.end());
    files.insert(files.end(), found.begin(), found.end());
    for (const CString& path : folders)
        Walk(path, files, others);
}

// The files of one destination folder by size, hashed only when a file of the same size
// arrives, each at most once.
class FolderIndex {
public:
    // Lists the folder, and unless only planning removes what killed runs left there.
    void Load(const CString& folder, bool removeLeftovers) {
        m_loaded = true;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(folder + TEXT("*"), &data);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            if (!(data.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
                m_bySize[SizeOf(data)].unhashed.push_back(
                    {folder + data.cFileName, folder + data.cFileName});
        } while (FindNextFileW(search, &data));
        FindClose(search);
        if (removeLeftovers)
            RemoveWorkFolder(folder);
    }
    bool Loaded() const { return m_loaded; }

    // The file of the folder with this size and content, or an empty text.
    CString Find(ULONGLONG size, const std::optional<Digest>& digest) {
        auto bucket = m_bySize.find(size);
        if (bucket == m_bySize.end() || !digest)
            return CString();
        for (const Entry& entry : bucket->second.unhashed)
            if (std::optional<Digest> hashed = HashFile(entry.content, size))
                bucket->second.hashed.emplace(*hashed, entry.path);
        bucket->second.unhashed.clear();
        auto same = bucket->second.hashed.find(*digest);
        return same == bucket->second.hashed.end() ? CString() : same->second;
    }
    bool HasSize(ULONGLONG size) const { return m_bySize.count(size) != 0; }

    // A file placed at `path`, whose bytes `content` holds (the source, when only planned).
    void Add(const CString& path, const CString& content, ULONGLONG size,
             const std::optional<Digest>& digest) {
        if (digest)
            m_bySize[size].hashed.emplace(*digest, path);
        else
            m_bySize[size].unhashed.push_back({path, content});
    }

private:
    struct Entry {
        CString path, content;
    };
    struct Bucket {
        std::vector<Entry> unhashed;
        std::map<Digest, CString> hashed;
    };
    std::map<ULONGLONG, Bucket> m_bySize;
    bool m_loaded = false;
};

struct Options {
    std::vector<CString> sources;
    CString into;
    bool dryRun = false;
    bool json = false;
};

// Places one file after the other, on the road the library's functions make.
class Importer {
public:
    explicit Importer(const Options& options) : m_options(options) {}

    void Run(const std::vector<SourceFile>& files, Progress& progress) {
        m_progress = &progress;
        for (const SourceFile& file : files) {
            m_advanced = 0;
            Outcome outcome = g_interrupted ? Outcome() : Place(file);
            // Ctrl+C: the copy under way is given up; this file and the rest wait for the next
            // run.
            if (g_interrupted && (outcome.source.IsEmpty() || outcome.error == ERROR_CANCELLED)) {
                m_interrupted = true;
                break;
            }
            progress.Step(file.size > m_advanced ? file.size - m_advanced : 0);
            if (outcome.action == Action::Failed)
                progress.Report(FailureLine(outcome));
            m_outcomes.push_back(outcome);
            if (outcome.action == Action::Failed &&
                (outcome.error == ERROR_DISK_FULL || outcome.error == ERROR_HANDLE_DISK_FULL)) {
                m_diskFull = true;
                break;
            }
        }
        if (!m_options.dryRun)
            for (const CString& folder : m_folders)
                if (!folder.IsEmpty())
                    RemoveWorkFolder(folder);
    }

    const std::vector<Outcome>& Outcomes() const { return m_outcomes; }
    bool Interrupted() const { return m_interrupted; }
    bool DiskFull() const { return m_diskFull; }
    // The folder of each category that this run used, or an empty text.
    const CString& FolderUsed(int category) const { return m_folders[category]; }

    static CString FailureLine(const Outcome& outcome) {
        CString line;
        if (outcome.destination.IsEmpty())
            line.Format(TEXT("cannot read %s: %s"), outcome.source.GetString(),
                        ErrorText(outcome.error).GetString());
        else
            line.Format(TEXT("cannot copy %s to %s: %s"), outcome.source.GetString(),
                        outcome.destination.GetString(), ErrorText(outcome.error).GetString());
        return line;
    }

private:
    Outcome Place(const SourceFile& file) {
        Outcome outcome;
        outcome.source = file.path;
        outcome.size = file.size;
        outcome.category = CategoryOf(CGlobalFunc::FindMediaType(file.path));
        if (outcome.category < 0) {
            outcome.action = Action::LeftAlone;
            return outcome;
        }
        CString folder = Folder(outcome.category);
        FolderIndex& index = m_indexes[outcome.category];
        if (!index.Loaded())
            index.Load(folder, !m_options.dryRun);

        // A file of a size the folder lacks cannot be there already, and needs no hash. One
        // handle serves the hash and the copy.
        FileHandle source(m_options.dryRun && !index.HasSize(file.size)
                              ? INVALID_HANDLE_VALUE
                              : OpenForReading(file.path));
        DWORD openError = source.Valid() ? ERROR_SUCCESS : GetLastError();
        std::optional<Digest> digest;
        if (index.HasSize(file.size)) {
            LARGE_INTEGER start = {};
            if (!source.Valid()) {
                outcome.error = openError;
                return outcome;
            }
            if (!(digest = Hash(source.Get(), file.size, m_block)) ||
                !SetFilePointerEx(source.Get(), start, nullptr, FILE_BEGIN)) {
                outcome.error = GetLastError();
                return outcome;
            }
            outcome.destination = index.Find(file.size, digest);
            if (!outcome.destination.IsEmpty()) {
                outcome.action = Action::Duplicate;
                return outcome;
            }
        }

        outcome.destination = folder + NameFor(file.path, outcome.category, folder);
        if (m_options.dryRun) {
            if (Taken(outcome.destination))
                outcome.destination = FreeName(outcome.destination);
            outcome.renamed = CGlobalFunc::FindFilename(outcome.destination, 1) !=
                              CGlobalFunc::FindFilename(file.path, 1);
            m_planned.insert(outcome.destination);
            index.Add(outcome.destination, file.path, file.size, digest);
            outcome.action = Action::Copied;
            return outcome;
        }
        if (!source.Valid()) {
            outcome.error = openError;
            return outcome;
        }
        // A hashed file that fits in a block is in it still, and is not read again.
        bool inBlock = digest && file.size <= kBlock;
        outcome.error = Copy(source.Get(), file.size, inBlock, folder, outcome.destination, digest);
        if (outcome.error != ERROR_SUCCESS)
            return outcome;
        outcome.renamed = CGlobalFunc::FindFilename(outcome.destination, 1) !=
                          CGlobalFunc::FindFilename(file.path, 1);
        index.Add(outcome.destination, outcome.destination, file.size, digest);
        outcome.action = Action::Copied;
        return outcome;
    }

    // The folder for a category, ending with a backslash; made when it is missing, unless only
    // planning (the user's own folders the library makes whenever it is asked for them).
    CString Folder(int category) {
        CString& folder = m_folders[category];
        if (!folder.IsEmpty())
            return folder;
        if (!m_options.into.IsEmpty()) {
            folder = m_options.into + TEXT("\\") + kCategories[category].folder + TEXT("\\");
            if (!m_options.dryRun)
                SHCreateDirectoryExW(nullptr, folder, nullptr); // with its parents
            return folder;
        }
        switch (category) {
        case 0:
            folder = CGlobalFunc::GetDocumentPhotoPath();
            break;
        case 1:
            folder = CGlobalFunc::GetDocumentMoviePath();
            break;
        case kSounds:
            folder = CGlobalFunc::GetDocumentMusicPath();
            break;
        case kHandset: {
            // Documents itself may not be made yet, as in a new home; the library only asks
            // where it is.
            WCHAR documents[MAX_PATH] = {};
            SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE);
            folder = CGlobalFunc::GetDocumentPath() + kCategories[kHandset].folder + TEXT("\\");
            if (!m_options.dryRun)
                CreateDirectoryW(folder, nullptr);
            break;
        }
        }
        return folder;
    }

    // The name a file takes in the library: a sound with the extension its content asks for,
    // then repaired so that the ANSI code page holds it.
    static CString NameFor(const CString& source, int category, const CString& folder) {
        CString name = CGlobalFunc::FindFilename(source, 1);
        CString proposed;
        if (category == kSounds && !CGlobalFunc::VerifyMediaTypeByExt(source, proposed) &&
            !proposed.IsEmpty())
            name = CGlobalFunc::FindFilename(source, 0) + TEXT(".") + proposed;
        CString substitute;
        int check = CGlobalFunc::CheckFileWithMBS(folder + name, substitute, 1);
        // A name too long for the ANSI buffer gets no substitute: shortened first, it does.
        if (check == 2 && substitute.IsEmpty()) {
            name = CGlobalFunc::VerifyFilePathName(name, kShortName);
            check = CGlobalFunc::CheckFileWithMBS(folder + name, substitute, 1);
        }
        if (check == 2 && !substitute.IsEmpty())
            name = CGlobalFunc::FindFilename(substitute, 1);
        return name;
    }

    // For a plan, which puts nothing on the disk: a name is taken by a file or by the plan.
    bool Taken(const CString& path) const { return m_planned.count(path) != 0 || Exists(path); }

    // For a plan: GetNextFileName's free name, also past the names the plan gave out.
    CString FreeName(const CString& wanted) const {
        CString next = CGlobalFunc::GetNextFileName(wanted);
        if (m_planned.count(next) == 0)
            return next;
        int slash = wanted.ReverseFind(TEXT('\\'));
        CString file = wanted.Mid(slash + 1);
        int dot = file.ReverseFind(TEXT('.'));
        CString stem = dot < 0 ? CString() : file.Left(dot);
        CString extension = dot < 0 ? file : file.Mid(dot + 1);
        for (int n = 2;; ++n) {
            next.Format(TEXT("%s\\%s(%d).%s"), wanted.Left(slash).GetString(), stem.GetString(), n,
                        extension.GetString());
            if (!Taken(next))
                return next;
        }
    }

    // Copies to a temporary name in the folder, hashing on the way unless `digest` is known
    // already, keeps the modification time, checks the size, and renames without replacing: a
    // name that is taken moves on to the next free one. The rename is the test of the name, so
    // that no other program can take it in between.
    DWORD Copy(HANDLE source, ULONGLONG size, bool inBlock, const CString& folder,
               CString& destination, std::optional<Digest>& digest) {
        CString partial;
        HANDLE copy = INVALID_HANDLE_VALUE;
        bool folderMade = false;
        for (int n = 0;;) {
            partial.Format(TEXT("%s%s\\%d.partial"), folder.GetString(), kWorkFolder, n);
            copy = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (copy != INVALID_HANDLE_VALUE)
                break;
            DWORD error = GetLastError();
            if (error == ERROR_PATH_NOT_FOUND && !folderMade) {
                folderMade = true;
                if (CreateDirectoryW(folder + kWorkFolder, nullptr))
                    SetFileAttributesW(folder + kWorkFolder, FILE_ATTRIBUTE_HIDDEN);
                continue;
            }
            if (error != ERROR_FILE_EXISTS || ++n > 1000)
                return error;
        }
        FILETIME written = {};
        LARGE_INTEGER copied = {};
        LARGE_INTEGER now = {};
        DWORD error = Transfer(source, copy, size, inBlock, digest);
        if (error == ERROR_SUCCESS && (!GetFileTime(source, nullptr, nullptr, &written) ||
                                       !SetFileTime(copy, nullptr, nullptr, &written)))
            error = GetLastError();
        // The copy holds all the walk saw, and the source has not grown meanwhile.
        if (error == ERROR_SUCCESS &&
            (!GetFileSizeEx(copy, &copied) || static_cast<ULONGLONG>(copied.QuadPart) != size ||
             !GetFileSizeEx(source, &now) || static_cast<ULONGLONG>(now.QuadPart) != size))
            error = ERROR_WRITE_FAULT;
        CloseHandle(copy);
        for (int attempt = 0; error == ERROR_SUCCESS; ++attempt) {
            if (MoveFileW(partial, destination))
                return ERROR_SUCCESS;
            error = GetLastError();
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) {
                destination = CGlobalFunc::GetNextFileName(destination);
                error = ERROR_SUCCESS;
            }
        }
        DeleteFileW(partial);
        return error;
    }

    // The `size` bytes of one file into another (already in the block when `inBlock`), hashed
    // on the way unless `digest` is known; Ctrl+C stops it with ERROR_CANCELLED.
    DWORD Transfer(HANDLE from, HANDLE to, ULONGLONG size, bool inBlock,
                   std::optional<Digest>& digest) {
        std::optional<Hasher> hasher;
        if (!digest)
            hasher.emplace();
        auto put = [&](const char* bytes, DWORD count) -> DWORD {
            DWORD wrote = 0;
            if (g_interrupted)
                return ERROR_CANCELLED;
            if (!WriteFile(to, bytes, count, &wrote, nullptr))
                return GetLastError();
            if (wrote != count)
                return ERROR_DISK_FULL;
            if (hasher)
                hasher->Add(bytes, count);
            m_progress->Advance(count);
            m_advanced += count;
            return ERROR_SUCCESS;
        };
        DWORD error = inBlock ? put(m_block.data(), static_cast<DWORD>(size))
                              : ReadBlocks(from, size, m_block, put);
        if (error == ERROR_SUCCESS && hasher)
            digest = hasher->Result();
        return error;
    }

    const Options& m_options;
    CString m_folders[kCategoryCount];
    FolderIndex m_indexes[kCategoryCount];
    std::set<CString> m_planned;
    std::vector<Outcome> m_outcomes;
    bool m_interrupted = false;
    bool m_diskFull = false;
    Progress* m_progress = nullptr;
    Block m_block;            // of the file being placed
    ULONGLONG m_advanced = 0; // bytes of the current file shown as done
};

const char* ActionKey(Action action) {
    switch (action) {
    case Action::Copied:
        return "copied";
    case Action::Duplicate:
        return "duplicate";
    case Action::Failed:
        return "failed";
    case Action::LeftAlone:
        return "left alone";
    case Action::Link:
        return "link";
    }
    return "";
}

struct Totals {
    size_t files = 0; // placed
    ULONGLONG bytes = 0;
    size_t renamed = 0, duplicates = 0, failed = 0;
};

struct Summary {
    Totals categories[kCategoryCount];
    size_t leftAlone = 0;  // unclassified files and links
    size_t unreadable = 0; // sources and folders that could not be read
    size_t Failed() const {
        size_t failed = unreadable;
        for (const Totals& totals : categories)
            failed += totals.failed;
        return failed;
    }
};

Summary Summarise(const std::vector<Outcome>& outcomes) {
    Summary summary;
    for (const Outcome& outcome : outcomes) {
        if (outcome.category < 0) {
            if (outcome.action == Action::Failed)
                ++summary.unreadable;
            else
                ++summary.leftAlone;
            continue;
        }
        Totals& totals = summary.categories[outcome.category];
        switch (outcome.action) {
        case Action::Copied:
            ++totals.files;
            totals.bytes += outcome.size;
            totals.renamed += outcome.renamed ? 1 : 0;
            break;
        case Action::Duplicate:
            ++totals.duplicates;
            break;
        default:
            ++totals.failed;
            break;
        }
    }
    return summary;
}

CString SizeText(ULONGLONG bytes) {
    CString text;
    CGlobalFunc::GetSizeStrFromLONG(bytes, text);
    return text;
}

void PrintOutcome(const Outcome& outcome) {
    CString line;
    switch (outcome.action) {
    case Action::Copied:
        line.Format(TEXT("copy        %s -> %s"), outcome.source.GetString(),
                    outcome.destination.GetString());
        break;
    case Action::Duplicate:
        line.Format(TEXT("duplicate   %s = %s"), outcome.source.GetString(),
                    outcome.destination.GetString());
        break;
    case Action::Failed:
        line = TEXT("failed      ") + Importer::FailureLine(outcome);
        break;
    case Action::LeftAlone:
        line.Format(TEXT("left alone  %s"), outcome.source.GetString());
        break;
    case Action::Link:
        line.Format(TEXT("left alone  %s (a link, not followed)"), outcome.source.GetString());
        break;
    }
    Print(line);
}

void PrintTable(const Summary& summary, const Importer& importer) {
    CString line;
    line.Format(TEXT("%-12s%6s%10s%9s%12s%8s"), TEXT(""), TEXT("files"), TEXT("size"),
                TEXT("renamed"), TEXT("duplicates"), TEXT("failed"));
    Print(line);
    for (int i = 0; i < kCategoryCount; ++i) {
        const Totals& totals = summary.categories[i];
        line.Format(TEXT("%-12s%6zu%10s%9zu%12zu%8zu"), kCategories[i].label, totals.files,
                    SizeText(totals.bytes).GetString(), totals.renamed, totals.duplicates,
                    totals.failed);
        Print(line);
    }
    line.Format(TEXT("%-12s%6zu"), TEXT("left alone"), summary.leftAlone);
    Print(line);
    if (summary.unreadable > 0) {
        line.Format(TEXT("%-12s%6s%10s%9s%12s%8zu"), TEXT("unreadable"), TEXT(""), TEXT(""),
                    TEXT(""), TEXT(""), summary.unreadable);
        Print(line);
    }
    for (int i = 0; i < kCategoryCount; ++i) {
        if (importer.FolderUsed(i).IsEmpty())
            continue;
        line.Format(TEXT("%s in %s"), kCategories[i].label, importer.FolderUsed(i).GetString());
        Print(line);
    }
}

std::string JsonReport(const Options& options, const std::vector<Outcome>& outcomes,
                       const Summary& summary, const Importer& importer, size_t notDone,
                       int status) {
    std::vector<std::string> files;
    for (const Outcome& outcome : outcomes) {
        JsonObject file;
        file.Add("source", outcome.source);
        file.Raw("category", outcome.category < 0
                                 ? "null"
                                 : JsonText(CString(kCategories[outcome.category].key)));
        file.Add("action", ActionKey(outcome.action));
        if (!outcome.destination.IsEmpty())
            file.Add("destination", outcome.destination);
        if (outcome.action == Action::Copied)
            file.Add("renamed", outcome.renamed);
        file.Add("bytes", static_cast<unsigned long long>(outcome.size));
        if (outcome.action == Action::Failed) {
            file.Add("error", static_cast<unsigned long long>(outcome.error));
            file.Add("message", ErrorText(outcome.error));
        }
        files.push_back(file.Text());
    }
    JsonObject folders, totals;
    for (int i = 0; i < kCategoryCount; ++i) {
        if (!importer.FolderUsed(i).IsEmpty())
            folders.Add(kCategories[i].key, importer.FolderUsed(i));
        const Totals& category = summary.categories[i];
        totals.Add(kCategories[i].key,
                   JsonObject()
                       .Add("files", static_cast<unsigned long long>(category.files))
                       .Add("bytes", static_cast<unsigned long long>(category.bytes))
                       .Add("size", SizeText(category.bytes))
                       .Add("renamed", static_cast<unsigned long long>(category.renamed))
                       .Add("duplicates", static_cast<unsigned long long>(category.duplicates))
                       .Add("failed", static_cast<unsigned long long>(category.failed)));
    }
    totals.Add("left alone", static_cast<unsigned long long>(summary.leftAlone));
    totals.Add("unreadable", static_cast<unsigned long long>(summary.unreadable));
    JsonObject report;
    report.Add("dry_run", options.dryRun)
        .Add("folders", folders)
        .Raw("files", JsonArray(files))
        .Add("summary", totals)
        .Add("interrupted", importer.Interrupted())
        .Add("disk_full", importer.DiskFull())
        .Add("not_done", static_cast<unsigned long long>(notDone))
        .Add("status", status);
    return report.Text() + "\n";
}

// A source named on the command line: a folder walked, or a file taken as it is.
void AddSource(const CString& source, std::vector<SourceFile>& files,
               std::vector<Outcome>& others) {
    DWORD attributes = GetFileAttributesW(source);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        others.push_back(Uncategorised(source, Action::Failed, GetLastError()));
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        Walk(source, files, others);
        return;
    }
    HANDLE file =
        CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size = {};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
        others.push_back(Uncategorised(source, Action::Failed, GetLastError()));
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return;
    }
    CloseHandle(file);
    files.push_back({source, static_cast<ULONGLONG>(size.QuadPart)});
}

int Usage(const char* problem) {
    std::fprintf(stderr, "globalfunc import: %s\n", problem);
    return 2;
}

} // namespace

const char kImportHelp[] =
    "import SOURCE... [--into FOLDER] [--dry-run] [--json]\n"
    "    Brings the files of a handset dump or memory card (files and folders, walked\n"
    "    without following links) into the library: pictures to the Pictures folder,\n"
    "    videos to Videos, sounds to Music, handset content (mmk, caf, fwp) to Handset\n"
    "    under Documents. Other files are listed and left alone. Nothing is overwritten:\n"
    "    a taken name gets the next free one, a sound takes the extension its content\n"
    "    asks for, a name the ANSI code page cannot hold is repaired, and a file whose\n"
    "    content the folder already holds is skipped. An interrupted run leaves nothing\n"
    "    half-copied; running it again finishes the job.\n"
    "      --into FOLDER  use FOLDER\\Pictures, \\Videos, \\Music and \\Handset instead\n"
    "      --dry-run      show the plan; copy, create and remove nothing\n"
    "      --json         write one JSON report on standard output instead of the table\n"
    "    Exit status: 0 every file placed or skipped as a duplicate, 1 some failed or the\n"
    "    run was interrupted, 2 bad usage.";

int Import(int count, char** arguments) {
    Options options;
    bool optionsEnd = false;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (optionsEnd || argument[0] != '-' || argument[1] == 0) {
            options.sources.push_back(FullPath(FromArgument(argument)));
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnd = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            std::printf("usage: globalfunc %s\n", kImportHelp);
            return 0;
        } else if (std::strcmp(argument, "--dry-run") == 0) {
            options.dryRun = true;
        } else if (std::strcmp(argument, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(argument, "--into") == 0) {
            if (++i == count || arguments[i][0] == 0)
                return Usage("--into needs a folder");
            options.into = FullPath(FromArgument(arguments[i]));
        } else {
            return Usage("unknown option");
        }
    }
    if (options.sources.empty())
        return Usage("no source given");

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    CoInitialize(nullptr);
    // A fresh installation registers the media component here, so that it can classify.
    CGlobalFunc::CheckQelRegistry();

    std::vector<SourceFile> files;
    std::vector<Outcome> others;
    for (const CString& source : options.sources)
        AddSource(source, files, others);
    ULONGLONG bytes = 0;
    for (const SourceFile& file : files)
        bytes += file.size;

    Importer importer(options);
    {
        Progress progress(!options.dryRun && IsTerminal(stderr), files.size(), bytes);
        for (const Outcome& outcome : others)
            if (outcome.action == Action::Failed)
                progress.Report(Importer::FailureLine(outcome));
        importer.Run(files, progress);
    }
    std::vector<Outcome> outcomes = others;
    outcomes.insert(outcomes.end(), importer.Outcomes().begin(), importer.Outcomes().end());
    size_t notDone = files.size() - importer.Outcomes().size();
    Summary summary = Summarise(outcomes);
    int status = summary.Failed() > 0 || notDone > 0 ? 1 : 0;

    if (options.json) {
        std::string report = JsonReport(options, outcomes, summary, importer, notDone, status);
        std::fwrite(report.data(), 1, report.size(), stdout);
    } else {
        for (const Outcome& outcome : outcomes)
            if (options.dryRun || outcome.action == Action::LeftAlone ||
                outcome.action == Action::Link)
                PrintOutcome(outcome);
        PrintTable(summary, importer);
        if (importer.DiskFull())
            std::printf("stopped: the disk is full; %zu files not imported yet\n", notDone);
        else if (importer.Interrupted())
            std::printf("interrupted: %zu files not imported yet; run the command again to "
                        "finish\n",
                        notDone);
    }
    CoUninitialize();
    return status;
}
