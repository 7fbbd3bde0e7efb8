// Object interfaces beyond IUnknown that the media filters build on.
#pragma once

#include "unknwn.h"

struct IPersist : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classId) = 0;
};

PLATFORM_API const IID IID_IPersist;
