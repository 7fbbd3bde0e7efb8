// The control block of the scripted media component, shared by the component and the tests.
// The test loads the component's module, takes the block from ScriptedControl() and sets in it
// what the component answers; the component writes into it what it was asked, as text lines:
//   "create <class> <interface>"  a factory's CreateInstance
//   "query <interface>"           a QueryInterface of an object, from outside the component
//   "<method> <path>"             a method call (ReadComments has no path)
//   "destroy <class>"             an object's last reference released
#pragma once

#include <objbase.h>

// A class of the component besides the suite's three: an object that only offers IPersist.
inline constexpr CLSID CLSID_ScriptedPlain = {
    0x8977F941, 0xB3F5, 0x47AB, {0xBE, 0x94, 0x7F, 0xF4, 0xA3, 0xFA, 0xBE, 0xFE}};

enum ScriptedMethod {
    kReadInfo,
    kReadStreams,
    kReadGraceTagID,
    kWriteTags,
    kWriteGraceTagID,
    kLoad,
    kReadComments,
    kMethodCount
};

struct ScriptedState {
    // What the component answers. All zero: every call succeeds and writes nothing.
    HRESULT getClassObject; // DllGetClassObject for a class it serves
    HRESULT createInstance; // IClassFactory::CreateInstance
    HRESULT status[kMethodCount];
    IID refused[4]; // interfaces QueryInterface refuses although the class offers them
    int refusedCount;
    bool writeStreams; // copy `streams` into a stream record
    BYTE streams[176];
    bool writeRecord; // copy `record` into a tag, identifier or Ogg record
    BYTE record[16];

    // What happened.
    LONG liveObjects;
    LONG liveFactories;
    LONG serverLocks;
    size_t logLength;
    WCHAR log[128 * 1024];
};

// Exported by the component: the block, and a reset to all zero.
typedef ScriptedState*(ScriptedControlFunction)();
