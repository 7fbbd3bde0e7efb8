/*
 * Ties each handset model to its name and data file in one table, and answers lookups from it:
 * name to model, model to file, and which data files lie in the module's folder. Picture sizes are
 * handed out as newly allocated arrays. A separate flag, false until SetBPMModelConnected has run,
 * keeps what that call found in the current user's registry.
 */
#include <GlobalFunc.h>

namespace {

struct Model {
    MODEL_SELECT model;
    const WCHAR* name;
    const WCHAR* dataFile;
};

const Model kModels[] = {
    {MODEL_Q700, TEXT("Q700"), TEXT("q700.dat")},
    {MODEL_ZENKO, TEXT("ZENKO"), TEXT("zenko.dat")},
    {MODEL_TAVIRO, TEXT("TAVIRO"), TEXT("taviro.dat")},
};

const CSize kQ700Jpeg[] = {CSize(128, 160), CSize(160, 240), CSize(320, 240)};
const CSize kQ700Gif[] = {CSize(128, 160)};

const Model* FindModel(MODEL_SELECT model) {
    for (const Model& row : kModels)
        if (row.model == model)
            return &row;
    return nullptr;
}

// The array comes from new[] and is the caller's to release with delete[]. The pointer's previous
// value is overwritten, not freed.
template <size_t N> void HandOut(const CSize (&table)[N], int& count, CSize*& sizes) {
    count = static_cast<int>(N);
    sizes = new CSize[N];
    for (size_t i = 0; i < N; ++i)
        sizes[i] = table[i];
}

// Set only by SetBPMModelConnected: whether the current user's handset is the VRA-K350.
bool s_bpmModelConnected = false;

} // namespace

MODEL_SELECT CGlobalFunc::GetModel() {
    return m_enumModel;
}

// The comparison is exact and case-sensitive. Without a match the model keeps the value the caller
// gave it.
void CGlobalFunc::GetModelFromName(MODEL_SELECT& model, CString& name) {
    for (const Model& row : kModels) {
        if (name == row.name) {
            model = row.model;
            return;
        }
    }
}

void CGlobalFunc::GetDatFileName(MODEL_SELECT model, CString& fileName) {
    if (const Model* row = FindModel(model))
        fileName = row->dataFile;
}

void CGlobalFunc::GetSupportModel(CStringList* models) {
    CString folder = GetRunDir();
    CFileFind finder;
    for (const Model& row : kModels) {
        // The file name without its extension is what gets added, so q700.dat yields "q700", not
        // the table's "Q700". Entries go after those already in the list.
        if (finder.FindFile(folder + row.dataFile)) {
            CString file = row.dataFile;
            models->AddTail(file.Left(file.ReverseFind(TEXT('.'))));
        }
    }
    finder.Close();
}

// For a model other than MODEL_Q700 neither output is written, so the caller has to initialise
// both.
void CGlobalFunc::GetSupportJPGFromModel(MODEL_SELECT model, int& count, CSize*& sizes) {
    if (model == MODEL_Q700)
        HandOut(kQ700Jpeg, count, sizes);
}

void CGlobalFunc::GetSupportGIFFromModel(MODEL_SELECT model, int& count, CSize*& sizes) {
    if (model == MODEL_Q700)
        HandOut(kQ700Gif, count, sizes);
}

void CGlobalFunc::SetBPMModelConnected() {
    WCHAR model[100] = {};
    CString path = CString(TEXT("SOFTWARE\\ZORVAN\\Teloria 5")) + TEXT("\\CurrentPhone");
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // 100 bytes into 100 units: the text always stays terminated.
        DWORD size = 100;
        RegQueryValueExW(key, TEXT("Model"), nullptr, nullptr, reinterpret_cast<BYTE*>(model),
                         &size);
        RegCloseKey(key);
    }
    // The limit of 18 reaches past the terminator of the 8-character name, so the whole text must
    // match: "VRA-K3500" does not.
    s_bpmModelConnected = wcsncmp(model, TEXT("VRA-K350"), 18) == 0;
}

bool CGlobalFunc::GetBPMModelConnected() {
    return s_bpmModelConnected;
}
